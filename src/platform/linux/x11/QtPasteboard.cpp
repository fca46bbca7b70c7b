#include "platform/linux/x11/QtPasteboard.h"

#include "platform/Log.h"
#include "platform/linux/x11/X11SelectionOwner.h"
#include "platform/linux/x11/X11SelectionReader.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/XcbAtom.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <utility>
#include <xcb/xcb.h>

namespace {

// How long a paste target may take to ask for the text once it is set (a busy application under load
// asks what we hold and only later for the text), and how long it is left after its last request once
// it has the text (more formats may follow).
constexpr int textRequestTimeoutMs = 5000;
constexpr int afterRequestMarginMs = 50;
// A pasted text is replaced once nothing has been asked for this long (a busy browser's requests of one
// paste came more than 50 ms apart), and at the latest after the bound (an application that keeps asking).
constexpr auto restoreAfterQuiet = std::chrono::milliseconds(1000);
constexpr auto restoreBound = std::chrono::milliseconds(10000);
// How long the owner of the clipboard may stay silent while it hands over what it holds, and how long it
// may take for all of it (hundreds of megabytes on a busy machine); how long for its text; and how long a
// new owner may take for its text when we check whether it mirrors the text we pasted.
constexpr int contentsQuietMs = 3000;
constexpr int contentsTimeoutMs = 10000;
constexpr int textTimeoutMs = 3000;
constexpr int mirrorTextTimeoutMs = 1000;
// How long a clipboard manager may take at quit to take over what we hold: the quit stays well within 2 s.
constexpr int handOverTimeoutMs = 1000;

const QString passwordHint = QStringLiteral("x-kde-passwordManagerHint");
const QByteArray secret = QByteArrayLiteral("secret");

QClipboard* clipboard()
{
    return QGuiApplication::clipboard();
}

std::optional<QString> textOf(const PasteboardContents& contents)
{
    for (const PasteboardItem& item : contents) {
        if (item.type == QStringLiteral("UTF8_STRING") || item.type == QStringLiteral("text/plain;charset=utf-8"))
            return QString::fromUtf8(item.data);
    }
    for (const PasteboardItem& item : contents) {
        if (item.type == QStringLiteral("STRING"))
            return QString::fromLatin1(item.data);
    }
    return std::nullopt;
}

QList<X11SelectionOwner::Format> formatsOf(const PasteboardContents& contents)
{
    QList<X11SelectionOwner::Format> formats;
    xcb_connection_t* connection = X11WindowProperties::guiConnection();
    if (!connection)
        return formats;
    for (const PasteboardItem& item : contents) {
        const quint32 target = Xcb::atom(connection, item.type.toLatin1().constData());
        const quint32 type =
            item.dataType.isEmpty() ? target : Xcb::atom(connection, item.dataType.toLatin1().constData());
        if (target && type)
            formats.append({target, type, item.data});
    }
    return formats;
}

} // namespace

QtPasteboard::QtPasteboard(QObject* parent)
    : QObject(parent)
    , m_restoreTimer(this)
{
    m_restoreTimer.setSingleShot(true);
    connect(&m_restoreTimer, &QTimer::timeout, this, &QtPasteboard::restoreOnceQuiet);
    if (xcb_connection_t* connection = X11WindowProperties::guiConnection()) {
        m_clipboardAtom = Xcb::atom(connection, "CLIPBOARD");
        m_passwordHintAtom = Xcb::atom(connection, passwordHint.toLatin1().constData());
    }
}

// The threads end before the contents they may drop go.
QtPasteboard::~QtPasteboard()
{
    if (m_copyCheck.joinable())
        m_copyCheck.join();
    // Quitting: the clipboard we hold (the user's, put back after a paste) would go with us. A clipboard
    // manager keeps it; without one the clipboard is empty from here.
    if (m_owner && m_held == Held::byOwner)
        m_owner->handOver(m_clipboardAtom, handOverTimeoutMs);
    m_owner.reset();
}

