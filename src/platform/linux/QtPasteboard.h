#pragma once

#include "platform/Pasteboard.h"

#include <QObject>
#include <atomic>
#include <memory>

class X11SelectionOwner;

// The clipboard through QClipboard. Text written for pasting is held by an X11SelectionOwner instead, so
// it is handed over on a thread of its own whatever the GUI thread is doing (the pasting application may
// be waiting for it while the GUI thread waits on that application), and the thread that pastes can wait
// until the application has taken it. Such text is marked for clipboard managers as secret
// (x-kde-passwordManagerHint).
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

private:
    void releaseTransient();

    quint32 m_clipboardAtom = 0;
    quint32 m_passwordHintAtom = 0;
    // Made at the first transient text: a connection and a thread nobody needs before.
    std::unique_ptr<X11SelectionOwner> m_owner;
    // Whether the last transient text is held by m_owner (read by the waiting thread), or went to
    // QClipboard because the owner could not hold it; then nothing tells when it was taken.
    std::atomic<bool> m_heldByOwner{false};
    std::atomic<bool> m_heldByQt{false};
};
