// The stored hotkey form as a hand-edited or foreign settings file may hold it. Any text goes through the
// decoder; a binding it accepts must describe itself, survive its own stored form, and be what the
// recorder makes of the combination it shows. The same bytes as a raw value of the file (a number, true,
// a list ...) give a binding only when they are a text.
#include "platform/KeyCodes.h"
#include "platform/Platform.h"
#include "platform/memory/MemoryUserDefaults.h"
#include "signals/GlobalHotkeys.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

constexpr int knownModifiers = KeyCodes::CarbonModifier::command | KeyCodes::CarbonModifier::shift
    | KeyCodes::CarbonModifier::option | KeyCodes::CarbonModifier::control;

MemoryUserDefaults& userDefaults()
{
    static const auto defaults = std::make_shared<MemoryUserDefaults>();
    return *defaults;
}

void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

void checkAccepted(const HotkeyBinding& binding)
{
    check(binding.carbonKeyCode >= 0 && binding.carbonModifiers >= 0);
    check(HotkeyBinding::fromJson(binding.toJson()) == binding);

    const QKeySequence sequence = binding.keySequence();
    const QString description = binding.description();
    check(sequence.isEmpty() == description.isEmpty());
    if (sequence.isEmpty())
        return;
    // The description shows exactly the combination the grab uses, bits outside the four modifiers aside.
    check(HotkeyBinding::fromKeySequence(sequence)
          == HotkeyBinding{binding.carbonKeyCode, binding.carbonModifiers & knownModifiers});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PlatformServices services;
    services.userDefaults = std::shared_ptr<MemoryUserDefaults>(&userDefaults(), [](MemoryUserDefaults*) {});
    Platform::install(services);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const std::optional<HotkeyBinding> decoded = HotkeyBinding::fromJson(text);
    if (decoded)
        checkAccepted(*decoded);

    const QString name = QStringLiteral("fuzzedHotkey");
    const QString key = GlobalHotkeys::userDefaultsKey(name);
    GlobalHotkeys hotkeys;

    // A stored text is what counts, never replaced by the default.
    userDefaults().setString(key, text);
    hotkeys.registerName(name, HotkeyName::showFloatingPromptPanelDefault());
    check(hotkeys.binding(name) == decoded);
    (void)hotkeys.description(name);

    const QJsonValue raw = QJsonDocument::fromJson("[" + bytes + "]").array().at(0);
    if (!raw.isUndefined()) {
        userDefaults().setRawObject(key, raw.toVariant());
        const std::optional<HotkeyBinding> stored = hotkeys.binding(name);
        check(stored == (raw.isString() ? HotkeyBinding::fromJson(raw.toString()) : std::nullopt));
        if (stored)
            checkAccepted(*stored);
    }

    // Stored back and cleared as the recorder does: the default must not come back.
    if (decoded) {
        hotkeys.setBinding(name, decoded);
        check(hotkeys.binding(name) == decoded);
    }
    hotkeys.clearBinding(name);
    check(!hotkeys.binding(name));
    userDefaults().removeObject(key);
    return 0;
}
