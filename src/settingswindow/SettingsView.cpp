#include "settingswindow/SettingsView.h"

#include "settingswindow/GeminiSettingsView.h"
#include "settingswindow/GeneralSettingsView.h"
#include "settingswindow/OllamaSettingsView.h"
#include "settingswindow/OpenAISettingsView.h"
#include "settingswindow/ShortcutSettingsView.h"
#include "settingswindow/anthropicSettingsView.h"
#include "ui/BundleImage.h"

#include <QButtonGroup>
#include <QEvent>
#include <QIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kIconAsset = "iconAsset";
constexpr int kIconSide = 24;

} // namespace

SettingsView::SettingsView(GlobalHotkeys& hotkeys, QWidget* parent)
    : QWidget(parent)
    , m_tabView(new QTabWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(2);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    layout->addWidget(m_tabView, 1);
    m_tabView->setDocumentMode(true);
    m_tabView->tabBar()->hide();
    auto* group = new QButtonGroup(this);

    const auto add = [this, buttonRow, group](Tabs tag, QWidget* content, const QString& title, const char* icon) {
        content->setProperty(kIconAsset, QString::fromLatin1(icon));
        const int index = m_tabView->addTab(content, title);
        Q_ASSERT(index == static_cast<int>(tag));
        auto* button = new QToolButton(this);
        button->setText(title);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(kIconSide, kIconSide));
        button->setMinimumWidth(64);
        group->addButton(button, index);
        buttonRow->addWidget(button);
        m_buttons.append(button);
    };
    add(Tabs::general, new GeneralSettingsView, tr("General"), "gear");
    add(Tabs::keyboardShortcuts, new ShortcutSettingsView(hotkeys), tr("Hotkeys"), "hotkey");
    add(Tabs::openAI,
        new OpenAISettingsView(Default(DefaultsKeyPath::openAIAPIKey), Default(DefaultsKeyPath::openAISelectedModel)),
        tr("OpenAI"),
        "openai");
    add(Tabs::gemini,
        new GeminiSettingsView(Default(DefaultsKeyPath::geminiAPIKey), Default(DefaultsKeyPath::geminiSelectedModel)),
        tr("Gemini"),
        "gemini");
    add(Tabs::ollama, new OllamaSettingsView, tr("Ollama"), "ollama");
    add(Tabs::anthropic,
        new anthropicSettingsView(Default(DefaultsKeyPath::anthropicAPIKey),
                                  Default(DefaultsKeyPath::anthropicSelectedModel)),
        tr("Anthropic"),
        "anthropic");
    buttonRow->addStretch();
    connect(group, &QButtonGroup::idClicked, m_tabView, &QTabWidget::setCurrentIndex);
    connect(m_tabView, &QTabWidget::currentChanged, this, [this](int index) { m_buttons.at(index)->setChecked(true); });
    m_buttons.first()->setChecked(true);
    paintTabIcons();
}

QWidget* SettingsView::tab(Tabs tag) const
{
    return m_tabView->widget(static_cast<int>(tag));
}

QSize SettingsView::minimumSizeHint() const
{
    return QWidget::minimumSizeHint().expandedTo(QSize(500, 300));
}

void SettingsView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        paintTabIcons();
    QWidget::changeEvent(event);
}

void SettingsView::paintTabIcons()
{
    const QColor tint = palette().color(QPalette::WindowText);
    for (int i = 0; i < m_tabView->count(); ++i) {
        const QString asset = m_tabView->widget(i)->property(kIconAsset).toString();
        const QImage image = BundleImage::templateImage(asset, QSize(kIconSide, kIconSide), tint, devicePixelRatioF());
        const QIcon icon(QPixmap::fromImage(image));
        m_tabView->setTabIcon(i, icon);
        m_buttons.at(i)->setIcon(icon);
    }
}
