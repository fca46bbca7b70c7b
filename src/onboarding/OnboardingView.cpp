#include "onboarding/OnboardingView.h"

#include "onboarding/OnboardingAccessibilityView.h"
#include "onboarding/OnboardingAccessibilityViewModel.h"
#include "onboarding/OnboardingAnthropicView.h"
#include "onboarding/OnboardingExperimentalFeaturesView.h"
#include "onboarding/OnboardingGeminiView.h"
#include "onboarding/OnboardingHotkeySelectionView.h"
#include "onboarding/OnboardingIntroductionView.h"
#include "onboarding/OnboardingOpenAIView.h"
#include "onboarding/OnboardingPage.h"
#include "onboarding/VideoPlayerView.h"
#include "ui/AccessibilityTrust.h"

#include <QMediaPlayer>
#include <QTimer>
#include <QVBoxLayout>

std::optional<OnboardingView::Step> OnboardingView::stepFromRawValue(int rawValue)
{
    if (rawValue < 0 || rawValue > static_cast<int>(Step::gemini))
        return std::nullopt;
    return static_cast<Step>(rawValue);
}

OnboardingView::OnboardingView(Default<bool> hasOnboardingFlowCompletedOnce,
                               Step step,
                               GlobalHotkeys& hotkeys,
                               QWidget* parent)
    : QWidget(parent)
    , m_hasOnboardingFlowCompletedOnce(hasOnboardingFlowCompletedOnce)
    , m_step(step)
    , m_hotkeys(hotkeys)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedSize(OnboardingPage::size);
    showPage();
    // Loading the media backend and the decoder costs a moment the first time: done while the welcome
    // page is read, after it is on screen, so the first video page shows its video at once.
    if (m_step == Step::introduction) {
        QTimer::singleShot(0, this, [this] {
            if (m_step == Step::introduction)
                m_mediaWarmUp = VideoPlayerView::loopingPlayer(OnboardingExperimentalFeaturesView::videoName(), this);
        });
    }
}

void OnboardingView::setStep(Step step)
{
    const Step old = m_step;
    m_step = step;
    showPage();
    delete m_mediaWarmUp;
    m_mediaWarmUp = nullptr;
    Q_EMIT stepDidChange(step);
    stepChanged(old, step);
}

void OnboardingView::stepChanged(Step, Step newStep)
{
    if (newStep != Step::accessibility)
        return;
    // Acted on only while the flow still stands on that page.
    AccessibilityTrust::test(this, [this](bool trusted) {
        Q_EMIT accessibilityTrustTested(trusted);
        if (trusted && m_step == Step::accessibility)
            setStep(Step::hotkeySelection);
    });
}

void OnboardingView::completeFlow()
{
    m_hasOnboardingFlowCompletedOnce.setWrappedValue(true);
    Q_EMIT flowCompleted();
}

void OnboardingView::showPage()
{
    // The old page may be inside its own button's click: it goes once that has returned.
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = makePage();
    layout()->addWidget(m_page);
    m_page->show();
    // The keyboard goes to the new page (the old one had it), so Return presses its button; a page may
    // hand it on to its field.
    m_page->setFocus();
}

QWidget* OnboardingView::makePage()
{
    const OnboardingStepBinding step{[this] { return m_step; }, [this](Step next) { setStep(next); }};
    switch (m_step) {
    case Step::introduction:
        return new OnboardingIntroductionView(step, this);
    case Step::experimentalFeatures:
        return new OnboardingExperimentalFeaturesView(
            step, VideoPlayerView::loopingPlayer(OnboardingExperimentalFeaturesView::videoName(), nullptr), this);
    case Step::accessibility:
        return new OnboardingAccessibilityView(
            step, VideoPlayerView::loopingPlayer(OnboardingAccessibilityView::videoName(), nullptr), this);
    case Step::hotkeySelection:
        return new OnboardingHotkeySelectionView(step, 0, m_hotkeys, this);
    case Step::openAI:
        return new OnboardingOpenAIView(step, Default(DefaultsKeyPath::openAIAPIKey), this);
    case Step::anthropic:
        return new OnboardingAnthropicView(step, Default(DefaultsKeyPath::anthropicAPIKey), this);
    case Step::gemini:
        return new OnboardingGeminiView(
            step, Default(DefaultsKeyPath::geminiAPIKey), [this] { completeFlow(); }, this);
    }
    return new QWidget(this);
}
