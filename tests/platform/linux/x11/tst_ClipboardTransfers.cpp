// The clipboard against programs that are slow, stalled or written to misbehave, on the headless desktop:
// every read ends by its deadline and its budget with nothing of another answer in it, every format that
// fits is kept, our owner serves on whatever other clients ask, gives up on a requestor that stopped, and
// at quit leaves what it holds, or the user's copy still waiting to go back after a paste, with a clipboard
// manager.
#include "platform/Pasteboard.h"
#include "platform/linux/x11/QtPasteboard.h"
#include "platform/linux/x11/X11SelectionOwner.h"
#include "platform/linux/x11/X11SelectionReader.h"
#include "platform/linux/x11/XcbAtom.h"
#include "support/ClipboardManager.h"
#include "support/ClipboardOwner.h"
#include "support/Deadline.h"
#include "support/IncrementalClipboardOwner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>
#include <xcb/xcb.h>

namespace {

constexpr int timeout = Deadline::desktopStepMs;
// How long an owner may stay silent while it hands the clipboard over, and take for all of it.
constexpr int quietMs = 2000;
constexpr int readTimeoutMs = 3000;
constexpr qsizetype megabyte = 1024 * 1024;

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

xcb_connection_t* qtConnection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

quint32 atom(const char* name)
{
    return Xcb::atom(qtConnection(), name);
}

// A figure of this process's memory from /proc, in bytes.
qint64 memory(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Starts the high-water mark of this process's memory afresh from what it holds now.
bool resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

QByteArray formatData(const X11SelectionReader::Formats& formats, const QByteArray& target)
{
    for (const X11SelectionReader::Format& format : formats.kept) {
        if (format.target == target)
            return format.data;
    }
    return "<not kept>";
}

// Another client on a connection of its own asking for selections by hand, as a hung or hostile
// program may.
class Requestor
{
public:
    Requestor()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection,
                          0,
                          m_window,
                          screen->root,
                          0,
                          0,
                          1,
                          1,
                          0,
                          XCB_WINDOW_CLASS_INPUT_ONLY,
                          0,
                          XCB_CW_EVENT_MASK,
                          &mask);
        xcb_flush(m_connection);
    }
    ~Requestor() { xcb_disconnect(m_connection); }
    Requestor(const Requestor&) = delete;
    Requestor& operator=(const Requestor&) = delete;

    xcb_connection_t* connection() const { return m_connection; }
    quint32 window() const { return m_window; }

    // Watches another client's window for property changes (for this connection only).
    void watch(quint32 window)
    {
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        sync();
    }
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    // The type and length of a property; type 0 when there is none.
    std::pair<quint32, int> property(quint32 window, quint32 property, bool remove)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, remove, window, property, XCB_ATOM_ANY, 0, 0x1fffffff),
            nullptr);
        const std::pair<quint32, int> found =
            reply ? std::pair<quint32, int>(reply->type, xcb_get_property_value_length(reply)) : std::pair(0u, 0);
        std::free(reply);
        return found;
    }

    // The next event of the type within the test's time.
    xcb_generic_event_t* next(int responseType)
    {
        QDeadlineTimer deadline(timeout);
        while (!deadline.hasExpired()) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                if ((event->response_type & 0x7f) == responseType)
                    return event;
                std::free(event);
                continue;
            }
            QThread::msleep(1);
        }
        return nullptr;
    }

private:
    xcb_connection_t* m_connection;
    quint32 m_window = 0;
};

} // namespace

class TestClipboardTransfers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void anAnswerCutOffNeverMixesWithALaterOne();
    void aFloodingOwnerIsStoppedByTheDeadlineAndTheBudget();
    void aRequestNamingOurOwnWindowLeavesTheOwnerWorking();
    void theFormatsTogetherStayWithinTheBudget();
    void everyFormatThatFitsIsKept_data();
    void everyFormatThatFitsIsKept();
    void aStalledRequestorIsDroppedWithNothingElseHappening();
    void atQuitAClipboardManagerTakesWhatWeHold_data();
    void atQuitAClipboardManagerTakesWhatWeHold();
    void aQuitRightAfterAPasteLeavesTheUserCopyWithTheManager_data();
    void aQuitRightAfterAPasteLeavesTheUserCopyWithTheManager();

