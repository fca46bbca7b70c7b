// X selections held and read on connections of our own, against another X client (xclip) on the
// headless desktop: what we hold is served to it, what it holds is read (in parts when large).
#include "platform/linux/x11/X11SelectionOwner.h"
#include "platform/linux/x11/X11SelectionReader.h"
#include "platform/linux/x11/XcbAtom.h"
#include "support/Deadline.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>
#include <xcb/xcb.h>

namespace {

constexpr int timeout = Deadline::desktopStepMs;
constexpr quint32 primary = 1; // a predefined atom

// Larger than xclip hands over in one piece: it sends it in parts.
QString largeText()
{
    QString text;
    for (int line = 0; text.size() < 3 * 1024 * 1024; ++line)
        text += QStringLiteral("line %1 of a long selection, é and 世界\n").arg(line);
    return text;
}

xcb_connection_t* qtConnection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// More than one request can carry, BIG-REQUESTS included.
qsizetype beyondOneRequest()
{
    return qsizetype(xcb_get_maximum_request_length(qtConnection())) * 4 + 1024 * 1024;
}

QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(25);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

} // namespace

class TestX11Selections : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void heldTextIsServedToAnotherClient_data();
    void heldTextIsServedToAnotherClient();
    void anotherClientsTextIsRead_data();
    void anotherClientsTextIsRead();
    void anotherOwnerEndsTheWaitForTheText();
    void onlyTheNamedClientsTakingEndsTheWait();
    void releasedSelectionReadsAsNothing();
    void dataBeyondOneRequestIsHandedOverInParts_data();
    void dataBeyondOneRequestIsHandedOverInParts();
    void takingBackLeavesANewerOwnerBe_data();
    void takingBackLeavesANewerOwnerBe();

private:
    // Another client holding PRIMARY with the text until something else takes it.
    void holdElsewhere(const QString& text);
    // Reads PRIMARY until it gives the text, within the test's time.
    bool readsAs(const QString& text);

    X11SelectionOwner m_owner;
    X11SelectionReader m_reader;
    std::unique_ptr<QProcess> m_xclip;
};

void TestX11Selections::initTestCase()
{
    QVERIFY(m_owner.isValid());
    QVERIFY(m_reader.isValid());
}

void TestX11Selections::cleanup()
{
    m_owner.release(primary);
    if (m_xclip) {
        m_xclip->kill();
        m_xclip->waitForFinished(5000);
        m_xclip.reset();
    }
}

void TestX11Selections::holdElsewhere(const QString& text)
{
    m_xclip = std::make_unique<QProcess>();
    m_xclip->start(QStringLiteral("xclip"),
                   {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i")});
    QVERIFY(m_xclip->waitForStarted(timeout));
    m_xclip->write(text.toUtf8());
    m_xclip->closeWriteChannel();
}

bool TestX11Selections::readsAs(const QString& text)
{
    constexpr int readTimeoutMs = 2000;
    return QTest::qWaitFor([&] { return m_reader.read(primary, readTimeoutMs) == text; }, timeout);
}

void TestX11Selections::heldTextIsServedToAnotherClient_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QStringLiteral("echo hello");
    QTest::newRow("unicode") << QStringLiteral("héllo → 世界 🙂");
    QTest::newRow("a megabyte") << largeText().left(1024 * 1024);
}

void TestX11Selections::heldTextIsServedToAnotherClient()
{
    QFETCH(QString, text);
    QVERIFY(m_owner.own(primary, text));
    // The client asks while the owner's own thread answers; this one only waits for it.
    QFuture<bool> taken = QtConcurrent::run([this] { return m_owner.waitUntilTaken(primary, timeout); });
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"),
                 QStringLiteral("primary"),
                 QStringLiteral("-o"),
                 QStringLiteral("-target"),
                 QStringLiteral("UTF8_STRING")});
    QVERIFY(xclip.waitForFinished(timeout));
    QCOMPARE(QString::fromUtf8(xclip.readAllStandardOutput()), text);
    QVERIFY(taken.result());
    // And to our own reader.
    QCOMPARE(m_reader.read(primary, timeout), std::optional(text));
}

void TestX11Selections::anotherClientsTextIsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("unicode") << QStringLiteral("héllo → 世界");
    QTest::newRow("in parts") << largeText();
}

void TestX11Selections::anotherClientsTextIsRead()
{
    QFETCH(QString, text);
    holdElsewhere(text);
    // xclip holds it once it has read all of its input; each read waits for the holder's answer.
    QVERIFY(readsAs(text));
}

void TestX11Selections::anotherOwnerEndsTheWaitForTheText()
{
    QVERIFY(m_owner.own(primary, QStringLiteral("ours")));
    QFuture<bool> taken = QtConcurrent::run([this] { return m_owner.waitUntilTaken(primary, 10 * timeout); });
    holdElsewhere(QStringLiteral("theirs"));
    // Ends as soon as the selection is lost, long before the bound: nobody took our text.
    QVERIFY(QTest::qWaitFor([&taken] { return taken.isFinished(); }, timeout));
    QVERIFY(!taken.result());
    QVERIFY(readsAs(QStringLiteral("theirs")));
}

