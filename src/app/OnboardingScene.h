#pragma once

#include <QObject>
#include <memory>

class QWidget;
class SceneWindow;

// The onboarding window: shown at start while "hasOnboardingFlowCompletedOnce" is false. The flow's
// content ends it by closing its window (after storing its completion); a window closed early leaves the
// setting false, so the flow comes back at the next start. Either way the flow and its window go once
// closed: its pages, their video players and the permission checks.
class OnboardingScene : public QObject
{
    Q_OBJECT

public:
    explicit OnboardingScene(QObject* parent = nullptr);
    ~OnboardingScene() override;

    // The flow's content, starting at its first page.
    static QWidget* makeContent();

    // Shows the window when the flow has not been completed; true when it did.
    bool presentIfNeeded();
    // Null from the moment after it closed.
    SceneWindow* window() const { return m_window.get(); }
    bool isShown() const;

Q_SIGNALS:
    // The content came on screen, or went away.
    void contentShown();
    void contentHidden();

private:
    std::unique_ptr<SceneWindow> m_window;
};
