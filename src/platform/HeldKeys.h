#pragma once

#include <QList>
#include <QSet>

// The keys typed while the keyboard was held (see KeyboardHold), and what of them the application in front
// gets afterwards. Key codes are the backend's. The key that began the hold reaches nobody: its press
// accepted, and held it types nothing. Every other key goes again in the order typed, press and release,
// except that
// - a key held down goes down once: its repeats type nothing more;
// - a lock key (Caps Lock, Num Lock) does not go again: the lock was switched when it was pressed;
// - a modifier still held at the end does not go down again: the server already counts it as held, and the
//   user's own release of it reaches the application;
// - any other key still held at the end goes up, down and up, so it is typed even where the server still
//   counts it as held, and nothing typed for the user stays down.
class HeldKeys
{
public:
    struct Key
    {
        int code = 0;
        bool press = false;
        friend bool operator==(const Key&, const Key&) = default;
    };

    explicit HeldKeys(int beganBy)
        : m_beganBy(beganBy)
    { }

    void add(int code, bool press);
    // Whether the key that began the hold is still down.
    bool beginningKeyDown() const { return m_beginningKeyDown; }
    // How many keys were typed (presses, repeats aside), the one that began it aside.
    int pressCount() const;

    QList<Key> replay(const QSet<int>& modifiers, const QSet<int>& locks) const;

private:
    const int m_beganBy;
    bool m_beginningKeyDown = true;
    QList<Key> m_typed;
    QSet<int> m_down;
};
