#pragma once

#include <QWidget>

class GlobalHotkeys;
class HotkeyRecorder;

// The Hotkeys tab: the recorder of the prompt panel's hotkey, labelled "Activate Tavolin".
class ShortcutSettingsView : public QWidget
{
    Q_OBJECT
public:
    explicit ShortcutSettingsView(GlobalHotkeys& hotkeys, QWidget* parent = nullptr);

    HotkeyRecorder* recorder() const { return m_recorder; }

    // The recorder of one hotkey name, reading and writing its binding through hotkeys and showing a
    // binding changed elsewhere (the onboarding presets) as soon as it is stored.
    static HotkeyRecorder* makeRecorder(GlobalHotkeys& hotkeys, const QString& name, QWidget* parent);

private:
    HotkeyRecorder* m_recorder;
};
