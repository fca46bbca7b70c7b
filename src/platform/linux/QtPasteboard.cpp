#include "QtPasteboard.h"

#include "XcbAtom.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <xcb/xcb.h>

namespace {

// How long a paste target may take to ask for the text once it is set, and how long to leave it after
// its last request once it has asked for the text (more formats may follow). Applications ask what we
// hold first and the text after; a busy one can take a while between the two.
constexpr int textRequestTimeoutMs = 2000;
constexpr int afterRequestMarginMs = 50;

constexpr int pollMs = 5;

QClipboard* clipboard()
{
    return QGuiApplication::clipboard();
}

qint64 now()
{
    return QDeadlineTimer::current().deadline();
}

} // namespace

QtPasteboard::QtPasteboard(QObject* parent)
    : QObject(parent)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
        m_clipboardAtom = Xcb::atom(connection, "CLIPBOARD");
        for (const char* name : {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS"})
            m_metaTargets.append(Xcb::atom(connection, name));
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

QtPasteboard::~QtPasteboard()
{
    if (m_clipboardAtom && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void QtPasteboard::clearContents()
{
    m_transientPending = false;
    clipboard()->clear(QClipboard::Clipboard);
}

std::optional<QString> QtPasteboard::string() const
{
    const QMimeData* data = clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void QtPasteboard::setString(const QString& string)
{
    m_transientPending = false;
    clipboard()->setText(string, QClipboard::Clipboard);
}

void QtPasteboard::setTransientString(const QString& string)
{
    auto* data = new QMimeData;
    data->setText(string);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    clipboard()->setMimeData(data, QClipboard::Clipboard);
    m_lastRequestAt = 0;
    m_textRequested = false;
    m_transientSetAt = now();
    m_transientPending = m_clipboardAtom != 0;
}

void QtPasteboard::waitUntilTransientStringTaken()
{
    if (QThread::currentThread() == thread())
        return;
    while (m_transientPending) {
        const bool textRequested = m_textRequested;
        const qint64 elapsed = now() - (textRequested ? m_lastRequestAt.load() : m_transientSetAt.load());
        if (elapsed >= (textRequested ? afterRequestMarginMs : textRequestTimeoutMs))
            break;
        QThread::msleep(pollMs);
    }
    m_transientPending = false;
}

bool QtPasteboard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_SELECTION_REQUEST: {
        const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
        if (request->selection != m_clipboardAtom)
            break;
        m_lastRequestAt = now();
        if (!m_metaTargets.contains(request->target))
            m_textRequested = true;
        break;
    }
    case XCB_SELECTION_CLEAR:
        // Another owner took the clipboard: nobody will ask us for the text any more.
        if (reinterpret_cast<const xcb_selection_clear_event_t*>(event)->selection == m_clipboardAtom)
            m_transientPending = false;
        break;
    default:
        break;
    }
    return false;
}
