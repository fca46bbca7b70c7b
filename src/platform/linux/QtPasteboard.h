#pragma once

#include "platform/Pasteboard.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <atomic>

// The clipboard through QClipboard. Text written for pasting is marked for clipboard managers as
// secret (x-kde-passwordManagerHint); the thread that pastes it can wait until the application pasting
// it has taken it from us (X11 clipboards are served by their owner on request), while the GUI thread
// serves the requests.
class QtPasteboard : public QObject, public Pasteboard, public QAbstractNativeEventFilter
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

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    quint32 m_clipboardAtom = 0;
    // Requests that ask what we hold or how, not for the text itself.
    QList<quint32> m_metaTargets;
    // Milliseconds on the monotonic clock; the waiting thread reads what the GUI thread writes.
    std::atomic<bool> m_transientPending{false};
    std::atomic<qint64> m_transientSetAt{0};
    std::atomic<qint64> m_lastRequestAt{0}; // 0: no request since the text was set
    std::atomic<bool> m_textRequested{false};
};
