#pragma once

#include <QObject>

class PromptViewModel;
class QLineEdit;
class QPoint;

// Pastes into the prompt field without the GUI thread asking the clipboard's owner, another program that
// may be stopped: the paste keys and the context menu's Paste have the view model read the clipboard in
// the background and insert its text at the cursor when it arrives. The field's own paste would wait on
// that owner, and so would its standard context menu, which asks whether there is anything to paste.
class PromptFieldPaste : public QObject
{
    Q_OBJECT

public:
    PromptFieldPaste(QLineEdit* field, PromptViewModel* vm);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paste();
    void showContextMenu(const QPoint& at);

    QLineEdit* m_field;
    PromptViewModel* m_vm;
};
