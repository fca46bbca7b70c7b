#include "ui/SecureInputView.h"

#include "ui/StoredTextField.h"
#include "ui/SymbolImage.h"
#include "ui/SystemColors.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>

SecureInputView::SecureInputView(const QString& title,
                                 Default<QString>::Binding text,
                                 TextFieldPaste::Read readPaste,
                                 QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_field(new QLineEdit(this))
    , m_eye(new QAction(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
    m_field->setAccessibleName(m_title);
    m_field->addAction(m_eye, QLineEdit::TrailingPosition);
    setFocusProxy(m_field);
    new TextFieldPaste(m_field, std::move(readPaste));
    setSecured(true);

    connect(m_eye, &QAction::triggered, this, [this] { setSecured(!m_isSecured); });
    StoredTextField::bind(m_field, std::move(text.get), std::move(text.set), [this] { Q_EMIT loaded(); });
}

QString SecureInputView::eyeSymbol() const
{
    return m_isSecured ? QStringLiteral("eye.slash") : QStringLiteral("eye");
}

void SecureInputView::setSecured(bool secured)
{
    m_isSecured = secured;
    // Both modes edit the same text; only its drawing changes.
    m_field->setEchoMode(secured ? QLineEdit::Password : QLineEdit::Normal);
    m_eye->setIcon(
        QIcon(SymbolImage::pixmap(eyeSymbol(), 16, SystemColors::color(SystemColor::gray), devicePixelRatioF())));
    m_eye->setText(secured ? QStringLiteral("Show") : QStringLiteral("Hide"));
}
