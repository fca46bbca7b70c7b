#include "QtPasteboard.h"

#include "XcbAtom.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <QTimer>
#include <xcb/xcb.h>

namespace {

// How long a paste target may take to ask for the text once we clear, and how long to leave it after
// its last request (a large text travels in several requests).
constexpr int firstRequestTimeoutMs = 500;
constexpr int afterRequestMarginMs = 50;

QClipboard* clipboard()
{
    return QGuiApplication::clipboard();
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
    waitUntilPulled();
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
    m_transientPending = m_clipboardAtom != 0;
    m_sinceSet.start();
    m_sinceRequest.invalidate();
}

void QtPasteboard::waitUntilPulled()
{
    if (!m_transientPending || QThread::currentThread() != thread())
        return;
    m_transientPending = false;
    // Only while the text is still ours: another owner has nothing to ask us for.
    if (!clipboard()->ownsClipboard())
        return;
    const auto done = [this] {
        if (m_sinceRequest.isValid())
            return m_sinceRequest.elapsed() >= afterRequestMarginMs;
        return m_sinceSet.elapsed() >= firstRequestTimeoutMs;
    };
    if (done())
        return;
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool QtPasteboard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
    if (request->selection == m_clipboardAtom)
        m_sinceRequest.start();
    return false;
}
