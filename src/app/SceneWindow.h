#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

// The window of a scene (onboarding, Settings): an ordinary top-level window around the scene's content.
// The content is made anew at each opening and released when the window closes, with whatever it holds
// (players, timers, a key shown in clear text), so an opening always starts from the stored values.
class SceneWindow : public QWidget
{
    Q_OBJECT

public:
    using MakeContent = std::function<QWidget*()>;

    SceneWindow(const QString& title, MakeContent makeContent);
    ~SceneWindow() override;

    // Null while the window is closed.
    QWidget* content() const { return m_content; }
    // Shows the window with new content, or brings the open one to the front, and gives it the keyboard.
    void present();
    // Escape and the desktop's close keys (Ctrl+W) close the window, as they close a dialog.
    void setClosedByKeys(bool closedByKeys) { m_closedByKeys = closedByKeys; }

Q_SIGNALS:
    void shown();
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Centred on the user's screen, at the size of its content.
    void placeOnUserScreen();

    const MakeContent m_makeContent;
    QPointer<QWidget> m_content;
    bool m_closedByKeys = false;
};
