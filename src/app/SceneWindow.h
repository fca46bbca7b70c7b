#pragma once

#include <QWidget>

// The window of a scene (onboarding, Settings): an ordinary top-level window around the scene's content,
// kept when closed so the scene can show it again.
class SceneWindow : public QWidget
{
    Q_OBJECT

public:
    SceneWindow(const QString& title, QWidget* content);
    ~SceneWindow() override;

    QWidget* content() const { return m_content; }
    // Shows the window, brings it to the front and gives it the keyboard.
    void present();

Q_SIGNALS:
    void shown();
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_content;
};
