#pragma once

#include "onboarding/OnboardingPage.h"
#include "onboarding/OnboardingStep.h"

class QLabel;
class ScaledImageView;

// The welcome page: the application icon, the greeting, the illustration, "Let's start!" and the
// agreement to the privacy policy and the terms of use, whose addresses come from the information
// dictionary.
class OnboardingIntroductionView : public OnboardingPage
{
    Q_OBJECT
public:
    OnboardingIntroductionView(OnboardingStepBinding step, QWidget* parent);

    QLabel* appIcon() const { return m_icon; }
    ScaledImageView* illustration() const { return m_illustration; }
    QPushButton* startButton() const { return m_start; }
    QLabel* agreement() const { return m_agreement; }

    // "privacy policy" and "terms of use" links carry these names; their addresses are the information
    // dictionary's entries of the same name.
    static QString privacyPolicyKey();
    static QString termsOfUseKey();

private:
    void openLink(const QString& key);

    const OnboardingStepBinding m_step;
    QLabel* m_icon;
    ScaledImageView* m_illustration;
    QPushButton* m_start;
    QLabel* m_agreement;
};
