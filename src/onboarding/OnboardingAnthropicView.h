#pragma once

#include "onboarding/OnboardingProviderKeyView.h"

// The Anthropic key page; on to the Gemini page.
class OnboardingAnthropicView : public OnboardingProviderKeyView
{
public:
    OnboardingAnthropicView(OnboardingStepBinding step, Default<QString> anthropicAPIKey, QWidget* parent)
        : OnboardingProviderKeyView(
            {QStringLiteral("anthropic2"),
             tr("Anthropic"),
             tr("Enable AI integration with your Anthropic API key."),
             QStringLiteral("ant-Xmp1eK3yN0tR3aLb8Vc2Qw6Ty5Ue3Io9")},
            anthropicAPIKey,
            [step] { step.set(OnboardingStep::gemini); },
            parent)
    { }
};
