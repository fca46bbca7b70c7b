#pragma once

#include "platform/Pasteboard.h"

#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;
class QPoint;

// Pastes into one of our text fields without the GUI thread asking another program for the text: the paste
// keys and the context menu's Paste take the clipboard's text, a middle click the highlighted text at the
// click, each read in the background and inserted (undoably, as a paste) when it arrives; a late answer for a
// field that is gone, disabled or read-only is dropped. The field's own paste would wait on the owner, which
// may be a stopped program, and so would its standard context menu, which asks whether there is anything to
// paste. What is selected in the field is published as before.
class TextFieldPaste : public QObject
{
    Q_OBJECT

public:
    // Reads the source's text in the background; insert gets it on the GUI thread, not at all when there is
    // none or the context is gone. Given by whoever builds the field: the reader lives above this layer.
    using Read = std::function<void(QObject* context, PasteSource source, std::function<void(const QString&)> insert)>;

    // Becomes the field's child.
    TextFieldPaste(QLineEdit* field, Read read);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takesPaste() const;
    void paste(PasteSource source);
    void showContextMenu(const QPoint& at);

    QLineEdit* m_field;
    Read m_read;
};