private:
    X11SelectionReader m_reader;
    quint32 m_clipboard = 0;
};

void TestClipboardTransfers::initTestCase()
{
    QVERIFY(m_reader.isValid());
    m_clipboard = atom("CLIPBOARD");
    QVERIFY(m_clipboard);
}

void TestClipboardTransfers::anAnswerCutOffNeverMixesWithALaterOne()
{
    // A copies a text and an image, and stops halfway through handing the image over.
    const QByteArray imageOfA = noise(12 * megabyte, 1);
    IncrementalClipboardOwner a({{"UTF8_STRING", "text of A"}, {"image/png", imageOfA}}, 256 * 1024);
    a.stallMidway("image/png");
    QVERIFY(a.own());
    X11SelectionReader::Formats first =
        m_reader.readFormats(m_clipboard, Pasteboard::maxContentsBytes, quietMs, timeout);
    QCOMPARE(formatData(first, "UTF8_STRING"), QByteArray("text of A"));
    QCOMPARE(formatData(first, "image/png"), QByteArray("<not kept>"));
    QCOMPARE(first.left, QList<QByteArray>{"image/png"});

    // B copies another; A wakes up and goes on with the transfer it had begun.
    const QByteArray imageOfB = noise(12 * megabyte, 2);
    IncrementalClipboardOwner b({{"UTF8_STRING", "text of B"}, {"image/png", imageOfB}}, 256 * 1024);
    QVERIFY(b.own());
    a.resume();
    const X11SelectionReader::Formats second =
        m_reader.readFormats(m_clipboard, Pasteboard::maxContentsBytes, timeout, timeout);
    QCOMPARE(formatData(second, "UTF8_STRING"), QByteArray("text of B"));
    const QByteArray image = formatData(second, "image/png");
    QCOMPARE(image.size(), imageOfB.size());
    QVERIFY(image == imageOfB);
}

