#pragma once

#include "platform/Pasteboard.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QObject>

// The clipboard through QClipboard. Text written for pasting is marked for clipboard managers as
// secret (x-kde-passwordManagerHint), and clearing it waits, with the event loop running, until the
// application pasting it has pulled it from us (X11 clipboards are served by their owner on request).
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

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void waitUntilPulled();

    quint32 m_clipboardAtom = 0;
    bool m_transientPending = false;
    QElapsedTimer m_sinceSet;
    QElapsedTimer m_sinceRequest;
};
