#pragma once

#include "platform/HeldKeys.h"
#include "platform/KeyboardHold.h"
#include "platform/linux/x11/XcbOwnership.h"

#include <QList>
#include <QSet>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

// The keyboard hold on an X connection and a thread of its own, so that it begins at the key's press and
// ends within its bounds whatever the GUI thread is doing. A taken key is grabbed on the root window in
// synchronous mode: at its press the server stops handing out keys until this thread has turned the grab
// into a grab of the whole keyboard, so not one key slips past it. The keys that come meanwhile are
// recorded; at the end the grab goes and they are typed with XTest, in the same batch of requests, so the
// server handles them before any key typed after. typeThrough() does the same for the paste's own keys.
class X11KeyboardHold : public KeyboardHold
{
public:
    X11KeyboardHold();
    // Ends a hold that is on: its keys are typed before the connection goes.
    ~X11KeyboardHold() override;

    X11KeyboardHold(const X11KeyboardHold&) = delete;
    X11KeyboardHold& operator=(const X11KeyboardHold&) = delete;

    bool isValid() const { return m_connection != nullptr; }

    // Takes the key (an X keycode) pressed without modifiers, whatever the lock keys, from every application
    // until leave(): its press begins a hold. False when another client holds it. Any thread.
    bool take(quint8 keycode);
    void leave(quint8 keycode);

    void release() override;

    // Whether a hold is on. Any thread.
    bool isHolding() const;
    // Whether the press of the key that the event monitors just reported was taken (it began a hold, or
    // would have): true once per press. Reads what the server has sent up to now first, so a press on its
    // way is counted. Any thread but the hold's.
    bool claimPress(quint8 keycode);

    struct FakeKey
    {
        quint8 keycode = 0;
        bool press = false;
    };
    // While a hold is on, types the keys for the application in front: the keyboard goes back to it for
    // as long as they take and is held again, all in one batch. False, typing nothing, when no hold is on.
    // Any thread but the hold's; returns once the server has handled them.
    bool typeThrough(const QList<FakeKey>& keys);

private:
    struct Hold
    {
        explicit Hold(quint8 key)
            : keys(key)
        { }
        HeldKeys keys;
        std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
        // When keys last went through it: the paste's.
        std::optional<std::chrono::steady_clock::time_point> typedThrough;
        bool released = false;
        // The keyboard is no longer ours: someone else grabbed it in between.
        bool lost = false;
    };

    void serve();
    void wake();
    void roundTrip();
    // With m_mutex held: the events that have reached us.
    void handleReceived();
    // With m_mutex held.
    // A key event that reached us: its core event type (press, release) and keycode.
    void handle(quint8 type, quint8 keycode);
    void begin(quint8 keycode);
    std::chrono::steady_clock::time_point pasteDeadline() const;
    bool over() const;
    std::optional<std::chrono::milliseconds> untilNextBound() const;
    void end();
    void grabTaken(quint8 keycode);
    void ungrabTaken(quint8 keycode);

    Xcb::Connection m_connection;
    quint32 m_root = 0;
    int m_wake = -1;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    QSet<quint8> m_taken;
    // The taken key whose last press nobody has claimed yet.
    std::optional<quint8> m_unclaimedPress;
    std::optional<Hold> m_hold;
    bool m_releaseAsked = false;
    bool m_stopping = false;
    // The thread answers taken keys' presses.
    bool m_serving = false;
};
