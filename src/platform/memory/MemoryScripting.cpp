#include "MemoryScripting.h"

#include "MemoryAccessibility.h"
#include "MemoryPasteboard.h"
#include "platform/OnGuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRegularExpression>
#include <QThread>

MemoryScripting::MemoryScripting(MemoryAccessibility* accessibility, MemoryPasteboard* pasteboard)
    : m_accessibility(accessibility)
    , m_pasteboard(pasteboard)
{ }

void MemoryScripting::setCreatable(bool creatable)
{
    const QMutexLocker lock(&m_mutex);
    m_creatable = creatable;
}

void MemoryScripting::setErrorDescription(const std::optional<QString>& description)
{
    const QMutexLocker lock(&m_mutex);
    m_errorDescription = description;
}

void MemoryScripting::setStringValue(const std::optional<QString>& value)
{
    const QMutexLocker lock(&m_mutex);
    m_stringValue = value;
}

void MemoryScripting::setTypesKeystrokes(bool types)
{
    const QMutexLocker lock(&m_mutex);
    m_typesKeystrokes = types;
}

void MemoryScripting::holdRuns()
{
    m_runHold.hold();
}

void MemoryScripting::releaseRuns()
{
    m_runHold.release();
}

int MemoryScripting::heldRuns() const
{
    return m_runHold.waiting();
}

QList<QString> MemoryScripting::scripts() const
{
    const QMutexLocker lock(&m_mutex);
    return m_scripts;
}

QList<QThread*> MemoryScripting::runThreads() const
{
    const QMutexLocker lock(&m_mutex);
    return m_runThreads;
}

void MemoryScripting::abandonRuns()
{
    m_runHold.abandon();
}

QString MemoryScripting::abandonedDescription()
{
    return QStringLiteral("abandoned");
}

ScriptResult MemoryScripting::run(const QString& source)
{
    ScriptResult result;
    bool types = false;
    {
        const QMutexLocker lock(&m_mutex);
        m_scripts.append(source);
        m_runThreads.append(QThread::currentThread());
    }
    if (!m_runHold.pass()) {
        result.errorDescription = abandonedDescription();
        return result;
    }
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_creatable) {
            result.created = false;
            return result;
        }
        if (m_errorDescription) {
            result.errorDescription = m_errorDescription;
            return result;
        }
        result.stringValue = m_stringValue;
        types = m_typesKeystrokes;
    }
    if (types)
        typeKeystrokes(source);
    return result;
}

void MemoryScripting::typeKeystrokes(const QString& source)
{
    static const QRegularExpression keystroke(QStringLiteral(R"re(keystroke "(.)" using \{?command down\}?)re"));
    QStringList keys;
    for (auto it = keystroke.globalMatch(source); it.hasNext();)
        keys.append(it.next().captured(1));
    if (keys.isEmpty() || !m_accessibility || !m_pasteboard)
        return;

    auto type = [this, keys] {
        const AXUIElement focused = m_accessibility->focusedElement();
        for (const QString& key : keys) {
            if (key == QLatin1String("c")) {
                if (const auto text = m_accessibility->copyText(focused))
                    m_pasteboard->setString(*text);
            } else if (key == QLatin1String("v")) {
                if (const auto text = m_pasteboard->string())
                    m_accessibility->pasteText(focused, *text);
            }
        }
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || onGuiThread())
        type();
    else
        QMetaObject::invokeMethod(app, type, Qt::BlockingQueuedConnection);
}
