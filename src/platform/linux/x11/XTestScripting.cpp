#include "platform/linux/x11/XTestScripting.h"

#include "platform/KeyCodes.h"
#include "platform/Log.h"
#include "platform/OnGuiThread.h"
#include "platform/linux/x11/SystemEventsScript.h"
#include "platform/linux/x11/X11KeyCodes.h"
#include "platform/linux/x11/X11KeyboardHold.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/XcbKeyboardMapping.h"
#include "platform/linux/x11/XcbOwnership.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using Xcb::own;

constexpr int modifierReleaseTimeoutMs = 1500;
constexpr int pollMs = 10;
constexpr quint32 keysymShift = 0xffe1;
constexpr quint32 keysymControl = 0xffe3;
constexpr quint32 keysymAlt = 0xffe9;
constexpr quint32 keysymSuper = 0xffeb;
using Keystroke = SystemEventsScript::Keystroke;

bool isCopyOrPaste(const Keystroke& keystroke)
{
    return (keystroke.modifiers & Keystroke::command) && QStringLiteral("cCvV").contains(keystroke.character);
}

quint8 keycodeFor(const XcbKeyboardMapping::Snapshot& mapping, quint32 keysym, bool* needsShift)
{
    const std::optional<XcbKeyboardMapping::Place> place = mapping.find(keysym);
    if (!place)
        return 0;
    if (needsShift)
        *needsShift = place->shifted;
    return place->keycode;
}

} // namespace

XTestScripting::XTestScripting(std::shared_ptr<X11KeyboardHold> hold)
    : m_hold(std::move(hold))
{
    Xcb::Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()))
        return;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection.get(), &xcb_test_id);
    if (!xtest || !xtest->present)
        return;
    m_terminalPaste.setConnection(connection.get());
    m_connection = std::move(connection);
}

XTestScripting::~XTestScripting() = default;

QString XTestScripting::unsupportedScriptDescription()
{
    return QStringLiteral(
        "{\n    NSAppleScriptErrorBriefMessage = \"Only System Events delays and keystrokes can run.\";\n"
        "    NSAppleScriptErrorMessage = \"Only System Events delays and keystrokes can run.\";\n"
        "    NSAppleScriptErrorNumber = -1708;\n}");
}

QString XTestScripting::terminalDescription()
{
    return QStringLiteral(
        "{\n    NSAppleScriptErrorMessage = \"A terminal has the keyboard: Ctrl+C would interrupt its "
        "program and Ctrl+V insert the next key literally, so nothing was typed.\";\n"
        "    NSAppleScriptErrorNumber = -1719;\n}");
}

QString XTestScripting::terminalPasteDescription()
{
    return QStringLiteral("{\n    NSAppleScriptErrorMessage = \"The terminal could not be given the text to paste, so "
                          "nothing was inserted.\";\n"
                          "    NSAppleScriptErrorNumber = -1719;\n}");
}

QString XTestScripting::abandonedDescription()
{
    return QStringLiteral("{\n    NSAppleScriptErrorMessage = \"TavolinAI is quitting: the script was stopped.\";\n"
                          "    NSAppleScriptErrorNumber = -128;\n}");
}

void XTestScripting::abandonRuns()
{
    {
        const std::lock_guard lock(m_abandonMutex);
        m_abandoned = true;
    }
    m_abandonChanged.notify_all();
    m_terminalPaste.abandon();
}

QString XTestScripting::guiThreadDescription()
{
    return QStringLiteral("{\n    NSAppleScriptErrorMessage = \"Scripts do not run on the GUI thread.\";\n"
                          "    NSAppleScriptErrorNumber = -1750;\n}");
}

ScriptResult XTestScripting::run(const QString& source)
{
    return runWhileWanted(source, {});
}

