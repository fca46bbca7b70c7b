#pragma once

#include "onboarding/OnboardingPage.h"
#include "onboarding/OnboardingStep.h"

class GlobalHotkeys;
class OnboardingHotkeyPresetView;

// Offers the three hotkey presets; a click on a row chooses it and "Next" stores the chosen one as the
// prompt panel's hotkey, which applies at once.
class OnboardingHotkeySelectionView : public OnboardingPage
{
    Q_OBJECT
public:
    OnboardingHotkeySelectionView(OnboardingStepBinding step,
                                  int selectedPresetIndex,
                                  GlobalHotkeys& hotkeys,
                                  QWidget* parent);

    int selectedPresetIndex() const { return m_selectedPresetIndex; }
    const QList<OnboardingHotkeyPresetView*>& rows() const { return m_rows; }
    QPushButton* nextButton() const { return m_next; }

    void applySelectedPreset();

private:
    void select(int index);

    const OnboardingStepBinding m_step;
    int m_selectedPresetIndex;
    GlobalHotkeys& m_hotkeys;
    QList<OnboardingHotkeyPresetView*> m_rows;
    QPushButton* m_next;
};
