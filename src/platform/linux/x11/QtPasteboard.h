#pragma once

#include "platform/Pasteboard.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class X11SelectionOwner;
class X11SelectionReader;

// The clipboard: read through X11SelectionReaders, written through an X11SelectionOwner. The owner hands the
// text over on a thread of its own whatever the GUI thread is doing (the pasting application may be waiting
// for it while the GUI thread waits on that application), tells the thread that pastes when the
// application has taken it, and takes the selection at the server's current time: Qt's own writes carry
// the time of the last event Qt saw, which the server refuses once a newer ownership has been set. After a
// paste the contents from before go back at the time of the paste's own ownership, which the server
// refuses once another client has taken the clipboard since: a copy the user makes meanwhile stays. A
// client that took it only to serve the pasted text itself (a clipboard manager mirroring every change) made
// no copy: the contents go back in its place. The clipboard passes from one owner to the next with no moment
// without one, in which a clipboard manager would put its last copy there.
// Text written for pasting is marked for clipboard managers as secret (x-kde-passwordManagerHint). Text and
// contents are read off the GUI thread on X connections of their own, with a bound (never through QClipboard,
// which would wait on a stopped owner on the GUI thread), and contents are put back through the owner.
class QtPasteboard : public QObject, public Pasteboard
{
    Q_OBJECT
public:
    explicit QtPasteboard(QObject* parent = nullptr);
    ~QtPasteboard() override;

    void clearContents() override;
    void clearContentsForCopy() override;
    std::optional<QString> string() const override;
    std::optional<QString> highlightedString() const override;
    void setString(const QString& string) override;
    void setTransientString(const QString& string) override;
    bool servesTransientString() override;
    void waitUntilTransientStringTaken() override;
    PasteboardContents contents() override;
    void setContents(const PasteboardContents& contents) override;
    void restoreAfterTransientString(const PasteboardContents& contents) override;
    bool abandonTransientString() override;
    void abandonReads() override;

private:
    enum class Held
    {
        nothing,
        // By the owner, with only the marker for clipboard managers: nothing of anyone's.
        emptyByOwner,
        byOwner,
        transientByOwner,
        // Held by Qt, the owner having no connection of its own: nothing tells when it was taken.
        transientByQt,
    };

    // Made at the first write.
    X11SelectionOwner& owner();
    void release();
    // Drops the contents waiting to be put back.
    void stopRestoring();
    void restoreOnceQuiet();
    void putBack();
    // The clipboard taken from us meanwhile: the contents go back in place of a holder that serves the
    // pasted text, once the paste has had its quiet time.
    void restoreOverCopy();
    void putBackInPlaceOf(quint32 holder);
    X11SelectionReader& reader();
    // Made at the first text read, on the thread that reads.
    X11SelectionReader& textReader() const;
    QString transientText() const;
    bool holdWithOwner(const QString& string, bool transient);
    std::optional<PasteboardContents> pendingContents() const;

    quint32 m_clipboardAtom = 0;
    quint32 m_passwordHintAtom = 0;
    // A connection and a thread nobody needs before the first write.
    std::unique_ptr<X11SelectionOwner> m_owner;
    // What the last write left; read by the thread that waits.
    std::atomic<Held> m_held{Held::nothing};
    // Made at the first read, on the thread that reads. Text has a reader of its own: a text read waiting on
    // a stopped owner does not hold up the contents a paste puts back, nor the other way round.
    std::unique_ptr<X11SelectionReader> m_reader;
    std::once_flag m_readerMade;
    mutable std::unique_ptr<X11SelectionReader> m_textReader;
    mutable std::once_flag m_textReaderMade;
    // Runs while a pasted text waits to be replaced by the contents from before.
    QTimer m_restoreTimer;
    QDeadlineTimer m_restoreDeadline;
    mutable std::mutex m_pendingMutex;
    std::optional<PasteboardContents> m_pending;
    // The contents waiting to be put back once the clipboard was taken from the pasted text, and that text.
    std::optional<PasteboardContents> m_pendingOverCopy;
    QString m_transientText;
    QElapsedTimer m_sinceRestoreAsked;
    // Reads the holder's text off the GUI thread; each restore has its own generation.
    std::thread m_copyCheck;
    bool m_copyCheckRunning = false;
    quint64 m_restoreGeneration = 0;
    // Ends the wait for a text held by Qt, of which nothing tells when it was taken.
    std::mutex m_abandonMutex;
    std::condition_variable m_abandonChanged;
    bool m_abandoned = false;
};