void TestClipboardTransfers::aFloodingOwnerIsStoppedByTheDeadlineAndTheBudget()
{
    // Announces 100 bytes, then sends 8 MB parts without end.
    IncrementalClipboardOwner flood({{"image/png", noise(8 * megabyte, 3), 100}}, 8 * megabyte);
    flood.floodEndlessly();
    QVERIFY(flood.own());
    const qint64 before = memory("VmRSS");
    QVERIFY(resetPeakMemory());
    QElapsedTimer elapsed;
    elapsed.start();
    const X11SelectionReader::Formats formats =
        m_reader.readFormats(m_clipboard, Pasteboard::maxContentsBytes, quietMs, readTimeoutMs);
    // Ended by its deadline: only the round trip under way when it passed (a part of megabytes, behind the
    // owner's own in the server, seconds on a loaded machine) ends after it.
    QVERIFY2(elapsed.elapsed() < readTimeoutMs + 3000, qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY(formats.kept.isEmpty());
    QCOMPARE(formats.left, QList<QByteArray>{"image/png"});
    const qint64 grown = memory("VmHWM") - before;
    QVERIFY2(grown < Pasteboard::maxContentsBytes + 100 * megabyte, qPrintable(QString::number(grown / megabyte)));
}

void TestClipboardTransfers::aRequestNamingOurOwnWindowLeavesTheOwnerWorking()
{
    X11SelectionOwner owner;
    QVERIFY(owner.isValid());
    const quint32 png = atom("image/png");
    // Large enough to go in parts.
    const QByteArray image = noise(megabyte, 4);
    QVERIFY(owner.own(m_clipboard, QList<X11SelectionOwner::Format>{{png, png, image}}));
    const quint32 ownerWindow = Barrier::clipboardOwner();
    QVERIFY(ownerWindow);

    // Another client asks on behalf of our owner's own window, and takes what comes there, if anything.
    Requestor hostile;
    const quint32 property = Xcb::atom(hostile.connection(), "_HOSTILE");
    hostile.watch(ownerWindow);
    xcb_convert_selection(hostile.connection(), ownerWindow, m_clipboard, png, property, XCB_CURRENT_TIME);
    hostile.sync();
    // Served in order: once this read has its answer, so has the request before it.
    QCOMPARE(formatData(m_reader.readFormats(m_clipboard, Pasteboard::maxContentsBytes, timeout, timeout), "image/png"),
             image);
    if (hostile.property(ownerWindow, property, false).first != 0) {
        xcb_delete_property(hostile.connection(), ownerWindow, property);
        xcb_flush(hostile.connection());
        for (bool ended = false; !ended;) {
            auto* event = reinterpret_cast<xcb_property_notify_event_t*>(hostile.next(XCB_PROPERTY_NOTIFY));
            QVERIFY(event);
            const bool part = event->atom == property && event->state == XCB_PROPERTY_NEW_VALUE;
            std::free(event);
            // The empty part ends it; a part already taken with the one before is no part.
            if (part) {
                const auto [type, length] = hostile.property(ownerWindow, property, true);
                ended = type != 0 && length == 0;
            }
        }
    }

    // The next insertion holds the clipboard at once and puts the image back.
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(owner.own(m_clipboard, QStringLiteral("pasted")));
    const quint32 utf8 = atom("UTF8_STRING");
    QVERIFY(owner.takeBack(m_clipboard, {{png, png, image}, {utf8, utf8, "kept"}}));
    // Taking the clipboard waits on no more than two round trips of our own.
    QVERIFY2(elapsed.elapsed() < 1000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(formatData(m_reader.readFormats(m_clipboard, Pasteboard::maxContentsBytes, timeout, timeout), "image/png"),
             image);
}

void TestClipboardTransfers::theFormatsTogetherStayWithinTheBudget()
{
    // Each fits alone, not both: the first in the owner's order is kept, the text formats before either.
    const QByteArray first = noise(12 * megabyte, 8);
    const QByteArray second = noise(12 * megabyte, 9);
    IncrementalClipboardOwner owner({{"application/x-tav-first", first},
                                     {"UTF8_STRING", "KEEP"},
                                     {"application/x-tav-second", second},
                                     {"text/html", "<b>KEEP</b>"}},
                                    megabyte);
    QVERIFY(owner.own());
    const X11SelectionReader::Formats formats = m_reader.readFormats(m_clipboard, 20 * megabyte, timeout, timeout);
    QList<QByteArray> kept;
    for (const X11SelectionReader::Format& format : formats.kept)
        kept.append(format.target);
    QCOMPARE(kept, (QList<QByteArray>{"UTF8_STRING", "text/html", "application/x-tav-first"}));
    QVERIFY(formatData(formats, "application/x-tav-first") == first);
    QCOMPARE(formats.left, QList<QByteArray>{"application/x-tav-second"});
}

void TestClipboardTransfers::everyFormatThatFitsIsKept_data()
{
    QTest::addColumn<QList<IncrementalClipboardOwner::Format>>("offered");
    QTest::addColumn<QList<QByteArray>>("kept");
    QTest::addColumn<QList<QByteArray>>("left");
    const QByteArray text = QByteArray("A paragraph of the answer. ").repeated(15).left(406);
    const QByteArray html = QByteArray("<p>a long document</p>\n").repeated(60 * megabyte / 23);
    const QByteArray image = noise(5 * megabyte, 5);
    QTest::newRow("text, a long document, a screenshot")
        << QList<IncrementalClipboardOwner::Format>{{"UTF8_STRING", text}, {"text/html", html}, {"image/png", image}}
        << QList<QByteArray>{"UTF8_STRING", "text/html", "image/png"} << QList<QByteArray>{};
    const QByteArray plain = QByteArray("a line of a long plain text\n").repeated(60 * megabyte / 28);
    QTest::newRow("a long plain text") << QList<IncrementalClipboardOwner::Format>{{"UTF8_STRING", plain}}
                                       << QList<QByteArray>{"UTF8_STRING"} << QList<QByteArray>{};
    // Announced beyond the budget: never asked for; what follows still is.
    QTest::newRow("one beyond the budget, between others")
        << QList<IncrementalClipboardOwner::Format>{{"UTF8_STRING", text},
                                                    {"application/x-huge", "x", 300 * megabyte},
                                                    {"image/png", image}}
        << QList<QByteArray>{"UTF8_STRING", "image/png"} << QList<QByteArray>{"application/x-huge"};
}

void TestClipboardTransfers::everyFormatThatFitsIsKept()
{
    QFETCH(QList<IncrementalClipboardOwner::Format>, offered);
    QFETCH(QList<QByteArray>, kept);
    QFETCH(QList<QByteArray>, left);
    IncrementalClipboardOwner owner(offered, 4 * megabyte);
    QVERIFY(owner.own());
    QtPasteboard pasteboard;
    if (!left.isEmpty()) {
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("^🔴 Clipboard: not kept .*256 MB.*: ")
                                                + QString::fromLatin1(left.join(", ")) + QLatin1Char('$')));
    }
    // Read by a thread of the application's, as before an insertion.
    QFuture<PasteboardContents> read = QtConcurrent::run([&pasteboard] { return pasteboard.contents(); });
    QVERIFY(QTest::qWaitFor([&read] { return read.isFinished(); }, timeout));
    const PasteboardContents contents = read.result();
    QList<QByteArray> types;
    for (const PasteboardItem& item : contents)
        types.append(item.type.toLatin1());
    QCOMPARE(types, kept);
    for (const PasteboardItem& item : contents) {
        const auto given = std::find_if(offered.cbegin(), offered.cend(), [&item](const auto& format) {
            return format.target == item.type.toLatin1();
        });
        QVERIFY(item.data == given->data);
    }
}

