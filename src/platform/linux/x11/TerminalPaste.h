#pragma once

#include "platform/linux/desktop/DesktopEntries.h"
#include "platform/linux/x11/X11SelectionOwner.h"
#include "platform/linux/x11/X11SelectionReader.h"
#include "platform/linux/x11/X11WindowProperties.h"

#include <QChar>
#include <QString>
#include <functional>
#include <optional>

struct xcb_connection_t;

// Copy and paste for a terminal, which must never receive Ctrl+C or Ctrl+V (its program would be
// interrupted, or the next key inserted literally). A terminal is told by its window class or by its
// desktop entry's category. Copying puts the text the terminal holds highlighted (its PRIMARY selection)
// on the clipboard; pasting is the terminal's own paste: Ctrl+Shift+V, or for the xterm family the
// clipboard's text on PRIMARY and Shift+Insert, after which PRIMARY holds again what the user highlighted.
class TerminalPaste
{
public:
    struct Terminal
    {
        quint32 window = 0;
        // The xterm family pastes only PRIMARY from the keyboard (Shift+Insert).
        bool pastesPrimaryOnly = false;
    };

    // Types a character or a keysym with the script's modifiers (SystemEventsScript::Keystroke's);
    // false when the keyboard has no such key.
    using TypeCharacter = std::function<bool(QChar character, int modifiers)>;
    using TypeKeysym = std::function<bool(quint32 keysym, int modifiers)>;

    // The X connection the active window is read on; not owned.
    void setConnection(xcb_connection_t* connection);

    std::optional<Terminal> terminalWithKeyboard();
    // The window as a terminal, when it is one.
    static std::optional<Terminal>
    terminalOf(const X11WindowProperties& windows, DesktopEntries& entries, quint32 window);
    void copySelection(const Terminal& terminal);
    // The reason when nothing could be pasted.
    std::optional<QString> paste(const Terminal& terminal, const TypeCharacter& type, const TypeKeysym& typeKeysym);
    // Stops serving a paste still waiting for the terminal.
    void abandon();

private:
    // What PRIMARY holds, to be put back after a paste that used it.
    QList<X11SelectionOwner::Format> primaryFormats();
    void restorePrimary(const QList<X11SelectionOwner::Format>& formats, const QString& pasted);

    xcb_connection_t* m_connection = nullptr;
    DesktopEntries m_entries;
    X11SelectionReader m_selectionReader;
    X11SelectionOwner m_selectionOwner;
    quint32 m_clipboardAtom = 0;
};
