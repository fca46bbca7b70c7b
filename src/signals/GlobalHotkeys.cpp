#include "GlobalHotkeys.h"

#include "platform/HotkeyFacility.h"
#include "platform/KeyCodes.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

namespace {

UserDefaults* userDefaults()
{
    return Platform::services().userDefaults.get();
}

} // namespace

namespace HotkeyName {

QString showFloatingPromptPanel()
{
    static const QString name = QStringLiteral("showFloatingPromptPanel");
    GlobalHotkeys::shared().registerName(name, showFloatingPromptPanelDefault());
    return name;
}

HotkeyBinding showFloatingPromptPanelDefault()
{
    return HotkeyBinding::fromModifierFlags(KeyCodes::returnKey,
                                            KeyCodes::ModifierFlag::command | KeyCodes::ModifierFlag::option);
}

} // namespace HotkeyName

GlobalHotkeys::GlobalHotkeys(QObject* parent)
    : QObject(parent)
{ }

GlobalHotkeys::~GlobalHotkeys()
{
    // The shared instance goes at static destruction, after the application object: the grabs end with
    // the display connection then, and the facility must not be called any more.
    if (m_connectedFacility && QCoreApplication::instance()) {
        for (const Entry& e : std::as_const(m_entries)) {
            if (e.grabbed)
                m_connectedFacility->unregisterHotkey(e.id);
        }
    }
}

GlobalHotkeys& GlobalHotkeys::shared()
{
    static GlobalHotkeys hotkeys;
    return hotkeys;
}

QString GlobalHotkeys::userDefaultsKey(const QString& name)
{
    return QStringLiteral("GlobalHotkey_") + name;
}

GlobalHotkeys::Entry& GlobalHotkeys::entry(const QString& name)
{
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        it = m_entries.insert(name, Entry{std::nullopt, {}, m_nextId++, false});
    return it.value();
}

void GlobalHotkeys::registerName(const QString& name, std::optional<HotkeyBinding> defaultBinding)
{
    entry(name).defaultBinding = defaultBinding;
    UserDefaults* defaults = userDefaults();
    if (defaults && defaultBinding && !defaults->object(userDefaultsKey(name)).isValid())
        defaults->setString(userDefaultsKey(name), defaultBinding->toJson());
}

void GlobalHotkeys::onKeyUp(const QString& name, std::function<void()> action)
{
    entry(name).action = std::move(action);
    regrab(name);
}

std::optional<HotkeyBinding> GlobalHotkeys::binding(const QString& name) const
{
    const UserDefaults* defaults = userDefaults();
    const QVariant stored = defaults ? defaults->object(userDefaultsKey(name)) : QVariant();
    if (!stored.isValid()) {
        // Only when the stored value went away behind our back; registration stores the default.
        const auto it = m_entries.constFind(name);
        return it == m_entries.constEnd() ? std::nullopt : it->defaultBinding;
    }
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return HotkeyBinding::fromJson(stored.toString());
}

QString GlobalHotkeys::description(const QString& name) const
{
    const std::optional<HotkeyBinding> current = binding(name);
    return current ? current->description() : QString();
}

void GlobalHotkeys::setBinding(const QString& name, int carbonKeyCode, quint64 modifierFlags)
{
    setBinding(name, HotkeyBinding::fromModifierFlags(carbonKeyCode, modifierFlags));
}

void GlobalHotkeys::setBinding(const QString& name, const std::optional<HotkeyBinding>& binding)
{
    if (!binding) {
        clearBinding(name);
        return;
    }
    if (UserDefaults* defaults = userDefaults())
        defaults->setString(userDefaultsKey(name), binding->toJson());
    regrab(name);
    Q_EMIT bindingChanged(name);
}

void GlobalHotkeys::clearBinding(const QString& name)
{
    if (UserDefaults* defaults = userDefaults()) {
        if (entry(name).defaultBinding)
            defaults->setBool(userDefaultsKey(name), false);
        else
            defaults->removeObject(userDefaultsKey(name));
    }
    regrab(name);
    Q_EMIT bindingChanged(name);
}

HotkeyFacility* GlobalHotkeys::facility()
{
    HotkeyFacility* current = Platform::services().hotkeys.get();
    if (current != m_connectedFacility) {
        if (m_connectedFacility)
            disconnect(m_connectedFacility, nullptr, this, nullptr);
        m_connectedFacility = current;
        if (current)
            connect(current, &HotkeyFacility::hotkeyReleased, this, &GlobalHotkeys::onHotkeyReleased);
    }
    return current;
}

void GlobalHotkeys::regrab(const QString& name)
{
    Entry& e = entry(name);
    HotkeyFacility* hotkeys = facility();
    if (!hotkeys)
        return;
    if (e.grabbed) {
        hotkeys->unregisterHotkey(e.id);
        e.grabbed = false;
    }
    if (!e.action)
        return;
    if (const std::optional<HotkeyBinding> current = binding(name))
        e.grabbed = hotkeys->registerHotkey(e.id, current->carbonKeyCode, current->carbonModifiers);
}

void GlobalHotkeys::onHotkeyReleased(int id)
{
    for (const Entry& e : std::as_const(m_entries)) {
        if (e.id == id && e.grabbed && e.action) {
            const std::function<void()> action = e.action;
            action();
            return;
        }
    }
}