X11SelectionOwner& QtPasteboard::owner()
{
    if (!m_owner) {
        m_owner = std::make_unique<X11SelectionOwner>();
        // From the moment another client has the clipboard, what the user put there is the clipboard: the
        // contents from before the paste are neither put back nor handed to the next paste to put back,
        // unless that client only copied the pasted text.
        m_owner->setLossHandler([this](quint32 selection) {
            if (selection != m_clipboardAtom)
                return;
            const std::lock_guard<std::mutex> lock(m_pendingMutex);
            if (m_pending)
                m_pendingOverCopy = std::exchange(m_pending, std::nullopt);
        });
    }
    return *m_owner;
}

void QtPasteboard::stopRestoring()
{
    m_restoreTimer.stop();
    ++m_restoreGeneration;
    const std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pending.reset();
    m_pendingOverCopy.reset();
}

void QtPasteboard::release()
{
    stopRestoring();
    if (m_held.exchange(Held::nothing) != Held::transientByQt && m_owner)
        m_owner->release(m_clipboardAtom);
}

std::optional<PasteboardContents> QtPasteboard::pendingContents() const
{
    const std::lock_guard<std::mutex> lock(m_pendingMutex);
    return m_pending;
}

void QtPasteboard::restoreAfterTransientString(const PasteboardContents& contents)
{
    if (m_held != Held::transientByOwner)
        return setContents(contents);
    {
        // Weighed against a loss under the lock that the loss takes to set them aside.
        const std::lock_guard<std::mutex> lock(m_pendingMutex);
        if (m_owner->sinceLastRequest(m_clipboardAtom))
            m_pending = contents;
        else
            m_pendingOverCopy = contents;
    }
    m_sinceRestoreAsked.start();
    m_restoreDeadline = QDeadlineTimer(restoreBound);
    restoreOnceQuiet();
}

void QtPasteboard::restoreOnceQuiet()
{
    const std::optional<std::chrono::milliseconds> since = m_owner->sinceLastRequest(m_clipboardAtom);
    if (!since)
        return restoreOverCopy();
    if (*since >= restoreAfterQuiet || m_restoreDeadline.hasExpired())
        return putBack();
    m_restoreTimer.start(restoreAfterQuiet - *since);
}

void QtPasteboard::putBack()
{
    std::optional<PasteboardContents> contents;
    {
        const std::lock_guard<std::mutex> lock(m_pendingMutex);
        contents = std::exchange(m_pending, std::nullopt);
    }
    if (!contents || contents->isEmpty())
        return release();
    // Taken back at the time of the paste's own ownership: a copy made since, even one we have not heard
    // of yet, is newer, and the server keeps it.
    m_held = owner().takeBack(m_clipboardAtom, formatsOf(*contents)) ? Held::byOwner : Held::nothing;
}

void QtPasteboard::restoreOverCopy()
{
    {
        const std::lock_guard<std::mutex> lock(m_pendingMutex);
        if (!m_pendingOverCopy || m_pendingOverCopy->isEmpty()) {
            m_pendingOverCopy.reset();
            m_held = Held::nothing;
            return;
        }
    }
    // The holder may be serving the paste in our place, and nothing tells us when it has.
    const auto waited = std::chrono::milliseconds(m_sinceRestoreAsked.elapsed());
    if (waited < restoreAfterQuiet)
        return m_restoreTimer.start(restoreAfterQuiet - waited);
    if (m_copyCheckRunning)
        return;
    if (m_copyCheck.joinable())
        m_copyCheck.join();
    m_copyCheckRunning = true;
    // Another application may be slow to answer: its text is read off the GUI thread.
    m_copyCheck = std::thread([this, generation = m_restoreGeneration, pasted = transientText()] {
        const quint32 holder = m_owner->ownerNow(m_clipboardAtom);
        const bool copy = holder && reader().read(m_clipboardAtom, mirrorTextTimeoutMs) == pasted;
        QMetaObject::invokeMethod(
            this,
            [this, generation, holder, copy] {
                m_copyCheckRunning = false;
                if (generation == m_restoreGeneration)
                    putBackInPlaceOf(copy ? holder : 0);
            },
            Qt::QueuedConnection);
    });
}