void TestClipboardTransfers::aStalledRequestorIsDroppedWithNothingElseHappening()
{
    X11SelectionOwner owner;
    QVERIFY(owner.isValid());
    const quint32 utf8 = atom("UTF8_STRING");
    const quint32 hint = atom("x-kde-passwordManagerHint");
    // An answer marked secret, large enough to go in parts. The test's copy shares its data with the
    // owner's for as long as the owner holds it anywhere.
    const QByteArray answer = noise(megabyte, 6).toBase64();
    QVERIFY(owner.own(m_clipboard, QList<X11SelectionOwner::Format>{{utf8, utf8, answer}, {hint, hint, "secret"}}));

    // A requestor asks, hears the transfer announced, and never asks for a part; its window stays.
    Requestor stalled;
    const quint32 property = Xcb::atom(stalled.connection(), "_STALLED");
    xcb_convert_selection(stalled.connection(), stalled.window(), m_clipboard, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(stalled.connection());
    xcb_generic_event_t* notify = stalled.next(XCB_SELECTION_NOTIFY);
    QVERIFY(notify);
    std::free(notify);
    QCOMPARE(stalled.property(stalled.window(), property, false).first, atom("INCR"));
    QElapsedTimer elapsed;
    elapsed.start();
    // The paste is over; from here nothing else happens, and only the transfer holds the answer.
    owner.release(m_clipboard);
    QVERIFY(!answer.isDetached());
    // Given up after 30 s without a request; a second more for a loaded machine.
    QVERIFY(QTest::qWaitFor([&answer] { return answer.isDetached(); }, 31000 - int(elapsed.elapsed())));
}

void TestClipboardTransfers::atQuitAClipboardManagerTakesWhatWeHold_data()
{
    QTest::addColumn<std::optional<ClipboardManager::Behaviour>>("manager");
    QTest::newRow("a clipboard manager") << std::optional(ClipboardManager::Behaviour::saves);
    QTest::newRow("a hung clipboard manager") << std::optional(ClipboardManager::Behaviour::neverAnswers);
    QTest::newRow("none") << std::optional<ClipboardManager::Behaviour>();
}

void TestClipboardTransfers::atQuitAClipboardManagerTakesWhatWeHold()
{
    QFETCH(std::optional<ClipboardManager::Behaviour>, manager);
    std::unique_ptr<ClipboardManager> running;
    if (manager) {
        running = std::make_unique<ClipboardManager>(*manager);
        QVERIFY(running->own());
    }
    // What we serve once the user's copy is back after a paste.
    const PasteboardItem text{QStringLiteral("UTF8_STRING"), QStringLiteral("UTF8_STRING"), "the user's copy ✓"};
    const PasteboardItem image{QStringLiteral("image/png"), QStringLiteral("image/png"), noise(100 * 1024, 7)};
    auto pasteboard = std::make_unique<QtPasteboard>();
    pasteboard->setContents({text, image});
    QVERIFY(Barrier::clipboardOwner() != 0);

    QElapsedTimer elapsed;
    elapsed.start();
    pasteboard.reset();
    // The quit's bound, whatever the manager does.
    QVERIFY2(elapsed.elapsed() < 2000, qPrintable(QString::number(elapsed.elapsed())));
    const X11SelectionReader::Formats after =
        m_reader.readFormats(m_clipboard, Pasteboard::maxContentsBytes, timeout, timeout);
    if (manager != ClipboardManager::Behaviour::saves) {
        // Nobody keeps it: the clipboard is empty.
        QCOMPARE(Barrier::clipboardOwner(), 0u);
        QVERIFY(after.kept.isEmpty());
        return;
    }
    QCOMPARE(Barrier::clipboardOwner(), running->window());
    QCOMPARE(formatData(after, "UTF8_STRING"), text.data);
    QVERIFY(formatData(after, "image/png") == image.data);
}

void TestClipboardTransfers::aQuitRightAfterAPasteLeavesTheUserCopyWithTheManager_data()
{
    QTest::addColumn<bool>("copiedSince");
    QTest::newRow("the user's copy from before the paste") << false;
    // A copy the user makes after the paste is the clipboard, not the one from before.
    QTest::newRow("a copy made after the paste") << true;
}

void TestClipboardTransfers::aQuitRightAfterAPasteLeavesTheUserCopyWithTheManager()
{
    QFETCH(bool, copiedSince);
    ClipboardManager manager(ClipboardManager::Behaviour::saves);
    QVERIFY(manager.own());
    IncrementalClipboardOwner user("UTF8_STRING", "ORIGINAL", 4096);
    QVERIFY(user.own());

    // As an insertion does: the clipboard read by a thread of the application's, the answer put there
    // and taken by the pasting application.
    auto pasteboard = std::make_unique<QtPasteboard>();
    QFuture<PasteboardContents> read = QtConcurrent::run([&pasteboard] { return pasteboard->contents(); });
    QVERIFY(QTest::qWaitFor([&read] { return read.isFinished(); }, timeout));
    const PasteboardContents previous = read.result();
    pasteboard->setTransientString(QStringLiteral("the answer"));
    QCOMPARE(m_reader.read(m_clipboard, readTimeoutMs), std::optional(QStringLiteral("the answer")));
    pasteboard->restoreAfterTransientString(previous);
    IncrementalClipboardOwner later("UTF8_STRING", "LATER", 4096);
    if (copiedSince)
        QVERIFY(later.own());

    // Quitting well within the second of quiet the user's copy waits for after a paste: the event loop
    // has not turned since, so no timer has put it back yet.
    QElapsedTimer elapsed;
    elapsed.start();
    // What it answers only feeds the log.
    pasteboard->abandonTransientString();
    pasteboard.reset();
    QVERIFY2(elapsed.elapsed() < 2000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(Barrier::clipboardOwner(), copiedSince ? later.window() : manager.window());
    QCOMPARE(m_reader.read(m_clipboard, readTimeoutMs),
             std::optional(copiedSince ? QStringLiteral("LATER") : QStringLiteral("ORIGINAL")));
}

QTEST_MAIN(TestClipboardTransfers)
#include "tst_ClipboardTransfers.moc"
