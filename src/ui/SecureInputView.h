#pragma once

#include "settings/Default.h"
#include "ui/TextFieldPaste.h"

#include <QWidget>

class QAction;
class QLineEdit;

// An API-key field with its show-and-hide button. Every edit goes to the binding at once; the field shows
// the binding's value, read off the GUI thread (the keyring may keep it waiting), and takes no typing until
// that value has arrived. Masked whenever it is built. A paste reads its text through readPaste.
class SecureInputView : public QWidget
{
    Q_OBJECT
public:
    SecureInputView(const QString& title,
                    Default<QString>::Binding text,
                    TextFieldPaste::Read readPaste,
                    QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    bool isSecured() const { return m_isSecured; }
    // "eye.slash" while masked, "eye" while shown.
    QString eyeSymbol() const;

    QLineEdit* field() const { return m_field; }
    QAction* eyeButton() const { return m_eye; }

Q_SIGNALS:
    // The stored value is shown and the field takes typing.
    void loaded();

private:
    void setSecured(bool secured);

    const QString m_title;
    bool m_isSecured = true;
    QLineEdit* m_field;
    QAction* m_eye;
};
