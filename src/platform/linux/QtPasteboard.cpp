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
// its last request (a large text travels in several requests).
constexpr int firstRequestTimeoutMs = 500;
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
    m_transientSetAt = now();
    m_transientPending = m_clipboardAtom != 0;
}

void QtPasteboard::waitUntilTransientStringTaken()
{
    if (QThread::currentThread() == thread())
        return;
    while (m_transientPending) {
        const qint64 lastRequest = m_lastRequestAt;
        const qint64 elapsed = now() - (lastRequest ? lastRequest : m_transientSetAt.load());
        if (elapsed >= (lastRequest ? afterRequestMarginMs : firstRequestTimeoutMs))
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
    case XCB_SELECTION_REQUEST:
        if (reinterpret_cast<const xcb_selection_request_event_t*>(event)->selection == m_clipboardAtom)
            m_lastRequestAt = now();
        break;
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
