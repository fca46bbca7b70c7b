#pragma once

#include <QObject>
#include <memory>

class QWidget;
class SceneWindow;

// The Settings window. Each opening builds its tabs anew, so they show the stored values of that moment
// (a model cycled in the panel, launch at login switched from the tray) with every key masked; an open
// window is brought to the front as it is. Escape and Ctrl+W close it.
class SettingsScene : public QObject
{
    Q_OBJECT

public:
    explicit SettingsScene(QObject* parent = nullptr);
    ~SettingsScene() override;

    // The settings view.
    static QWidget* makeContent();

    void open();
    SceneWindow* window() const { return m_window.get(); }

private:
    std::unique_ptr<SceneWindow> m_window;
};
