// The built application's prompt panel as a user handles it over mousepad: clicks into the panel keep it
// and its keyboard, and with autocomplete on every opening shows the panel in its place over the editor.
// The loopback fixture server stands in for an Ollama server; keys and clicks go through XTest and
// xdotool, the applications are read back through AT-SPI.

#include "ApplicationUnderTest.h"
#include "DesktopReader.h"
#include "FixtureHttpServer.h"
#include "Mousepad.h"
#include "accessibility/AXUIElementAttributes.h"
#include "platform/AXNames.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "support/DesktopDriver.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace DesktopReader;

namespace {

const QString kSentence = QStringLiteral("Ths sentence has a speling mistake.");
const QString kAnswer = QStringLiteral("This sentence has a spelling mistake.");
const QString kFollowUp = QStringLiteral("Make it formal please");
const QString kSuggestion = QStringLiteral("ld, how are you?");

FixtureHttpServer::Reply ollamaAnswer(const QString& text)
{
    return ApplicationUnderTest::ollamaAnswer({text}, 5);
}

// Where the application shows its first element of the role; none when it shows none.
std::optional<QRect> frameOfRole(const AXUIElement& element, const QString& role, int depth = 0)
{
    if (depth > 40)
        return std::nullopt;
    if (AX::stringAttribute(element, AXNames::roleAttribute()).valueOr(QString()) == role) {
        const std::optional<QPointF> position = AX::position(element);
        const std::optional<QSizeF> size = AX::size(element);
        if (position && size && !size->isEmpty())
            return QRectF(*position, *size).toRect();
    }
    const QList<AXUIElement> children =
        AX::elementsAttribute(element, AXNames::childrenAttribute()).valueOr(QList<AXUIElement>());
    for (const AXUIElement& child : children) {
        if (auto found = frameOfRole(child, role, depth + 1))
            return found;
    }
    return std::nullopt;
}

} // namespace

