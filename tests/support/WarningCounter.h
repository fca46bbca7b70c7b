#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

// Collects the warnings logged while it lives (from any thread) so a test can count them.
class WarningCounter
{
public:
    WarningCounter()
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&WarningCounter::handle);
    }
    ~WarningCounter()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    WarningCounter(const WarningCounter&) = delete;
    WarningCounter& operator=(const WarningCounter&) = delete;

    QStringList warnings() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_warnings;
    }

private:
    static WarningCounter*& instance()
    {
        static WarningCounter* current = nullptr;
        return current;
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        WarningCounter* self = instance();
        if (self && type == QtWarningMsg) {
            const QMutexLocker lock(&self->m_mutex);
            self->m_warnings.append(message);
            return;
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    mutable QMutex m_mutex;
    QStringList m_warnings;
    QtMessageHandler m_previous = nullptr;
};