ScriptResult XTestScripting::runWhileWanted(const QString& source, const KeystrokeGate& gate)
{
    ScriptResult result;
    const auto steps = SystemEventsScript::parse(source);
    if (!steps) {
        result.errorDescription = unsupportedScriptDescription();
        return result;
    }
    // Waiting there would stop the clipboard being served to the application we paste into.
    if (QCoreApplication::instance() && onGuiThread()) {
        result.errorDescription = guiThreadDescription();
        return result;
    }
    const std::lock_guard<QMutex> lock(m_mutex);
    if (!m_connection) {
        result.errorDescription =
            QStringLiteral("{\n    NSAppleScriptErrorMessage = \"System Events isn't running.\";\n"
                           "    NSAppleScriptErrorNumber = -600;\n}");
        return result;
    }
    const auto keystrokeOf = [](const SystemEventsScript::Step& step) { return std::get_if<Keystroke>(&step); };
    const bool copiesOrPastes = std::any_of(steps->cbegin(), steps->cend(), [&](const auto& step) {
        return keystrokeOf(step) && isCopyOrPaste(*keystrokeOf(step));
    });
    const std::optional<TerminalPaste::Terminal> terminal =
        copiesOrPastes ? m_terminalPaste.terminalWithKeyboard() : std::nullopt;
    const Keystroke copy{QLatin1Char('c'), Keystroke::command};
    const Keystroke paste{QLatin1Char('v'), Keystroke::command};
    if (terminal && std::any_of(steps->cbegin(), steps->cend(), [&](const auto& step) {
            const Keystroke* keystroke = keystrokeOf(step);
            return keystroke && isCopyOrPaste(*keystroke) && *keystroke != copy && *keystroke != paste;
        })) {
        result.errorDescription = terminalDescription();
        return result;
    }
    const auto abandoned = [&result](const QString& before) {
        Log::line(lcAccessibility(), QStringLiteral("🔴 Quitting: the script was stopped before ") + before);
        result.errorDescription = abandonedDescription();
        return result;
    };
    for (const SystemEventsScript::Step& step : *steps) {
        if (const auto* delay = std::get_if<SystemEventsScript::Delay>(&step)) {
            if (!wait(int(delay->seconds * 1000)))
                return abandoned(QStringLiteral("its end"));
            continue;
        }
        const auto& keystroke = std::get<Keystroke>(step);
        const QString keystrokeName = QStringLiteral("the keystroke \"%1\"").arg(keystroke.character);
        waitForModifierRelease();
        // Nothing typed after the application has begun to quit.
        if (!wait(0))
            return abandoned(keystrokeName);
        if (terminal && keystroke == copy) {
            m_terminalPaste.copySelection(*terminal);
            continue;
        }
        if (terminal && keystroke == paste) {
            const auto typeCharacter = [this](QChar character, int modifiers) { return type(character, modifiers); };
            const auto typeKey = [this](quint32 keysym, int modifiers) { return typeKeysym(keysym, modifiers); };
            if (const std::optional<QString> failure = m_terminalPaste.paste(*terminal, typeCharacter, typeKey)) {
                Log::line(lcAccessibility(), QStringLiteral("🔴 Terminal paste: nothing inserted, ") + *failure);
                result.errorDescription = terminalPasteDescription();
                return result;
            }
            continue;
        }
        // Asked as the key goes out, not before the delay: the run may have been withdrawn meanwhile.
        bool typed = false;
        const auto send = [&] { typed = type(keystroke.character, keystroke.modifiers); };
        if (!gate)
            send();
        else if (!gate(send)) {
            Log::line(lcAccessibility(),
                      QStringLiteral("🟡 Script: no longer wanted, stopped before ") + keystrokeName);
            result.errorDescription = notWantedDescription();
            return result;
        }
        if (!typed) {
            result.errorDescription =
                QStringLiteral("{\n    NSAppleScriptErrorMessage = \"The key \\\"%1\\\" is not on this keyboard.\";\n"
                               "    NSAppleScriptErrorNumber = -1708;\n}")
                    .arg(keystroke.character);
            return result;
        }
    }
    // The keystroke scripts give no value.
    return result;
}

bool XTestScripting::wait(int milliseconds)
{
    std::unique_lock lock(m_abandonMutex);
    m_abandonChanged.wait_for(
        lock, std::chrono::milliseconds(std::max(milliseconds, 0)), [this] { return m_abandoned; });
    return !m_abandoned;
}

