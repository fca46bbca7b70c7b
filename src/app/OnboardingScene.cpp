#include "app/OnboardingScene.h"

#include "app/SceneWindow.h"
#include "onboarding/OnboardingView.h"
#include "settings/Default.h"
#include "signals/GlobalHotkeys.h"

#include <QTimer>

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
        m_window = std::make_unique<SceneWindow>(QStringLiteral("TavolinAI"), [this] {
            auto* flow = static_cast<OnboardingView*>(makeContent());
            // The completion is stored first; then the window goes away, and the flow with it.
            connect(flow, &OnboardingView::flowCompleted, m_window.get(), &QWidget::close);
            return flow;
        });
        connect(m_window.get(), &SceneWindow::shown, this, &OnboardingScene::contentShown);
        connect(m_window.get(), &SceneWindow::closed, this, &OnboardingScene::contentHidden);
        // The flow is shown once a process: its window goes too (its native window and backing store).
        connect(m_window.get(), &SceneWindow::closed, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (m_window && !m_window->isVisible())
                    m_window.reset();
            });
        });
    }
    m_window->present();
    return true;
}

bool OnboardingScene::isShown() const
{
    return m_window && m_window->isVisible();
}
