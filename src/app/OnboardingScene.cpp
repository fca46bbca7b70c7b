#include "app/OnboardingScene.h"

#include "app/SceneWindow.h"
#include "onboarding/OnboardingView.h"
#include "settings/Default.h"
#include "signals/GlobalHotkeys.h"

OnboardingScene::OnboardingScene(QObject* parent)
    : QObject(parent)
{ }

OnboardingScene::~OnboardingScene() = default;

QWidget* OnboardingScene::makeContent()
{
    return new OnboardingView(Default(DefaultsKeyPath::hasOnboardingFlowCompletedOnce),
                              OnboardingView::Step::introduction,
                              GlobalHotkeys::shared());
}

bool OnboardingScene::presentIfNeeded()
{
    if (Default<bool>(DefaultsKeyPath::hasOnboardingFlowCompletedOnce).wrappedValue())
        return false;
    if (!m_window) {
        m_window = std::make_unique<SceneWindow>(QStringLiteral("TavolinAI"), makeContent());
        connect(m_window.get(), &SceneWindow::shown, this, &OnboardingScene::contentShown);
        connect(m_window.get(), &SceneWindow::closed, this, &OnboardingScene::contentHidden);
        // The completion is stored first; then the window goes away.
        connect(static_cast<OnboardingView*>(m_window->content()),
                &OnboardingView::flowCompleted,
                m_window.get(),
                &QWidget::close);
    }
    m_window->present();
    return true;
}

bool OnboardingScene::isShown() const
{
    return m_window && m_window->isVisible();
}
