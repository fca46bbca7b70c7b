#include "onboarding/OnboardingAccessibilityView.h"

#include "onboarding/OnboardingAccessibilityViewModel.h"
#include "onboarding/VideoPlayerView.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QMediaPlayer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

QString OnboardingAccessibilityView::accessibilitySettingsURL()
{
    return Workspace::accessibilityPaneUrl();
}

OnboardingAccessibilityView::OnboardingAccessibilityView(OnboardingStepBinding step,
                                                         QMediaPlayer* player,
                                                         QWidget* parent)
    : OnboardingPage(32, parent)
    , m_vm(new OnboardingAccessibilityViewModel(this))
    , m_step(std::move(step))
    , m_player(player)
{
    m_player->setParent(this);
    addSymbol(QStringLiteral("accessibility"));
    addTitle(tr("Accessibility permissions"));
    addDescription(
        tr("These permissions are needed for TavolinAI to be able to read\nthe selected text in other apps."));
    addSpacer();
    m_video = new VideoPlayerView(m_player, this);
    column()->addWidget(m_video, 4, Qt::AlignHCenter);
    addSpacer();
    m_skip = addSkipLink();
    connect(m_skip, &QPushButton::clicked, this, [this] { m_step.set(OnboardingStep::hotkeySelection); });
    m_grant = addPrimaryButton(tr("Grant permissions"));
    connect(m_grant, &QPushButton::clicked, this, [] {
        if (Workspace* workspace = Platform::services().workspace.get())
            workspace->openURL(QUrl(accessibilitySettingsURL()));
    });

    connect(m_vm, &OnboardingAccessibilityViewModel::accessibilityPermissionGrantedChanged, this, [this](bool granted) {
        if (granted)
            m_step.set(OnboardingStep::hotkeySelection);
    });
}
