#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <random>

// Keys pressed and released on the test desktop as a person types them: each key held 60–120 ms, 80–200 ms
// between keys (at random in those ranges), Shift pressed for the characters that need it, modifiers let go
// before or after the key. Goes through XTest on a connection of its own; the calling thread's event loop
// turns meanwhile (the test's fixture server answers then).
class PersonKeyboard
{
public:
    PersonKeyboard();
    ~PersonKeyboard();
    PersonKeyboard(const PersonKeyboard&) = delete;
    PersonKeyboard& operator=(const PersonKeyboard&) = delete;

    bool isValid() const { return m_display != nullptr; }

    // Types printable ASCII in the current layout; false when a character has no key there.
    [[nodiscard]] bool type(const QString& text);
    // One key by its keysym name ("Tab", "Escape", "Caps_Lock"), pressed and let go.
    [[nodiscard]] bool press(const char* keysymName);
    // The modifiers (keysym names) go down in order, then the key; with modifiersUpFirst they come up before
    // the key, as xdotool and fast hands let them go, otherwise after it.
    [[nodiscard]] bool shortcut(const QStringList& modifiers, const char* keysymName, bool modifiersUpFirst);

    // The event loop turns for that long: the gap a person leaves.
    static void wait(int ms);
    // Since the last key came up.
    qint64 msSinceLastKeyUp() const { return m_sinceKeyUp.elapsed(); }

private:
    void key(unsigned keyCode, bool down);
    void hold();
    void gap();
    // The key and whether Shift is needed for the keysym; key 0 when the layout has none.
    std::pair<unsigned, bool> keyFor(unsigned long keysym) const;

    struct _XDisplay* m_display = nullptr;
    std::mt19937 m_random{std::random_device{}()};
    QElapsedTimer m_sinceKeyUp;
};
