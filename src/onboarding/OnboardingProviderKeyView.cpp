#include "onboarding/OnboardingProviderKeyView.h"

#include "accessibility/PasteboardTextRead.h"
#include "ui/SecureInputView.h"
#include "ui/SystemColors.h"
#include "ui/TextStyles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

OnboardingProviderKeyView::OnboardingProviderKeyView(const Provider& provider,
                                                     Default<QString> apiKey,
                                                     std::function<void()> leave,
                                                     QWidget* parent)
    : OnboardingPage(100, parent)
{
    addProviderLogo(provider.logo);
    addTitle(provider.title);
    addDescription(provider.description);
    addSpacer();

    auto* section = new QWidget(this);
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 20, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(new QLabel(tr("API Key:"), section));
    m_input = new SecureInputView(tr("API Key:"), apiKey.projectedValue(), &PasteboardTextRead::paste, section);
    QLineEdit* field = m_input->field();
    field->setPlaceholderText(provider.placeholder);
    field->setFont(TextStyles::systemFont(14));
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: 1px solid %1; "
                                        "border-radius: 10px; padding: 6px; }")
                             .arg(SystemColors::color(SystemColor::blue).name()));
    stack->addWidget(m_input);
    auto* note = new QLabel(
        tr("The credentials are securely stored on your device in the desktop's keyring (Secret Service)."), section);
    note->setFont(TextStyles::font(TextStyle::callout));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(SystemColors::color(SystemColor::gray).name()));
    stack->addWidget(note);
    column()->addWidget(section);
    addSpacer();

    connect(m_input, &SecureInputView::loaded, this, [this] {
        // Typing goes to the key as soon as it takes typing, unless the user has moved the focus meanwhile.
        QWidget* focused = window()->focusWidget();
        if (!focused || focused == this)
            m_input->field()->setFocus();
        Q_EMIT loaded();
    });

    m_skip = addSkipLink();
    m_next = addPrimaryButton(tr("Next"));
    // Neither stores again: every edit already did.
    connect(m_skip, &QPushButton::clicked, this, leave);
    connect(m_next, &QPushButton::clicked, this, leave);
}

QLineEdit* OnboardingProviderKeyView::keyField() const
{
    return m_input->field();
}
