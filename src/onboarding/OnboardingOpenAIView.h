#pragma once

#include "onboarding/OnboardingProviderKeyView.h"

// The OpenAI key page; on to the Anthropic page.
class OnboardingOpenAIView : public OnboardingProviderKeyView
{
public:
    OnboardingOpenAIView(OnboardingStepBinding step, Default<QString> openAIAPIKey, QWidget* parent)
        : OnboardingProviderKeyView(
            {QStringLiteral("openai2"),
             tr("OpenAI"),
             tr("Enable AI integration with your OpenAI API key."),
             QStringLiteral("sk-3xAmpl3K3yN0tR3aL7q2Wz9Lm4Pd8Rt1")},
            openAIAPIKey,
            [step] { step.set(OnboardingStep::anthropic); },
            parent)
    { }
};