void XTestScripting::waitForModifierRelease()
{
    auto mapping =
        own(xcb_get_modifier_mapping_reply(m_connection.get(), xcb_get_modifier_mapping(m_connection.get()), nullptr));
    if (!mapping)
        return;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int count = xcb_get_modifier_mapping_keycodes_length(mapping.get());
    // Any key still down counts: one that a grab takes from the application (the Tab accepting a
    // suggestion) would take our keys with it while held. While the keyboard is held our keys go through
    // the hold, and only modifiers would change them.
    const bool throughHold = m_hold && m_hold->isHolding();
    bool anyDown = false;
    const auto held = [&]() {
        QList<quint8> down;
        anyDown = false;
        auto keymap = own(xcb_query_keymap_reply(m_connection.get(), xcb_query_keymap(m_connection.get()), nullptr));
        if (!keymap)
            return down;
        anyDown = !throughHold
            && std::any_of(std::begin(keymap->keys), std::end(keymap->keys), [](quint8 bits) { return bits != 0; });
        for (int i = 0; i < count; ++i) {
            const quint8 code = keycodes[i];
            if (code && (keymap->keys[code / 8] & (1 << (code % 8))) && !down.contains(code))
                down.append(code);
        }
        anyDown = anyDown || !down.isEmpty();
        return down;
    };
    const QDeadlineTimer deadline(modifierReleaseTimeoutMs);
    QList<quint8> down = held();
    while (anyDown && !deadline.hasExpired()) {
        if (!wait(pollMs))
            return;
        down = held();
    }
    // Still held after all that time: let the application see them released, or it gets our key modified.
    QList<std::pair<quint8, bool>> releases;
    for (const quint8 code : down)
        releases.append({code, false});
    if (!releases.isEmpty())
        fakeKeys(releases);
}

bool XTestScripting::type(QChar character, int modifiers)
{
    // The key and its modifiers are looked up in one fetch of the mapping, not one per key.
    const XcbKeyboardMapping::Snapshot mapping(m_connection.get());
    // Printable ASCII keysyms equal their characters. A letter with Command is the letter's key, whatever case.
    quint32 keysym = character.unicode();
    bool needsShift = false;
    quint8 keycode = keycodeFor(mapping, keysym, &needsShift);
    if (!keycode && character.isLetter()) {
        keysym = character.toLower().unicode();
        keycode = keycodeFor(mapping, keysym, nullptr);
        needsShift = character.isUpper();
    }
    if (!keycode && modifiers) {
        // A layout without this character (Cyrillic, Greek ...): the key at its place on a US keyboard,
        // which is where applications look for their shortcuts in such layouts too.
        const std::optional<int> virtualKey = KeyCodes::carbonKeyCode(character.toUpper().unicode());
        const std::optional<int> physical = virtualKey ? X11KeyCodes::x11KeyCode(*virtualKey) : std::nullopt;
        if (physical) {
            keycode = quint8(*physical);
            needsShift = false;
        }
    }
    if (!keycode)
        return false;
    press(mapping, keycode, modifiers | (needsShift ? Keystroke::shift : 0));
    return true;
}

bool XTestScripting::typeKeysym(quint32 keysym, int modifiers)
{
    const XcbKeyboardMapping::Snapshot mapping(m_connection.get());
    bool needsShift = false;
    const quint8 keycode = keycodeFor(mapping, keysym, &needsShift);
    if (!keycode)
        return false;
    press(mapping, keycode, modifiers | (needsShift ? Keystroke::shift : 0));
    return true;
}

void XTestScripting::press(const XcbKeyboardMapping::Snapshot& mapping, quint8 keycode, int modifiers)
{
    QList<quint8> modifierKeys;
    const auto add = [&](quint32 sym) {
        if (const quint8 code = keycodeFor(mapping, sym, nullptr))
            modifierKeys.append(code);
    };
    if (modifiers & Keystroke::command)
        add(keysymControl);
    if (modifiers & Keystroke::option)
        add(keysymAlt);
    if (modifiers & Keystroke::control)
        add(keysymSuper);
    if (modifiers & Keystroke::shift)
        add(keysymShift);
    QList<std::pair<quint8, bool>> keys;
    for (const quint8 code : modifierKeys)
        keys.append({code, true});
    keys.append({keycode, true});
    keys.append({keycode, false});
    for (auto it = modifierKeys.crbegin(); it != modifierKeys.crend(); ++it)
        keys.append({*it, false});
    fakeKeys(keys);
}

void XTestScripting::fakeKeys(const QList<std::pair<quint8, bool>>& keys)
{
    if (m_hold) {
        QList<X11KeyboardHold::FakeKey> through;
        for (const auto& [keycode, press] : keys)
            through.append({keycode, press});
        if (m_hold->typeThrough(through))
            return;
    }
    for (const auto& [keycode, press] : keys)
        fakeKey(keycode, press);
    sync();
}

void XTestScripting::fakeKey(quint8 keycode, bool press)
{
    xcb_test_fake_input(
        m_connection.get(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void XTestScripting::sync()
{
    // A round trip: the server has handled every key by the time the reply comes.
    auto reply = own(xcb_get_input_focus_reply(m_connection.get(), xcb_get_input_focus(m_connection.get()), nullptr));
    (void)reply;
}