void QtPasteboard::putBackInPlaceOf(quint32 holder)
{
    std::optional<PasteboardContents> contents;
    {
        const std::lock_guard<std::mutex> lock(m_pendingMutex);
        contents = std::exchange(m_pendingOverCopy, std::nullopt);
    }
    // Otherwise another client's by now: what the user put there stays.
    m_held = holder && contents && owner().ownInPlaceOf(m_clipboardAtom, holder, formatsOf(*contents)) ? Held::byOwner
                                                                                                       : Held::nothing;
}

X11SelectionReader& QtPasteboard::reader()
{
    std::call_once(m_readerMade, [this] { m_reader = std::make_unique<X11SelectionReader>(); });
    return *m_reader;
}

QString QtPasteboard::transientText() const
{
    const std::lock_guard<std::mutex> lock(m_pendingMutex);
    return m_transientText;
}

PasteboardContents QtPasteboard::contents()
{
    if (QThread::currentThread() == thread())
        return {};
    // Asked of the server: the notice that another client took the clipboard may still be on its way.
    if (std::optional<PasteboardContents> pending = pendingContents(); pending && m_owner->ownsNow(m_clipboardAtom))
        return *pending;
    if (!m_clipboardAtom)
        return {};
    const X11SelectionReader::Formats formats =
        reader().readFormats(m_clipboardAtom, maxContentsBytes, contentsQuietMs, contentsTimeoutMs);
    PasteboardContents contents;
    for (const X11SelectionReader::Format& format : formats.kept)
        contents.append({QString::fromLatin1(format.target), QString::fromLatin1(format.type), format.data});
    if (!formats.left.isEmpty()) {
        Log::line(lcPlatform(),
                  QStringLiteral("🔴 Clipboard: not kept to put back after the paste (beyond %1 MB, or too slow): %2")
                      .arg(maxContentsBytes / (1024 * 1024))
                      .arg(QString::fromLatin1(formats.left.join(", "))));
    }
    // A clipboard manager's copy of the text we pasted: the clipboard is still what goes back in its place.
    const std::lock_guard<std::mutex> lock(m_pendingMutex);
    if (m_pendingOverCopy && textOf(contents) == m_transientText)
        return *m_pendingOverCopy;
    return contents;
}

void QtPasteboard::setContents(const PasteboardContents& contents)
{
    stopRestoring();
    if (contents.isEmpty()) {
        release();
        clipboard()->clear(QClipboard::Clipboard);
        return;
    }
    // Taken over from whoever holds it, with no moment without an owner.
    if (m_clipboardAtom && owner().own(m_clipboardAtom, formatsOf(contents))) {
        m_held = Held::byOwner;
        return;
    }
    release();
    if (const std::optional<QString> text = textOf(contents))
        clipboard()->setText(*text, QClipboard::Clipboard);
    else
        clipboard()->clear(QClipboard::Clipboard);
}

bool QtPasteboard::holdWithOwner(const QString& string, bool transient)
{
    if (!m_clipboardAtom || !m_passwordHintAtom)
        return false;
    QList<X11SelectionOwner::Marker> markers;
    if (transient)
        markers.append({m_passwordHintAtom, secret});
    if (!owner().own(m_clipboardAtom, string, markers))
        return false;
    m_held = transient ? Held::transientByOwner : Held::byOwner;
    return true;
}

void QtPasteboard::clearContents()
{
    release();
    clipboard()->clear(QClipboard::Clipboard);
}

void QtPasteboard::clearContentsForCopy()
{
    stopRestoring();
    const QList<X11SelectionOwner::Format> marker{{m_passwordHintAtom, m_passwordHintAtom, secret}};
    // Taken over from whoever holds it, with no moment without an owner.
    if (m_clipboardAtom && m_passwordHintAtom && owner().own(m_clipboardAtom, marker)) {
        m_held = Held::emptyByOwner;
        return;
    }
    clearContents();
}

