#pragma once

#include "onboarding/OnboardingStep.h"
#include "settings/Default.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class GlobalHotkeys;
class QMediaPlayer;

// The first-run flow: one page at a time, always forward. Each page moves the flow by writing the next
// step into its binding; the Gemini page completes it, which stores "hasOnboardingFlowCompletedOnce" and
// announces flowCompleted (the window presenting the flow then goes away).
class OnboardingView : public QWidget
{
    Q_OBJECT
public:
    using Step = OnboardingStep;
    // Nothing outside 0 to 6.
    static std::optional<Step> stepFromRawValue(int rawValue);

    OnboardingView(Default<bool> hasOnboardingFlowCompletedOnce,
                   Step step,
                   GlobalHotkeys& hotkeys,
                   QWidget* parent = nullptr);

    Step step() const { return m_step; }
    void setStep(Step step);
    // The page of the current step.
    QWidget* page() const { return m_page; }

    void completeFlow();

Q_SIGNALS:
    // After the page of the new step is shown.
    void stepDidChange(OnboardingView::Step step);
    // After the completion is stored.
    void flowCompleted();
    // The trust test made on arriving at the Accessibility page has answered.
    void accessibilityTrustTested(bool trusted);

private:
    // Runs after every change of step; with the permission already granted the Accessibility page gives way.
    void stepChanged(Step oldStep, Step newStep);
    void showPage();
    QWidget* makePage();

    const Default<bool> m_hasOnboardingFlowCompletedOnce;
    Step m_step;
    GlobalHotkeys& m_hotkeys;
    QPointer<QWidget> m_page;
    QMediaPlayer* m_mediaWarmUp = nullptr;
};
