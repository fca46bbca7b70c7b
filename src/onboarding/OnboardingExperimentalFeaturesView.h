#pragma once

#include "onboarding/OnboardingPage.h"
#include "onboarding/OnboardingStep.h"

class QMediaPlayer;
class VideoPlayerView;

// Tells that auto complete and auto insert are experimental, with a short looping video; "Understood"
// moves on to the Accessibility page.
class OnboardingExperimentalFeaturesView : public OnboardingPage
{
    Q_OBJECT
public:
    // player plays videoName(); the page takes it over.
    OnboardingExperimentalFeaturesView(OnboardingStepBinding step, QMediaPlayer* player, QWidget* parent);

    static QString videoName() { return QStringLiteral("onboarding-experimental-features"); }

    QMediaPlayer* player() const { return m_player; }
    VideoPlayerView* video() const { return m_video; }
    QPushButton* understoodButton() const { return m_understood; }

private:
    const OnboardingStepBinding m_step;
    QMediaPlayer* m_player;
    VideoPlayerView* m_video;
    QPushButton* m_understood;
};
