#pragma once

#include "onboarding/OnboardingProviderKeyView.h"

// The Gemini key page; leaving it, by the skip link or "Next", completes the flow.
class OnboardingGeminiView : public OnboardingProviderKeyView
{
public:
    OnboardingGeminiView(OnboardingStepBinding,
                         Default<QString> geminiAPIKey,
                         std::function<void()> completeFlow,
                         QWidget* parent)
        : OnboardingProviderKeyView({QStringLiteral("gemini2"),
                                     tr("Gemini"),
                                     tr("Enable AI integration with your Gemini API key."),
                                     QStringLiteral("gm-SaMpL3kEy5Xr8Tn2Qv6Bw1Zc4Hy7Dj0K")},
                                    geminiAPIKey,
                                    std::move(completeFlow),
                                    parent)
    { }
};
