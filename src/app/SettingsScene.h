#pragma once

#include <QObject>
#include <memory>

class QWidget;
class SceneWindow;

// The Settings window, made on first use and shown again from then on.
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
