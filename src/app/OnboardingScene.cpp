#include "app/OnboardingScene.h"

#include "app/SceneWindow.h"
#include "settings/Default.h"

#include <QLabel>

OnboardingScene::OnboardingScene(QObject* parent)
    : QObject(parent)
{ }

OnboardingScene::~OnboardingScene() = default;

QWidget* OnboardingScene::makeContent()
{
    auto* label = new QLabel(QStringLiteral("Welcome to TavolinAI"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(800, 620);
    return label;
}

bool OnboardingScene::presentIfNeeded()
{
    if (Default<bool>(DefaultsKeyPath::hasOnboardingFlowCompletedOnce).wrappedValue())
        return false;
    if (!m_window) {
        m_window = std::make_unique<SceneWindow>(QStringLiteral("TavolinAI"), makeContent());
        connect(m_window.get(), &SceneWindow::shown, this, &OnboardingScene::contentShown);
        connect(m_window.get(), &SceneWindow::closed, this, &OnboardingScene::contentHidden);
    }
    m_window->present();
    return true;
}

bool OnboardingScene::isShown() const
{
    return m_window && m_window->isVisible();
}