class TestPromptPanelUse : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FixtureHttpServer> m_server;
    QTemporaryDir m_files;
    std::unique_ptr<QProcess> m_editor;
    std::unique_ptr<QProcess> m_app;
    QString m_appOutput;
    DesktopDriver m_desktop;

    qint32 appPid() const { return qint32(m_app->processId()); }
    qint32 editorPid() const { return qint32(m_editor->processId()); }
    bool panelIsFrontmost() const { return m_desktop.activeWindowPid() == m_app->processId(); }
    bool editorIsFrontmost() const { return m_desktop.activeWindowPid() == m_editor->processId(); }
    QString editorFile() const { return m_files.filePath(QStringLiteral("%1.txt").arg(QTest::currentTestFunction())); }

    void writeSettings(bool autocomplete)
    {
        QVERIFY(ApplicationUnderTest::writeSettings(m_server->url(), autocomplete));
    }

    // Mousepad with the text in a file, frontmost, then the application, ready once its tray icon is there.
    void startEditorAndApp(const QString& text)
    {
        m_editor = Mousepad::open(editorFile(), text, {QStringLiteral("--disable-server")});
        QVERIFY(m_editor);
        QVERIFY2(waitFor([this] { return editorIsFrontmost(); }), "mousepad never came up");
        QVERIFY2(waitFor([this, &text] { return textAreaValue(editorPid()).value_or(QString()) == text; }),
                 qPrintable(QStringLiteral("mousepad shows: ") + texts(editorPid()).join(QStringLiteral(" | "))));
        m_app = ApplicationUnderTest::start(QProcessEnvironment::systemEnvironment(), m_appOutput);
        QVERIFY2(m_app, "the application did not come up");
    }

    void pressHotkey() const { QVERIFY(DesktopDriver::keys(QStringLiteral("ctrl+alt+Return"))); }

    // Mousepad's text selected, the panel opened over it and "Fix spelling and grammar" chosen: the answer
    // and its actions on show.
    void showAnswerToFixSpelling()
    {
        writeSettings(false);
        startEditorAndApp(kSentence);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(DesktopDriver::keys(QStringLiteral("ctrl+a")));
        m_server->enqueue(ollamaAnswer(kAnswer));
        pressHotkey();
        QVERIFY2(waitFor([this] { return panelIsFrontmost(); }), "the prompt panel did not take the keyboard");
        QVERIFY2(waitFor([this] { return containsText(texts(appPid()), QStringLiteral("Fix spelling and grammar")); }),
                 qPrintable(texts(appPid()).join(QStringLiteral(" | "))));
        QVERIFY(DesktopDriver::keys(QStringLiteral("Down")));
        QVERIFY(DesktopDriver::keys(QStringLiteral("Return")));
        QVERIFY2(waitFor([this] { return containsText(texts(appPid()), QStringLiteral("Insert in")); }),
                 "the answer actions are not shown");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        ApplicationUnderTest::installReader();
    }

    void cleanupTestCase() { Platform::install({}); }

    void init()
    {
        m_server = std::make_unique<FixtureHttpServer>();
        QVERIFY(m_server->listen());
    }

    void cleanup()
    {
        ApplicationUnderTest::stop(m_app);
        ApplicationUnderTest::stop(m_editor);
        m_server.reset();
    }

    void clickAfterAnAnswerKeepsThePanel_data()
    {
        // Across the prompt field (disabled while the answer is shown), and below it on the background.
        QTest::addColumn<double>("across");
        QTest::addColumn<int>("below");
        QTest::newRow("prompt field, start") << 0.05 << 0;
        QTest::newRow("prompt field, middle") << 0.5 << 0;
        QTest::newRow("prompt field, end") << 0.9 << 0;
        QTest::newRow("background under the prompt row") << 0.5 << 22;
    }

    // The answer to "Fix spelling and grammar" shown, a click into the panel to type a follow-up: the panel
    // stays and keeps the keyboard; what is typed never reaches the editor (the field itself stays disabled
    // while the answer is shown).
    void clickAfterAnAnswerKeepsThePanel()
    {
        QFETCH(double, across);
        QFETCH(int, below);
        showAnswerToFixSpelling();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(containsText(texts(appPid()), kAnswer));

        std::optional<QRect> field;
        QVERIFY(waitFor([this, &field] {
            return (field = frameOfRole(Platform::accessibility().createApplication(appPid()),
                                        QStringLiteral("AXTextField")))
                .has_value();
        }));
        const QPoint at(field->left() + qRound(field->width() * across), field->center().y() + below);
        m_desktop.click(at);
        // The application has handled the click once it answers a question asked after it.
        QVERIFY(!focusedRole(appPid()).isEmpty());

        QVERIFY(DesktopDriver::type(kFollowUp));
        // The application has handled the keys once it answers a question asked after them.
        QVERIFY2(!focusedRole(appPid()).isEmpty(),
                 qPrintable(QStringLiteral("the editor holds: ")
                            + textAreaValue(editorPid()).value_or(QStringLiteral("<nothing>"))));
        QVERIFY(panelIsFrontmost());
        QCOMPARE(textAreaValue(editorPid()), std::optional<QString>(kSentence));

        // Closed with the hotkey: the editor and its file as they were.
        pressHotkey();
        QVERIFY2(waitFor([this] { return editorIsFrontmost(); }), "the panel did not close");
        QCOMPARE(textAreaValue(editorPid()), std::optional<QString>(kSentence));
        QFile file(editorFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), kSentence);
    }

    // After an answer, Escape gives the prompt field the keyboard: a follow-up is typed into it, and nothing
    // reaches the editor.
    void escapeAfterAnAnswerTakesAFollowUp()
    {
        showAnswerToFixSpelling();
        if (QTest::currentTestFailed())
            return;

        // An Escape while the answer still streams ends it, and its end gives the list the keyboard again:
        // Escape is pressed again until one comes after the end, as a user would.
        bool inField = false;
        for (int attempt = 0; attempt < 5 && !inField; ++attempt) {
            QVERIFY(DesktopDriver::keys(QStringLiteral("Escape")));
            inField = waitFor([this] { return focusedRole(appPid()) == QStringLiteral("AXTextField"); }, 3000);
        }
        QVERIFY2(inField, qPrintable(QStringLiteral("the keyboard is on: ") + focusedRole(appPid())));
        QVERIFY(DesktopDriver::type(kFollowUp));
        QVERIFY2(waitFor([this] { return containsText(texts(appPid()), kFollowUp); }),
                 qPrintable(texts(appPid()).join(QStringLiteral(" | "))));
        QVERIFY(panelIsFrontmost());
        QCOMPARE(textAreaValue(editorPid()), std::optional<QString>(kSentence));
    }

    // Fifty openings over a line with a suggestion showing beside it, the line selected: each panel shows
    // centred on the editor's screen with room below for its full height, which the selection gives it.
    void everyOpeningWithASuggestionIsInPlace()
    {
        writeSettings(true);
        startEditorAndApp(QString());
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 400; ++i)
            m_server->enqueue(ollamaAnswer(kSuggestion));
        // Keys typed before the application follows the editor ask for nothing: a key that asks for a
        // suggestion shows that it does.
        bool following = false;
        for (int probe = 0; probe < 10 && !following; ++probe) {
            QVERIFY(DesktopDriver::type(QStringLiteral("x")));
            following = waitFor([this] { return !m_server->requests().isEmpty(); }, 2000);
        }
        QVERIFY2(following, "no suggestion was asked for a typed key");
        QVERIFY(DesktopDriver::keys(QStringLiteral("Escape")));

        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect expected(
            screen.x() + (screen.width() - 700) / 2, screen.y() + (screen.height() - 650) / 2, 700, 650);
        for (int opening = 1; opening <= 50; ++opening) {
            QVERIFY2(waitFor([this] { return !containsText(texts(appPid()), kSuggestion); }),
                     "the suggestion of the last round is still shown");
            QVERIFY(DesktopDriver::type(QStringLiteral("r")));
            QVERIFY2(waitFor([this] { return containsText(texts(appPid()), kSuggestion); }),
                     qPrintable(QStringLiteral("no suggestion is shown before opening %1 (%2 requests so far)")
                                    .arg(opening)
                                    .arg(m_server->requests().size())));
            QVERIFY(DesktopDriver::keys(QStringLiteral("shift+Home")));
            pressHotkey();
            QVERIFY2(waitFor([this] { return panelIsFrontmost(); }),
                     qPrintable(QStringLiteral("opening %1: the panel did not take the keyboard").arg(opening)));
            QRect shown;
            QVERIFY2(waitFor([&] { return (shown = windowGeometry()) == expected; }),
                     qPrintable(QStringLiteral("opening %1: the panel at %2,%3 %4x%5")
                                    .arg(opening)
                                    .arg(shown.x())
                                    .arg(shown.y())
                                    .arg(shown.width())
                                    .arg(shown.height())));
            pressHotkey();
            QVERIFY2(waitFor([this] { return editorIsFrontmost(); }),
                     qPrintable(QStringLiteral("opening %1: the panel did not close").arg(opening)));
        }
    }
};

QTEST_MAIN(TestPromptPanelUse)
#include "tst_PromptPanelUse.moc"
