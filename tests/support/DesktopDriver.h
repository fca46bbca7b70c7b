#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <initializer_list>

// The user's keyboard and mouse on the test desktop. Keys and the pointer go through XTest on a
// connection of its own and are synced; xdotool serves where its own behaviour is what a test needs
// (releasing held modifiers first, typing any text, searching windows).
class DesktopDriver
{
public:
    DesktopDriver();
    ~DesktopDriver();
    DesktopDriver(const DesktopDriver&) = delete;
    DesktopDriver& operator=(const DesktopDriver&) = delete;

    bool isValid() const { return m_display != nullptr; }

    void key(int x11KeyCode, bool down);
    // The server repeats a key held down, as a keyboard does; a test that holds a key while it waits turns
    // that off (for every keyboard of the test's server).
    void setAutoRepeat(bool on);
    // Presses the keys in order, then releases them in reverse order.
    void chord(std::initializer_list<int> x11KeyCodes);
    // The keycode of a keysym name ("Return", "a", "Control_L") in the current keymap, 0 when there is none.
    int keyCode(const char* keysymName) const;
    void click(int button);
    void movePointer(int x, int y);
    void click(const QPoint& at);
    // The left button pressed at one point, moved through the middle to another and let go, as a user
    // selects text: a selection grows with the moves in between.
    void drag(const QPoint& from, const QPoint& to);
    // A passive grab on the root window held by this connection, as another application would hold it;
    // false when the server refused it.
    bool grabKey(int x11KeyCode, unsigned modifiers);
    // The window made that size, as a user drags its corner; false when it is gone.
    bool resize(unsigned long window, int width, int height);
    // The window holding the keyboard focus now, as the server sees it.
    unsigned long inputFocus() const;
    // The window the window manager calls active and the process that owns it; 0 when none.
    unsigned long activeWindow() const;
    qint64 activeWindowPid() const;
    // Waits until the server has processed everything sent so far.
    void sync();

    // xdotool with these arguments; false, and why in the test output, when it failed or took too long.
    [[nodiscard]] static bool xdotool(const QStringList& arguments, QString* output = nullptr);
    // What xdotool printed, trimmed; empty when it failed.
    static QString xdotoolOutput(const QStringList& arguments);
    // Keys by name with modifiers ("ctrl+alt+Return"), held modifiers released first.
    static bool keys(const QString& names);
    static bool type(const QString& text);
    // The windows of a process that X lists (top-level, with _NET_WM_PID).
    static QStringList windowsOf(qint64 pid);

private:
    unsigned long windowProperty(unsigned long window, const char* name, unsigned long type) const;

    struct _XDisplay* m_display = nullptr;
};
