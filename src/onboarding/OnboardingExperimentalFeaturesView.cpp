#include "onboarding/OnboardingExperimentalFeaturesView.h"

#include "onboarding/VideoPlayerView.h"

#include <QMediaPlayer>
#include <QPushButton>
#include <QVBoxLayout>

OnboardingExperimentalFeaturesView::OnboardingExperimentalFeaturesView(OnboardingStepBinding step,
                                                                       QMediaPlayer* player,
                                                                       QWidget* parent)
    : OnboardingPage(0, parent)
    , m_step(std::move(step))
    , m_player(player)
{
    m_player->setParent(this);
    addSymbol(QStringLiteral("sparkles"));
    addTitle(tr("Experimental features"));
    addDescription(tr("The auto complete and auto insert features are experimental.\nThese features aim to enhance "
                      "your productivity by predicting and inserting text."));
    addSpacer();
    m_video = new VideoPlayerView(m_player, this);
    column()->addWidget(m_video, 4, Qt::AlignHCenter);
    addSpacer();
    m_understood = addPrimaryButton(tr("Understood"));
    connect(m_understood, &QPushButton::clicked, this, [this] { m_step.set(OnboardingStep::accessibility); });
}
