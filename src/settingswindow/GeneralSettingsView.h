#pragma once

#include "settings/Default.h"

#include <QColor>
#include <QWidget>

class QCheckBox;
class QComboBox;

// The General tab: the provider picker, launch at login and the four switches. Each control shows the
// stored value when the tab is built and stores every change at once.
class GeneralSettingsView : public QWidget
{
    Q_OBJECT
public:
    explicit GeneralSettingsView(QWidget* parent = nullptr);

    QComboBox* providerPicker() const { return m_providerPicker; }
    QCheckBox* launchAtLogin() const { return m_launchAtLogin; }
    QCheckBox* autoCompletion() const { return m_autoCompletion; }
    QCheckBox* autoInsertInApp() const { return m_autoInsertInApp; }
    QCheckBox* shortcutReminder() const { return m_shortcutReminder; }
    QCheckBox* crashReporting() const { return m_crashReporting; }

private:
    QCheckBox* addSwitch(const QString& text, const Default<bool>& setting, bool experimental);

    const QColor m_appColor;
    const Default<AIProvider> m_activeAIProvider;
    const Default<bool> m_autoCompletionEnabled;
    const Default<bool> m_autoInsertInAppEnabled;
    const Default<bool> m_shortcutReminderEnabled;
    const Default<bool> m_crashReportingEnabled;
    QComboBox* m_providerPicker;
    QCheckBox* m_launchAtLogin;
    QCheckBox* m_autoCompletion;
    QCheckBox* m_autoInsertInApp;
    QCheckBox* m_shortcutReminder;
    QCheckBox* m_crashReporting;
};
