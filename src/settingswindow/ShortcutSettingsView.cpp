#include "settingswindow/ShortcutSettingsView.h"

#include "signals/GlobalHotkeys.h"
#include "ui/HotkeyRecorder.h"

#include <QFormLayout>

ShortcutSettingsView::ShortcutSettingsView(GlobalHotkeys& hotkeys, QWidget* parent)
    : QWidget(parent)
    , m_recorder(makeRecorder(hotkeys, HotkeyName::showFloatingPromptPanel(), this))
{
    auto* form = new QFormLayout(this);
    form->setContentsMargins(20, 20, 20, 20);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("Activate Tavolin"), m_recorder);
}

HotkeyRecorder* ShortcutSettingsView::makeRecorder(GlobalHotkeys& hotkeys, const QString& name, QWidget* parent)
{
    GlobalHotkeys* facility = &hotkeys;
    auto* recorder = new HotkeyRecorder(
        [facility, name] { return facility->binding(name); },
        [facility, name](const std::optional<HotkeyBinding>& binding) { facility->setBinding(name, binding); },
        parent);
    QObject::connect(facility, &GlobalHotkeys::bindingChanged, recorder, [recorder, name](const QString& changed) {
        if (changed == name)
            recorder->refresh();
    });
    return recorder;
}
