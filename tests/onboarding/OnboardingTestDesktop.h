#pragma once

// Where the onboarding flow runs in a test: the in-memory desktop with an editor in front and the Accessibility
// permission not granted yet, and the prompt panel's hotkey registered.

#include "onboarding/OnboardingView.h"
#include "settings/Default.h"
#include "support/MemoryDesktop.h"
#include "support/PromptPanelHotkey.h"

#include <memory>

struct OnboardingTestDesktop
{
    MemoryDesktop desktop{MemoryDesktop::Start::editor};
    // Goes before the desktop it was registered on.
    std::unique_ptr<GlobalHotkeys> hotkeys = promptPanelHotkeys();

    OnboardingTestDesktop() { desktop.accessibility->setTrusted(false); }

    std::unique_ptr<OnboardingView> makeFlow(OnboardingView::Step step = OnboardingView::Step::introduction) const
    {
        return std::make_unique<OnboardingView>(
            Default(DefaultsKeyPath::hasOnboardingFlowCompletedOnce), step, *hotkeys);
    }
};
