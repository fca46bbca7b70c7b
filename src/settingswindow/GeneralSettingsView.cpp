#include "settingswindow/GeneralSettingsView.h"

#include "platform/LoginItems.h"
#include "platform/Platform.h"
#include "ui/SymbolImage.h"
#include "ui/SystemColors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

GeneralSettingsView::GeneralSettingsView(QWidget* parent)
    : QWidget(parent)
    , m_appColor(SystemColors::appColor())
    , m_activeAIProvider(DefaultsKeyPath::activeAIProvider)
    , m_autoCompletionEnabled(DefaultsKeyPath::autoCompleteEnabled)
    , m_autoInsertInAppEnabled(DefaultsKeyPath::autoInsertInAppEnabled)
    , m_shortcutReminderEnabled(DefaultsKeyPath::shortcutReminderEnabled)
    , m_crashReportingEnabled(DefaultsKeyPath::crashReportingEnabled)
    , m_providerPicker(new QComboBox(this))
    , m_launchAtLogin(new QCheckBox(tr("Launch at login"), this))
{
    auto* form = new QFormLayout(this);
    form->setContentsMargins(20, 20, 20, 20);

    const Default<AIProvider>::Binding provider = m_activeAIProvider.projectedValue();
    for (const AIProvider each : AIProviders::allCases())
        m_providerPicker->addItem(AIProviders::rawValue(each), static_cast<int>(each));
    m_providerPicker->setCurrentIndex(m_providerPicker->findData(static_cast<int>(provider.get())));
    m_providerPicker->setAccessibleName(tr("Active AI Provider"));
    connect(m_providerPicker, &QComboBox::activated, this, [this, provider](int index) {
        provider.set(static_cast<AIProvider>(m_providerPicker->itemData(index).toInt()));
    });
    form->addRow(tr("Active AI Provider"), m_providerPicker);

    // The login-item service tells the truth after a refused change, so the box follows it, not the click.
    const std::shared_ptr<LoginItems> loginItems = Platform::services().loginItems;
    m_launchAtLogin->setEnabled(loginItems != nullptr);
    m_launchAtLogin->setChecked(loginItems && loginItems->isEnabled());
    connect(m_launchAtLogin, &QCheckBox::toggled, this, [this, loginItems](bool on) {
        loginItems->setEnabled(on);
        const QSignalBlocker blocker(m_launchAtLogin);
        m_launchAtLogin->setChecked(loginItems->isEnabled());
    });
    form->addRow(QString(), m_launchAtLogin);

    m_autoCompletion = addSwitch(tr("Enable auto complete"), m_autoCompletionEnabled, true);
    m_autoInsertInApp = addSwitch(tr("Enable auto insert in app"), m_autoInsertInAppEnabled, true);
    m_shortcutReminder = addSwitch(tr("Enable shortcut reminder"), m_shortcutReminderEnabled, false);
    m_crashReporting = addSwitch(tr("Enable crash reporting"), m_crashReportingEnabled, false);
}

QCheckBox* GeneralSettingsView::addSwitch(const QString& text, const Default<bool>& setting, bool experimental)
{
    const Default<bool>::Binding binding = setting.projectedValue();
    auto* box = new QCheckBox(text, this);
    box->setChecked(binding.get());
    connect(box, &QCheckBox::toggled, this, [binding](bool on) { binding.set(on); });

    auto* formLayout = static_cast<QFormLayout*>(layout());
    if (!experimental) {
        formLayout->addRow(QString(), box);
        return box;
    }
    auto* row = new QWidget(this);
    auto* stack = new QHBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(box);
    auto* sparkles = new QLabel(row);
    sparkles->setObjectName(QStringLiteral("sparkles"));
    sparkles->setPixmap(SymbolImage::pixmap(QStringLiteral("sparkles"), 14, m_appColor, devicePixelRatioF()));
    stack->addWidget(sparkles);
    stack->addStretch();
    row->setToolTip(tr("This is an experimental feature."));
    box->setToolTip(row->toolTip());
    sparkles->setToolTip(row->toolTip());
    formLayout->addRow(QString(), row);
    return box;
}
