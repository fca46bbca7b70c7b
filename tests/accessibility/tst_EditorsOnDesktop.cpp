// The text-field integration against editors of other toolkits on the headless desktop (GTK 4, Qt 5/KDE,
// LibreOffice), through the product's own selection read, caret reports and paste. Each editor is in front
// before the backends are made (its field found by searching) or started after them (found through its
// focus events).

#include "RealDesktop.h"
#include "accessibility/AXTextObserver.h"
#include "accessibility/ActiveApp.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"
#include "support/DesktopDriver.h"
#include "support/PendingScripts.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int timeout = 60000;

QString simplified(const std::optional<QString>& text)
{
    return text ? text->simplified().toLower() : QStringLiteral("<none>");
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

} // namespace

class TestEditorsOnDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void editor_data();
    void editor();

private:
    // The process in front with a field focused that holds the text.
    static AXUIElement waitForField(qint32 pid, const QString& text);

    RealDesktop m_desktop;
    QTemporaryDir m_files;
};

void TestEditorsOnDesktop::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QVERIFY(m_files.isValid());
}

void TestEditorsOnDesktop::cleanup()
{
    RealDesktop::uninstall();
    m_desktop.applications().stopAll();
}

AXUIElement TestEditorsOnDesktop::waitForField(qint32 pid, const QString& text)
{
    return RealDesktop::waitForField(
        pid, [&text](const QString& value) { return simplified(value).contains(text); }, timeout);
}

void TestEditorsOnDesktop::editor_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("name");
    // Opened from a file and saved back to it with Ctrl+S; else a new document read back through AT-SPI.
    QTest::addColumn<bool>("savesToFile");
    QTest::addColumn<bool>("startedAfterBackends");

    const QStringList textEditor{QStringLiteral("--standalone")};
    const QStringList writer{QStringLiteral("--writer"), QStringLiteral("--norestore"), QStringLiteral("--nologo")};
    for (const bool after : {false, true}) {
        const char* when = after ? "started after the backends" : "running before the backends";
        QTest::addRow("GTK 4: gnome-text-editor, %s", when)
            << "gnome-text-editor" << textEditor << "Text Editor" << true << after;
        QTest::addRow("Qt 5: kwrite, %s", when) << "kwrite" << QStringList() << "KWrite" << true << after;
        QTest::addRow("LibreOffice Writer, %s", when)
            << "libreoffice" << writer << "LibreOffice Writer" << false << after;
    }
}

void TestEditorsOnDesktop::editor()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    QFETCH(bool, savesToFile);
    QFETCH(bool, startedAfterBackends);

    const QString file =
        m_files.filePath(QStringLiteral("note-%1.txt")
                             .arg(QTest::currentDataTag())
                             .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]")), QStringLiteral("_")));
    if (savesToFile) {
        QFile note(file);
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("alpha beta\n");
        note.close();
        arguments.append(file);
    }
    if (startedAfterBackends)
        RealDesktop::install();
    QProcess* app = m_desktop.applications().launch(program, arguments);
    QVERIFY(app);
    qint32 pid = 0;
    if (savesToFile) {
        pid = qint32(app->processId());
    } else {
        // LibreOffice's window belongs to the process its launcher starts.
        QTRY_VERIFY_WITH_TIMEOUT((pid = RealDesktop::activePid()) != 0 && RealDesktop::windowName(pid)
                                     && RealDesktop::windowName(pid)->contains(QStringLiteral("Writer")),
                                 timeout);
        m_desktop.applications().alsoStop(pid);
        if (!startedAfterBackends)
            RealDesktop::install();
        // Its new document is written in (its autocorrection capitalises the first word).
        QVERIFY(waitForField(pid, QString()));
        if (!startedAfterBackends)
            RealDesktop::uninstall();
        QVERIFY(DesktopDriver::type(QStringLiteral("alpha beta")));
    }
    if (!startedAfterBackends) {
        // In front, its field holding the text, before anything listens.
        QTRY_COMPARE_WITH_TIMEOUT(RealDesktop::activePid(), pid, timeout);
        RealDesktop::install();
        QVERIFY(waitForField(pid, QStringLiteral("alpha beta")));
        RealDesktop::uninstall();
        RealDesktop::install();
    }
    const AXUIElement field = waitForField(pid, QStringLiteral("alpha beta"));
    QVERIFY(field);
    QCOMPARE(RealDesktop::stringAttribute(field, QStringLiteral("AXRole")), QStringLiteral("AXTextArea"));

    QTRY_COMPARE_WITH_TIMEOUT(
        ActiveApp::shared().frontmostApplicationInfo().localizedName, std::optional(name), timeout);
    QVERIFY(!ActiveApp::shared().frontmostApplicationInfo().windowTitle.value_or(QString()).isEmpty());

    QVERIFY(DesktopDriver::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
    QTRY_COMPARE_WITH_TIMEOUT(simplified(PendingScripts::selectedText()), QStringLiteral("alpha beta"), timeout);

    // Typing at the end of the first line: the caret reports lie inside the field, past its left edge.
    QList<QVariantHash> reports;
    const NotificationSubscription subscription = NotificationCenter::defaultCenter().observe(
        NotificationName::cursorLocationUpdated(), [&](const QVariantHash& userInfo) { reports.append(userInfo); });
    const std::unique_ptr<AXTextObserver> observer = AXTextObserver::create(pid);
    QVERIFY(observer);
    QVERIFY(DesktopDriver::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Home"), QStringLiteral("End")}));
    QVERIFY(DesktopDriver::type(QStringLiteral(" gamma")));
    QTRY_VERIFY_WITH_TIMEOUT(simplified(RealDesktop::stringAttribute(field, QStringLiteral("AXValue")))
                                 .startsWith(QStringLiteral("alpha beta gamma")),
                             timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), timeout);
    const QString outside = RealDesktop::caretOutside(reports.last(), field);
    QVERIFY2(outside.isEmpty(), qPrintable(outside));

    // The answer pasted over the selection through the product's own path, read back by the editor's own means.
    QVERIFY(DesktopDriver::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
    QTRY_VERIFY_WITH_TIMEOUT(simplified(PendingScripts::selectedText()).startsWith(QStringLiteral("alpha beta gamma")),
                             timeout);
    QVERIFY(RealDesktop::insert(QStringLiteral("inserted answer"), timeout));
    QTRY_COMPARE_WITH_TIMEOUT(simplified(RealDesktop::stringAttribute(field, QStringLiteral("AXValue"))),
                              QStringLiteral("inserted answer"),
                              timeout);
    if (savesToFile) {
        QVERIFY(DesktopDriver::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
        QTRY_COMPARE_WITH_TIMEOUT(contents(file), QByteArray("inserted answer"), timeout);
    }
}

QTEST_MAIN(TestEditorsOnDesktop)
#include "tst_EditorsOnDesktop.moc"