void TestX11Selections::releasedSelectionReadsAsNothing()
{
    QVERIFY(m_owner.own(primary, QStringLiteral("ours")));
    QCOMPARE(m_reader.read(primary, timeout), std::optional(QStringLiteral("ours")));
    m_owner.release(primary);
    QCOMPARE(m_reader.read(primary, timeout), std::nullopt);
}

void TestX11Selections::onlyTheNamedClientsTakingEndsTheWait()
{
    // The text is put there for this process's window; a clipboard manager takes it first.
    QWindow editor;
    editor.create();
    const quint32 editorWindow = quint32(editor.winId());
    QVERIFY(m_owner.own(primary, QStringLiteral("for the editor")));
    QProcess manager;
    manager.start(QStringLiteral("xclip"),
                  {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")});
    QVERIFY(manager.waitForFinished(timeout));
    QCOMPARE(manager.readAllStandardOutput(), QByteArray("for the editor"));
    const auto byEditor = [this, editorWindow](quint32 requestor) {
        return m_owner.sameClient(requestor, editorWindow);
    };
    QVERIFY(m_owner.waitUntilTaken(primary, 0));
    QVERIFY(!m_owner.waitUntilTaken(primary, 0, 0, byEditor));

    // Read through Qt, whose requests come from a window of the same client as the editor's.
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("for the editor"));
    QVERIFY(m_owner.waitUntilTaken(primary, 0, 0, byEditor));

    // What our own reader takes, it takes for an application (a terminal that pastes only PRIMARY).
    QVERIFY(!m_owner.waitUntilTaken(primary, 0, 0, X11SelectionReader::isReaderWindow));
    QCOMPARE(m_reader.read(primary, timeout), std::optional(QStringLiteral("for the editor")));
    QVERIFY(m_owner.waitUntilTaken(primary, 0, 0, X11SelectionReader::isReaderWindow));
}

void TestX11Selections::dataBeyondOneRequestIsHandedOverInParts_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("an image") << QByteArray("image/png") << noise(beyondOneRequest());
    // Cut by characters: as many bytes at least.
    QTest::newRow("a text") << QByteArray("UTF8_STRING") << largeText().repeated(7).left(beyondOneRequest()).toUtf8();
}

void TestX11Selections::dataBeyondOneRequestIsHandedOverInParts()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, data);
    QVERIFY(data.size() >= beyondOneRequest());
    if (target == "UTF8_STRING") {
        QVERIFY(m_owner.own(primary, QString::fromUtf8(data)));
    } else {
        const quint32 atom = Xcb::atom(qtConnection(), target.constData());
        QVERIFY(m_owner.own(primary, QList<X11SelectionOwner::Format>{{atom, atom, data}}));
    }
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"),
                 QStringLiteral("primary"),
                 QStringLiteral("-o"),
                 QStringLiteral("-target"),
                 QString::fromLatin1(target)});
    QVERIFY(xclip.waitForStarted(timeout));
    // Read as it comes, or xclip would wait on a full pipe.
    QByteArray read;
    const QDeadlineTimer deadline(timeout);
    while (xclip.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        xclip.waitForReadyRead(100);
        read += xclip.readAllStandardOutput();
    }
    read += xclip.readAllStandardOutput();
    QCOMPARE(read.size(), data.size());
    QVERIFY(read == data);
}

void TestX11Selections::takingBackLeavesANewerOwnerBe_data()
{
    QTest::addColumn<QString>("since");
    QTest::addColumn<bool>("takenBack");
    QTest::addColumn<std::optional<QString>>("text");
    QTest::newRow("nothing happened") << QString() << true << std::optional(QStringLiteral("ours again"));
    QTest::newRow("another client took it")
        << QStringLiteral("taken") << false << std::optional(QStringLiteral("theirs"));
    QTest::newRow("we released it") << QStringLiteral("released") << false << std::optional<QString>();
}

void TestX11Selections::takingBackLeavesANewerOwnerBe()
{
    QFETCH(QString, since);
    QFETCH(bool, takenBack);
    QFETCH(std::optional<QString>, text);
    QVERIFY(m_owner.own(primary, QStringLiteral("ours")));
    if (since == QStringLiteral("taken")) {
        holdElsewhere(QStringLiteral("theirs"));
        // Read from the other client: the server has it as the owner, whether or not we have heard yet.
        QVERIFY(readsAs(QStringLiteral("theirs")));
    } else if (since == QStringLiteral("released")) {
        m_owner.release(primary);
    }
    const quint32 utf8 = Xcb::atom(qtConnection(), "UTF8_STRING");
    QCOMPARE(m_owner.takeBack(primary, {{utf8, utf8, QByteArrayLiteral("ours again")}}), takenBack);
    QCOMPARE(m_reader.read(primary, timeout), text);
}

QTEST_MAIN(TestX11Selections)
#include "tst_X11Selections.moc"
