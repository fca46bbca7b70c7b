#include "app/SettingsScene.h"

#include "app/SceneWindow.h"

#include <QLabel>

SettingsScene::SettingsScene(QObject* parent)
    : QObject(parent)
{ }

SettingsScene::~SettingsScene() = default;

QWidget* SettingsScene::makeContent()
{
    auto* label = new QLabel(QStringLiteral("TavolinAI Settings"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(480, 320);
    return label;
}

void SettingsScene::open()
{
    if (!m_window)
        m_window = std::make_unique<SceneWindow>(QStringLiteral("Settings"), makeContent());
    m_window->present();
}
