#pragma once

#include "onboarding/OnboardingPage.h"
#include "onboarding/OnboardingStep.h"

class OnboardingAccessibilityViewModel;
class QMediaPlayer;
class VideoPlayerView;

// Asks for the Accessibility permission. "Grant permissions" hands the permission pane's address to the
// workspace (on Linux that turns the desktop's accessibility bus on); the page leaves by itself once its
// view model sees the permission granted, or by the skip link.
class OnboardingAccessibilityView : public OnboardingPage
{
    Q_OBJECT
public:
    // player plays videoName(); the page takes it over.
    OnboardingAccessibilityView(OnboardingStepBinding step, QMediaPlayer* player, QWidget* parent);

    static QString videoName() { return QStringLiteral("onboarding-accessibility"); }

    static QString accessibilitySettingsURL();

    OnboardingAccessibilityViewModel* vm() const { return m_vm; }
    QMediaPlayer* player() const { return m_player; }
    VideoPlayerView* video() const { return m_video; }
    QPushButton* skipLink() const { return m_skip; }
    QPushButton* grantButton() const { return m_grant; }

private:
    OnboardingAccessibilityViewModel* m_vm;
    const OnboardingStepBinding m_step;
    QMediaPlayer* m_player;
    VideoPlayerView* m_video;
    QPushButton* m_skip;
    QPushButton* m_grant;
};
