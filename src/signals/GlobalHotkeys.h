#pragma once

#include "platform/HotkeyBinding.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class HotkeyFacility;

// The names of the global hotkeys. Using a name registers it with its default binding.
namespace HotkeyName {

// "showFloatingPromptPanel", default Command+Option+Return (key code 36, flags 0x180000).
QString showFloatingPromptPanel();
HotkeyBinding showFloatingPromptPanelDefault();

} // namespace HotkeyName

// The binding of each hotkey name, persisted in the user defaults under userDefaultsKey(name), and the
// key-release actions attached to the names. The system-wide grab is the platform's HotkeyFacility.
// Every binding read goes to the user defaults. Main thread only.
class GlobalHotkeys : public QObject
{
    Q_OBJECT
public:
    explicit GlobalHotkeys(QObject* parent = nullptr);
    ~GlobalHotkeys() override;

    static GlobalHotkeys& shared();

    // The fixed prefix followed by the name.
    static QString userDefaultsKey(const QString& name);

    // When the user defaults hold nothing for the name yet, the default is stored at once, so it
    // counts as the user's binding from the first start on. Calling it again changes nothing.
    void registerName(const QString& name, std::optional<HotkeyBinding> defaultBinding);

    // Runs the action each time the name's current binding is released; grabs the binding now.
    void onKeyUp(const QString& name, std::function<void()> action);

    // Nothing when the user has cleared it (stored false) or nothing usable is stored.
    std::optional<HotkeyBinding> binding(const QString& name) const;
    // The binding's description, or the empty text when there is none.
    QString description(const QString& name) const;

    // From platform modifier flags, as the onboarding presets give them.
    void setBinding(const QString& name, int carbonKeyCode, quint64 modifierFlags);
    // Nothing clears it, as the recorder does.
    void setBinding(const QString& name, const std::optional<HotkeyBinding>& binding);
    // Stored as false when the name has a default (so the default does not come back), removed otherwise.
    void clearBinding(const QString& name);

Q_SIGNALS:
    void bindingChanged(const QString& name);

private:
    struct Entry
    {
        std::optional<HotkeyBinding> defaultBinding;
        std::function<void()> action;
        int id = 0;
        bool grabbed = false;
    };

    Entry& entry(const QString& name);
    void regrab(const QString& name);
    void onHotkeyReleased(int id);
    HotkeyFacility* facility();

    QHash<QString, Entry> m_entries;
    QPointer<HotkeyFacility> m_connectedFacility;
    int m_nextId = 1;
};
