#include "support/PersonKeyboard.h"

#include <QEventLoop>
#include <QTimer>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

PersonKeyboard::PersonKeyboard()
    : m_display(XOpenDisplay(nullptr))
{ }

PersonKeyboard::~PersonKeyboard()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void PersonKeyboard::wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void PersonKeyboard::key(unsigned keyCode, bool down)
{
    XTestFakeKeyEvent(m_display, keyCode, down ? True : False, CurrentTime);
    XSync(m_display, False);
    if (!down)
        m_sinceKeyUp.start();
}

void PersonKeyboard::hold()
{
    wait(std::uniform_int_distribution<int>(60, 120)(m_random));
}

void PersonKeyboard::gap()
{
    wait(std::uniform_int_distribution<int>(80, 200)(m_random));
}

std::pair<unsigned, bool> PersonKeyboard::keyFor(unsigned long keysym) const
{
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    if (!code)
        return {0, false};
    XkbStateRec state;
    const unsigned group = XkbGetState(m_display, XkbUseCoreKbd, &state) == Success ? state.group : 0;
    const bool shifted = XkbKeycodeToKeysym(m_display, code, int(group), 0) != keysym
        && XkbKeycodeToKeysym(m_display, code, int(group), 1) == keysym;
    return {code, shifted};
}

bool PersonKeyboard::type(const QString& text)
{
    const unsigned shift = XKeysymToKeycode(m_display, XStringToKeysym("Shift_L"));
    for (const QChar character : text) {
        // Latin-1 keysyms are the characters' own code points.
        const auto [code, shifted] = keyFor(character.unicode());
        if (!code || character.unicode() < 0x20 || character.unicode() > 0x7e)
            return false;
        if (shifted) {
            key(shift, true);
            gap();
        }
        key(code, true);
        hold();
        key(code, false);
        if (shifted) {
            wait(20);
            key(shift, false);
        }
        gap();
    }
    return true;
}

bool PersonKeyboard::press(const char* keysymName)
{
    const unsigned code = XKeysymToKeycode(m_display, XStringToKeysym(keysymName));
    if (!code)
        return false;
    key(code, true);
    hold();
    key(code, false);
    gap();
    return true;
}

bool PersonKeyboard::shortcut(const QStringList& modifiers, const char* keysymName, bool modifiersUpFirst)
{
    QList<unsigned> held;
    for (const QString& modifier : modifiers) {
        const unsigned code = XKeysymToKeycode(m_display, XStringToKeysym(modifier.toLatin1().constData()));
        if (!code)
            return false;
        held.append(code);
    }
    const unsigned code = XKeysymToKeycode(m_display, XStringToKeysym(keysymName));
    if (!code)
        return false;
    for (const unsigned modifier : held) {
        key(modifier, true);
        gap();
    }
    key(code, true);
    hold();
    if (!modifiersUpFirst)
        key(code, false);
    wait(30);
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        key(*it, false);
    if (modifiersUpFirst) {
        wait(30);
        key(code, false);
    }
    gap();
    return true;
}
