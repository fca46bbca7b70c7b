// Which screen the prompt panel shows on when there are two: the hub with the in-memory desktop, on the
// offscreen platform configured with two screens side by side, the second shorter than the panel's full
// height.

#include "app/AppDelegate.h"
#include "prompt/views/FloatingPanel.h"
#include "support/MemoryDesktop.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>

namespace {

const QRect kLeft(0, 0, 1280, 1024);
const QRect kRight(1280, 0, 1024, 600);

} // namespace

class TestPromptPanelScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::unique_ptr<AppDelegate> m_hub;

private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::screens().size(), 2); }

    void init()
    {
        m_desktop = std::make_unique<MemoryDesktop>(MemoryDesktop::Start::editor);
        m_hub = std::make_unique<AppDelegate>();
        m_hub->applicationDidFinishLaunching();
    }

    void cleanup()
    {
        m_hub.reset();
        m_desktop.reset();
    }

    void onTheScreenOfTheUsersWindow_data()
    {
        QTest::addColumn<std::optional<QRect>>("userWindow");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<int>("top");
        QTest::newRow("left screen") << std::optional(QRect(100, 700, 600, 300)) << kLeft << (1024 - 650) / 2;
        // Shorter than the full panel: it starts at the top, so that as much of it as can be is on screen.
        QTest::newRow("right screen") << std::optional(QRect(1500, 100, 600, 300)) << kRight << 0;
        QTest::newRow("no window: the primary screen") << std::optional<QRect>() << kLeft << (1024 - 650) / 2;
    }

    void onTheScreenOfTheUsersWindow()
    {
        QFETCH(std::optional<QRect>, userWindow);
        QFETCH(QRect, screen);
        QFETCH(int, top);
        m_desktop->workspace->setFrontmostWindowFrame(userWindow);
        m_hub->showPromptPanel();
        const QRect frame = m_hub->promptPanel()->geometry();
        QCOMPARE(frame.center().x(), screen.center().x());
        QCOMPARE(frame.top(), screen.top() + top);
    }
};

int main(int argc, char** argv)
{
    QTemporaryFile config;
    if (!config.open())
        return 1;
    config.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "dpr": 1},
        {"name": "right", "x": 1280, "y": 0, "width": 1024, "height": 600, "logicalDpi": 96, "dpr": 1}]})");
    config.flush();
    const QByteArray platform = "offscreen:configfile=" + config.fileName().toLocal8Bit();
    qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    TestPromptPanelScreens test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PromptPanelScreens.moc"
