#include "support/XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

XTestInput::XTestInput()
    : m_display(XOpenDisplay(nullptr))
{ }

XTestInput::~XTestInput()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void XTestInput::key(int x11KeyCode, bool down)
{
    XTestFakeKeyEvent(m_display, static_cast<unsigned>(x11KeyCode), down ? True : False, CurrentTime);
    sync();
}

void XTestInput::chord(std::initializer_list<int> x11KeyCodes)
{
    for (const int code : x11KeyCodes)
        key(code, true);
    for (auto it = std::rbegin(x11KeyCodes); it != std::rend(x11KeyCodes); ++it)
        key(*it, false);
}

int XTestInput::keyCode(const char* keysymName) const
{
    const KeySym sym = XStringToKeysym(keysymName);
    return sym == NoSymbol ? 0 : XKeysymToKeycode(m_display, sym);
}

void XTestInput::click(int button)
{
    XTestFakeButtonEvent(m_display, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(m_display, static_cast<unsigned>(button), False, CurrentTime);
    sync();
}

void XTestInput::movePointer(int x, int y)
{
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    sync();
}

namespace {
bool refused = false;
int recordRefusal(Display*, XErrorEvent*)
{
    refused = true;
    return 0;
}
} // namespace

bool XTestInput::grabKey(int x11KeyCode, unsigned modifiers)
{
    sync();
    refused = false;
    const auto previous = XSetErrorHandler(recordRefusal);
    XGrabKey(m_display, x11KeyCode, modifiers, DefaultRootWindow(m_display), True, GrabModeAsync, GrabModeAsync);
    sync();
    XSetErrorHandler(previous);
    return !refused;
}

unsigned long XTestInput::inputFocus() const
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    return focus;
}

void XTestInput::sync()
{
    XSync(m_display, False);
}