std::optional<QString> QtPasteboard::string() const
{
    // While a pasted text waits to be replaced, the clipboard is what it will be again.
    if (std::optional<PasteboardContents> pending = pendingContents())
        return textOf(*pending);
    if (QThread::currentThread() == thread() || !m_clipboardAtom)
        return std::nullopt;
    return textReader().read(m_clipboardAtom, textTimeoutMs);
}

std::optional<QString> QtPasteboard::highlightedString() const
{
    if (QThread::currentThread() == thread())
        return std::nullopt;
    return textReader().read(XCB_ATOM_PRIMARY, textTimeoutMs);
}

X11SelectionReader& QtPasteboard::textReader() const
{
    std::call_once(m_textReaderMade, [this] { m_textReader = std::make_unique<X11SelectionReader>(); });
    return *m_textReader;
}

void QtPasteboard::setString(const QString& string)
{
    stopRestoring();
    if (holdWithOwner(string, false))
        return;
    release();
    clipboard()->setText(string, QClipboard::Clipboard);
}

void QtPasteboard::setTransientString(const QString& string)
{
    stopRestoring();
    {
        const std::lock_guard<std::mutex> lock(m_pendingMutex);
        m_transientText = string;
    }
    // Straight from the clipboard's holder to the text: a clipboard manager puts its last copy on a
    // clipboard left without an owner, and the paste would take that.
    if (holdWithOwner(string, true))
        return;
    release();
    auto* data = new QMimeData;
    data->setText(string);
    data->setData(passwordHint, secret);
    clipboard()->setMimeData(data, QClipboard::Clipboard);
    if (m_clipboardAtom)
        m_held = Held::transientByQt;
}

bool QtPasteboard::servesTransientString()
{
    if (QThread::currentThread() == thread())
        return false;
    const Held held = m_held;
    // Qt tells nothing of its holding.
    if (held == Held::transientByQt)
        return true;
    if (held != Held::transientByOwner)
        return false;
    if (m_owner->ownsNow(m_clipboardAtom))
        return true;
    const std::optional<QString> text = reader().read(m_clipboardAtom, mirrorTextTimeoutMs);
    return text && *text == transientText();
}

void QtPasteboard::waitUntilTransientStringTaken()
{
    if (QThread::currentThread() == thread())
        return;
    const Held held = m_held;
    if (held == Held::transientByOwner) {
        // The text was pasted into the active window: its application's taking it is what counts, or our
        // own reader's taking it for that application.
        const X11WindowProperties* windows = X11WindowProperties::ofGuiConnection();
        const quint32 target = windows ? windows->activeWindow() : 0;
        const auto byTarget = [this, target](quint32 requestor) {
            return !target || m_owner->sameClient(requestor, target) || X11SelectionReader::isReaderWindow(requestor);
        };
        m_owner->waitUntilTaken(m_clipboardAtom, textRequestTimeoutMs, afterRequestMarginMs, byTarget);
    } else if (held == Held::transientByQt) {
        // Given the whole time, as nothing tells when it was taken.
        std::unique_lock lock(m_abandonMutex);
        m_abandonChanged.wait_for(
            lock, std::chrono::milliseconds(textRequestTimeoutMs), [this] { return m_abandoned; });
    }
}

bool QtPasteboard::abandonTransientString()
{
    {
        const std::lock_guard lock(m_abandonMutex);
        m_abandoned = true;
    }
    m_abandonChanged.notify_all();
    const Held held = m_held;
    if (held == Held::transientByQt) {
        clearContents();
        return true;
    }
    if (held != Held::transientByOwner)
        return false;
    // Asked for by anyone at all: the paste has begun, and the wait is only for the formats that follow.
    const bool taken = m_owner->waitUntilTaken(m_clipboardAtom, 0);
    // The paste is over and the user's contents wait only for its quiet time: back at once, under the
    // same rule, so that what the user had is what a clipboard manager is handed at quit.
    if (pendingContents()) {
        m_restoreTimer.stop();
        ++m_restoreGeneration;
        putBack();
    } else {
        release();
    }
    return !taken;
}

void QtPasteboard::abandonReads()
{
    X11SelectionReader::abandonReads();
}
