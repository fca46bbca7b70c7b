#include "app/SettingsScene.h"

#include "app/SceneWindow.h"
#include "settingswindow/SettingsView.h"
#include "signals/GlobalHotkeys.h"

SettingsScene::SettingsScene(QObject* parent)
    : QObject(parent)
{ }

SettingsScene::~SettingsScene() = default;

QWidget* SettingsScene::makeContent()
{
    return new SettingsView(GlobalHotkeys::shared());
}

void SettingsScene::open()
{
    if (!m_window) {
        m_window = std::make_unique<SceneWindow>(QStringLiteral("Settings"), &SettingsScene::makeContent);
        m_window->setClosedByKeys(true);
    }
    m_window->present();
}
