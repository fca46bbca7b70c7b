#include "platform/HeldKeys.h"

void HeldKeys::add(int code, bool press)
{
    if (code == m_beganBy && m_beginningKeyDown) {
        // Its repeats and its release: the press they belong to went to nobody.
        if (!press)
            m_beginningKeyDown = false;
        return;
    }
    if (press) {
        if (m_down.contains(code))
            return;
        m_down.insert(code);
    } else {
        m_down.remove(code);
    }
    m_typed.append(Key{code, press});
}

int HeldKeys::pressCount() const
{
    int count = 0;
    for (const Key& key : m_typed)
        count += key.press ? 1 : 0;
    return count;
}

QList<HeldKeys::Key> HeldKeys::replay(const QSet<int>& modifiers, const QSet<int>& locks) const
{
    QList<Key> keys;
    QList<int> stillDown;
    for (qsizetype i = 0; i < m_typed.size(); ++i) {
        const Key key = m_typed.at(i);
        if (locks.contains(key.code))
            continue;
        if (key.press) {
            bool releasedLater = false;
            for (qsizetype j = i + 1; j < m_typed.size() && !releasedLater; ++j)
                releasedLater = m_typed.at(j) == Key{key.code, false};
            if (!releasedLater) {
                if (modifiers.contains(key.code))
                    continue;
                // Typed by the same device as ours, the server counts it down still and takes a press of it
                // for a repeat.
                keys.append(Key{key.code, false});
                stillDown.append(key.code);
            }
        }
        keys.append(key);
    }
    for (const int code : stillDown)
        keys.append(Key{code, false});
    return keys;
}
