#pragma once

#include "onboarding/OnboardingPage.h"
#include "onboarding/OnboardingStep.h"
#include "settings/Default.h"

#include <functional>

class QLineEdit;
class SecureInputView;

// The page the three API-key pages share: the provider's logo, a key field stored into the keyring at every
// edit (an emptied field removes the key), the skip link and "Next", which do the same. The field shows the
// stored key, read off the GUI thread, masked until the user asks to see it (the Settings window's field),
// and takes typing, with the keyboard focus, once it has arrived.
class OnboardingProviderKeyView : public OnboardingPage
{
    Q_OBJECT
public:
    struct Provider
    {
        QString logo;
        QString title;
        QString description;
        QString placeholder;
    };

    OnboardingProviderKeyView(const Provider& provider,
                              Default<QString> apiKey,
                              std::function<void()> leave,
                              QWidget* parent);

    QLineEdit* keyField() const;
    QPushButton* skipLink() const { return m_skip; }
    QPushButton* nextButton() const { return m_next; }

Q_SIGNALS:
    // The stored key is shown and the field takes typing.
    void loaded();

private:
    SecureInputView* m_input;
    QPushButton* m_skip;
    QPushButton* m_next;
};
