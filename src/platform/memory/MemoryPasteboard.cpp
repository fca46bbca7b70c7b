#include "MemoryPasteboard.h"

#include "platform/OnGuiThread.h"

#include <QCoreApplication>

void MemoryPasteboard::setUserContent(const std::optional<QString>& text)
{
    const QMutexLocker lock(&m_mutex);
    m_text = text;
    m_otherContent = !text.has_value();
    m_transient = false;
    m_history.clear();
    record();
}

bool MemoryPasteboard::holdsOtherContent() const
{
    const QMutexLocker lock(&m_mutex);
    return m_otherContent;
}

void MemoryPasteboard::setUserHighlight(const std::optional<QString>& text)
{
    const QMutexLocker lock(&m_mutex);
    m_highlight = text;
}

bool MemoryPasteboard::lastWriteWasTransient() const
{
    const QMutexLocker lock(&m_mutex);
    return m_transient;
}

int MemoryPasteboard::offGuiThreadCalls() const
{
    const QMutexLocker lock(&m_mutex);
    return m_offGuiThreadCalls;
}

QList<std::optional<QString>> MemoryPasteboard::history() const
{
    const QMutexLocker lock(&m_mutex);
    return m_history;
}

void MemoryPasteboard::clearContents()
{
    const QMutexLocker lock(&m_mutex);
    noteCall();
    m_text.reset();
    m_otherContent = false;
    m_transient = false;
    record();
}

void MemoryPasteboard::clearContentsForCopy()
{
    clearContents();
}

std::optional<QString> MemoryPasteboard::string() const
{
    const QMutexLocker lock(&m_mutex);
    return m_text;
}

std::optional<QString> MemoryPasteboard::highlightedString() const
{
    const QMutexLocker lock(&m_mutex);
    return m_highlight;
}

void MemoryPasteboard::setString(const QString& string)
{
    const QMutexLocker lock(&m_mutex);
    noteCall();
    m_text = string;
    m_otherContent = false;
    m_transient = false;
    record();
}

void MemoryPasteboard::setTakenOverBy(const std::optional<QString>& text)
{
    const QMutexLocker lock(&m_mutex);
    m_takenOverBy = text;
}

void MemoryPasteboard::setTransientString(const QString& string)
{
    const QMutexLocker lock(&m_mutex);
    noteCall();
    m_text = string;
    m_otherContent = false;
    m_transient = true;
    record();
    if (m_takenOverBy) {
        m_text = m_takenOverBy;
        m_transient = false;
        record();
    }
}

bool MemoryPasteboard::servesTransientString()
{
    const QMutexLocker lock(&m_mutex);
    return m_transient;
}

void MemoryPasteboard::restoreAfterTransientString(const PasteboardContents& contents)
{
    if (servesTransientString())
        setContents(contents);
}

PasteboardItem MemoryPasteboard::textItem(const QString& text)
{
    return {QStringLiteral("text/plain;charset=utf-8"), {}, text.toUtf8()};
}

PasteboardItem MemoryPasteboard::otherItem()
{
    return {QStringLiteral("image/png"), {}, QByteArrayLiteral("\x89PNG")};
}

PasteboardContents MemoryPasteboard::contents()
{
    const QMutexLocker lock(&m_mutex);
    if (m_text)
        return {textItem(*m_text)};
    if (m_otherContent)
        return {otherItem()};
    return {};
}

void MemoryPasteboard::setContents(const PasteboardContents& contents)
{
    const QMutexLocker lock(&m_mutex);
    noteCall();
    m_text.reset();
    m_otherContent = false;
    m_transient = false;
    for (const PasteboardItem& item : contents) {
        if (item.type == textItem({}).type)
            m_text = QString::fromUtf8(item.data);
        else
            m_otherContent = true;
    }
    record();
}

void MemoryPasteboard::noteCall() const
{
    if (QCoreApplication::instance() && !onGuiThread())
        ++m_offGuiThreadCalls;
}

void MemoryPasteboard::record()
{
    m_history.append(m_text);
}
