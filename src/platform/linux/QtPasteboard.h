#pragma once

#include "platform/Pasteboard.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class X11SelectionOwner;

// The clipboard: read through QClipboard, written through an X11SelectionOwner. The owner hands the text
// over on a thread of its own whatever the GUI thread is doing (the pasting application may be waiting
// for it while the GUI thread waits on that application), tells the thread that pastes when the
// application has taken it, and takes the selection at the server's current time: Qt's own writes carry
// the time of the last event Qt saw, which the server refuses once a newer ownership has been set.
// Text written for pasting is marked for clipboard managers as secret (x-kde-passwordManagerHint).
class QtPasteboard : public QObject, public Pasteboard
{
    Q_OBJECT
public:
    explicit QtPasteboard(QObject* parent = nullptr);
    ~QtPasteboard() override;

    void clearContents() override;
    std::optional<QString> string() const override;
    void setString(const QString& string) override;
    void setTransientString(const QString& string) override;
    void waitUntilTransientStringTaken() override;
    void clearTransientString() override;
    bool abandonTransientString() override;

private:
    enum class Held
    {
        nothing,
        byOwner,
        transientByOwner,
        // Too large for the owner: nothing tells when it was taken.
        transientByQt,
    };

    void release();
    void clearOnceQuiet();
    bool holdWithOwner(const QString& string, bool transient);

    quint32 m_clipboardAtom = 0;
    quint32 m_passwordHintAtom = 0;
    // Made at the first write: a connection and a thread nobody needs before.
    std::unique_ptr<X11SelectionOwner> m_owner;
    // What the last write left; read by the thread that waits.
    std::atomic<Held> m_held{Held::nothing};
    // Runs while a pasted text waits to be cleared.
    QTimer m_clearTimer;
    QDeadlineTimer m_clearDeadline;
    // Ends the wait for a text held by Qt, of which nothing tells when it was taken.
    std::mutex m_abandonMutex;
    std::condition_variable m_abandonChanged;
    bool m_abandoned = false;
};
