#pragma once

#include <functional>

// The steps of the first-run flow, in order, with their stored raw values.
enum class OnboardingStep
{
    introduction = 0,
    experimentalFeatures = 1,
    accessibility = 2,
    hotkeySelection = 3,
    openAI = 4,
    anthropic = 5,
    gemini = 6,
};

// How a page reads the flow's step and moves it on; the page never sees the flow itself.
struct OnboardingStepBinding
{
    std::function<OnboardingStep()> get;
    std::function<void(OnboardingStep)> set;
};
