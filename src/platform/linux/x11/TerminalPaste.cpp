#include "platform/linux/x11/TerminalPaste.h"

#include "platform/Pasteboard.h"
#include "platform/linux/x11/SystemEventsScript.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/XcbAtom.h"
#include "platform/linux/x11/XcbClient.h"
#include "platform/linux/x11/XcbOwnership.h"

#include <QScopeGuard>
#include <QStringList>
#include <xcb/xcb.h>

namespace {

using Keystroke = SystemEventsScript::Keystroke;

constexpr quint32 keysymInsert = 0xff63;
// How long a terminal may take to hand over its highlighted text, or our clipboard its text, and to ask
// for the text we put on PRIMARY once Shift+Insert has been typed.
constexpr int selectionTimeoutMs = 1000;
constexpr int pasteRequestTimeoutMs = 1500;

// Terminals whose keyboard paste takes PRIMARY only (Shift+Insert); they have no clipboard key by default.
bool pastesPrimaryOnly(const QString& wmClass)
{
    static const QStringList classes = {
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("rxvt"),
        QStringLiteral("urxvt"),
        QStringLiteral("rxvt-unicode"),
    };
    return classes.contains(wmClass, Qt::CaseInsensitive);
}

// Terminals known by their window class, for those without a desktop entry that says so.
bool isTerminalClass(const QString& wmClass)
{
    static const QStringList classes = {
        QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("konsole"),
        QStringLiteral("terminator"),
        QStringLiteral("tilix"),
        QStringLiteral("alacritty"),
        QStringLiteral("kitty"),
        QStringLiteral("st"),
        QStringLiteral("st-256color"),
        QStringLiteral("lxterminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("qterminal"),
        QStringLiteral("sakura"),
        QStringLiteral("terminology"),
        QStringLiteral("wezterm"),
        QStringLiteral("foot"),
        QStringLiteral("x-terminal-emulator"),
        QStringLiteral("kgx"),
        QStringLiteral("org.gnome.console"),
    };
    return pastesPrimaryOnly(wmClass) || classes.contains(wmClass, Qt::CaseInsensitive);
}

} // namespace

void TerminalPaste::setConnection(xcb_connection_t* connection)
{
    m_connection = connection;
    m_clipboardAtom = connection ? Xcb::atom(connection, "CLIPBOARD") : 0;
}

std::optional<TerminalPaste::Terminal> TerminalPaste::terminalWithKeyboard()
{
    const X11WindowProperties windows(m_connection);
    return terminalOf(windows, m_entries, windows.activeWindow());
}

std::optional<TerminalPaste::Terminal>
TerminalPaste::terminalOf(const X11WindowProperties& windows, DesktopEntries& entries, quint32 window)
{
    if (!window)
        return std::nullopt;
    const auto [instance, wmClass] = windows.windowClass(window);
    const Terminal terminal{window, pastesPrimaryOnly(instance) || pastesPrimaryOnly(wmClass)};
    if (isTerminalClass(instance) || isTerminalClass(wmClass))
        return terminal;
    const auto entry = entries.find(instance, wmClass, windows.pid(window));
    if (entry && entry->categories.contains(QStringLiteral("TerminalEmulator")))
        return terminal;
    return std::nullopt;
}

void TerminalPaste::copySelection(const Terminal& terminal)
{
    // A terminal owns PRIMARY while it has text highlighted; owned by anyone else, nothing is highlighted
    // in the terminal and the copy finds the clipboard as empty as after copying no selection.
    xcb_connection_t* c = m_connection;
    const auto owner =
        Xcb::own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr));
    if (!owner || owner->owner == XCB_NONE || !Xcb::sameClient(c, owner->owner, terminal.window))
        return;
    const std::optional<QString> text = m_selectionReader.read(XCB_ATOM_PRIMARY, selectionTimeoutMs);
    // Where a copy keystroke would have put it.
    if (text && !text->isEmpty())
        m_selectionOwner.own(m_clipboardAtom, *text);
}

std::optional<QString>
TerminalPaste::paste(const Terminal& terminal, const TypeCharacter& type, const TypeKeysym& typeKeysym)
{
    if (!terminal.pastesPrimaryOnly) {
        if (!type(QLatin1Char('v'), Keystroke::command | Keystroke::shift))
            return QStringLiteral("the keyboard has no V key");
        return std::nullopt;
    }
    const std::optional<QString> text = m_selectionReader.read(m_clipboardAtom, selectionTimeoutMs);
    if (!text)
        return QStringLiteral("the clipboard gave no text");
    if (text->isEmpty())
        return std::nullopt;
    // What the user has highlighted goes back once the terminal has taken the text.
    const QList<X11SelectionOwner::Format> highlighted = primaryFormats();
    if (!m_selectionOwner.own(XCB_ATOM_PRIMARY, *text))
        return QStringLiteral("PRIMARY could not be taken");
    const auto putBack = qScopeGuard([this, &highlighted, &text] { restorePrimary(highlighted, *text); });
    if (!typeKeysym(keysymInsert, Keystroke::shift))
        return QStringLiteral("the keyboard has no Insert key");
    const auto byTerminal = [this, &terminal](quint32 requestor) {
        return m_selectionOwner.sameClient(requestor, terminal.window);
    };
    if (!m_selectionOwner.waitUntilTaken(XCB_ATOM_PRIMARY, pasteRequestTimeoutMs, 0, byTerminal))
        return QStringLiteral("the terminal did not ask for the text");
    return std::nullopt;
}

QList<X11SelectionOwner::Format> TerminalPaste::primaryFormats()
{
    QList<X11SelectionOwner::Format> formats;
    // What cannot be read within the bound is not put back: the paste does not wait on it.
    const X11SelectionReader::Formats read = m_selectionReader.readFormats(
        XCB_ATOM_PRIMARY, Pasteboard::maxContentsBytes, selectionTimeoutMs, selectionTimeoutMs);
    for (const X11SelectionReader::Format& format : read.kept) {
        const quint32 target = Xcb::atom(m_connection, format.target.constData());
        const quint32 type = Xcb::atom(m_connection, format.type.constData());
        if (target && type)
            formats.append({target, type, format.data});
    }
    return formats;
}

void TerminalPaste::restorePrimary(const QList<X11SelectionOwner::Format>& formats, const QString& pasted)
{
    if (formats.isEmpty())
        return m_selectionOwner.release(XCB_ATOM_PRIMARY);
    // As on the clipboard: a client that has taken PRIMARY since keeps it, unless it only copied the text.
    if (m_selectionOwner.takeBack(XCB_ATOM_PRIMARY, formats))
        return;
    const quint32 holder = m_selectionOwner.ownerNow(XCB_ATOM_PRIMARY);
    if (holder && m_selectionReader.read(XCB_ATOM_PRIMARY, selectionTimeoutMs) == pasted)
        m_selectionOwner.ownInPlaceOf(XCB_ATOM_PRIMARY, holder, formats);
}

void TerminalPaste::abandon()
{
    // A terminal waiting for the text put on PRIMARY for it would find only part of it later.
    m_selectionOwner.release(XCB_ATOM_PRIMARY);
}
