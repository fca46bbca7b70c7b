#pragma once

#include <QString>

// Real input for the desktop tests, sent through XTest on a connection of its own.
class XTestInput
{
public:
    XTestInput();
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    bool isValid() const { return m_display != nullptr; }

    void key(int x11KeyCode, bool down);
    // Presses the keys in order, then releases them in reverse order.
    void chord(std::initializer_list<int> x11KeyCodes);
    // The keycode of a keysym name ("Return", "a", "Control_L") in the current keymap, 0 when there is none.
    int keyCode(const char* keysymName) const;
    void click(int button);
    void movePointer(int x, int y);
    // A passive grab on the root window held by this connection, as another application would hold it;
    // false when the server refused it.
    bool grabKey(int x11KeyCode, unsigned modifiers);
    // The window holding the keyboard focus now, as the server sees it.
    unsigned long inputFocus() const;
    // Waits until the server has processed everything sent so far.
    void sync();

private:
    struct _XDisplay* m_display = nullptr;
};
