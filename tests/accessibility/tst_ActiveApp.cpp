#include "accessibility/ActiveApp.h"
#include "platform/Platform.h"
#include "support/MemoryDesktop.h"

#include <QColor>
#include <QImage>
#include <QTest>

namespace {

QImage solid(const QColor& color)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

const QString kAppPath = QStringLiteral("/usr/share/applications/org.example.Writer.desktop");
const QString kResourcePath = QStringLiteral("/usr/share/icons/writer.png");

enum class Title
{
    readable,
    windowReadFails,
    noWindow,
    windowNotAnElement,
    titleNotAString,
    titleReadFails,
};

enum class Resource
{
    none,
    loadable,
    unloadable,
};

enum class Icon
{
    none,
    fromResource,
    fromWorkspace,
};

} // namespace

Q_DECLARE_METATYPE(Title)
Q_DECLARE_METATYPE(Resource)
Q_DECLARE_METATYPE(Icon)

class TestActiveApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noFrontmostApplication();
    void windowTitle_data();
    void windowTitle();
    void withoutTrustNameAndIconStillCome();
    void appIcon_data();
    void appIcon();
    void aNewPlatformForgetsTheIcons();
};

void TestActiveApp::noFrontmostApplication()
{
    MemoryDesktop desktop;
    const FrontmostApplicationInfo info = ActiveApp::shared().frontmostApplicationInfo();
    QVERIFY(!info.localizedName);
    QVERIFY(!info.windowTitle);
    QVERIFY(!info.icon);
    QVERIFY(!ActiveApp::shared().appIcon());
}

void TestActiveApp::windowTitle_data()
{
    QTest::addColumn<Title>("title");
    QTest::addColumn<QString>("expected"); // null: absent

    QTest::newRow("focused window with a title") << Title::readable << QStringLiteral("Report.txt");
    QTest::newRow("window read fails") << Title::windowReadFails << QString();
    QTest::newRow("no focused window") << Title::noWindow << QString();
    QTest::newRow("window is not an element") << Title::windowNotAnElement << QString();
    QTest::newRow("title is not a string") << Title::titleNotAString << QString();
    QTest::newRow("title read fails") << Title::titleReadFails << QString();
}

void TestActiveApp::windowTitle()
{
    QFETCH(Title, title);
    QFETCH(QString, expected);

    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 300, QStringLiteral("org.example.Writer"));
    desktop.workspace->setApplicationPath(QStringLiteral("org.example.Writer"), kAppPath);
    const AXUIElement app = desktop.accessibility->application(300);
    const AXUIElement window = desktop.accessibility->addElement(app, QStringLiteral("AXWindow"));
    const QString focusedWindow = QStringLiteral("AXFocusedWindow");
    const QString titleName = QStringLiteral("AXTitle");
    desktop.accessibility->setAttribute(app, focusedWindow, AXAttributeValue::fromElement(window));
    desktop.accessibility->setAttribute(window, titleName, AXAttributeValue::fromString(QStringLiteral("Report.txt")));
    switch (title) {
    case Title::readable:
        break;
    case Title::windowReadFails:
        desktop.accessibility->failAttribute(app, focusedWindow, AXError::cannotComplete);
        break;
    case Title::noWindow:
        desktop.accessibility->setAttributeAbsent(app, focusedWindow);
        break;
    case Title::windowNotAnElement:
        desktop.accessibility->setAttribute(app, focusedWindow, AXAttributeValue::fromString(QStringLiteral("w")));
        break;
    case Title::titleNotAString:
        desktop.accessibility->setAttribute(window, titleName, AXAttributeValue::fromNumber(1));
        break;
    case Title::titleReadFails:
        desktop.accessibility->failAttribute(window, titleName, AXError::failure);
        break;
    }

    const FrontmostApplicationInfo info = ActiveApp::shared().frontmostApplicationInfo();
    QCOMPARE(info.localizedName, std::optional<QString>(QStringLiteral("Writer")));
    QCOMPARE(info.windowTitle, expected.isNull() ? std::nullopt : std::optional<QString>(expected));
    QVERIFY(info.icon);
}

void TestActiveApp::withoutTrustNameAndIconStillCome()
{
    // Without the permission every Accessibility read fails.
    class Untrusted : public MemoryAccessibility
    {
    public:
        AXAttributeResult copyAttributeValue(const AXUIElement&, const QString&) override
        {
            return {AXError::apiDisabled, std::nullopt};
        }
    };
    MemoryDesktop desktop;
    desktop.accessibility = std::make_shared<Untrusted>();
    PlatformServices services = Platform::services();
    services.accessibility = desktop.accessibility;
    Platform::install(services);
    desktop.frontmost(QStringLiteral("Writer"), 300, QStringLiteral("org.example.Writer"));
    desktop.workspace->setApplicationPath(QStringLiteral("org.example.Writer"), kAppPath);

    const FrontmostApplicationInfo info = ActiveApp::shared().frontmostApplicationInfo();
    QCOMPARE(info.localizedName, std::optional<QString>(QStringLiteral("Writer")));
    QVERIFY(!info.windowTitle);
    QVERIFY(info.icon);
}

void TestActiveApp::appIcon_data()
{
    QTest::addColumn<bool>("hasBundleIdentifier");
    QTest::addColumn<bool>("hasPath");
    QTest::addColumn<bool>("pathExists");
    QTest::addColumn<Resource>("resource");
    QTest::addColumn<Icon>("expected");

    QTest::newRow("bundle icon resource") << true << true << true << Resource::loadable << Icon::fromResource;
    QTest::newRow("workspace icon for the file") << true << true << true << Resource::none << Icon::fromWorkspace;
    QTest::newRow("unloadable resource gives none") << true << true << true << Resource::unloadable << Icon::none;
    QTest::newRow("no application for the identifier") << true << false << false << Resource::none << Icon::none;
    QTest::newRow("nothing at the path") << true << true << false << Resource::loadable << Icon::none;
    QTest::newRow("no bundle identifier") << false << true << true << Resource::loadable << Icon::none;
}

void TestActiveApp::appIcon()
{
    QFETCH(bool, hasBundleIdentifier);
    QFETCH(bool, hasPath);
    QFETCH(bool, pathExists);
    QFETCH(Resource, resource);
    QFETCH(Icon, expected);

    MemoryDesktop desktop;
    const QString bundleIdentifier = QStringLiteral("org.example.Writer");
    RunningApplication application = desktop.frontmost(QStringLiteral("Writer"), 300, bundleIdentifier);
    if (!hasBundleIdentifier) {
        application.bundleIdentifier.reset();
        desktop.workspace->setFrontmostApplication(application);
    }
    if (hasPath)
        desktop.workspace->setApplicationPath(bundleIdentifier, kAppPath);
    if (!pathExists)
        desktop.workspace->removeFile(kAppPath);
    const QImage resourceImage = solid(Qt::red);
    const QImage fileIcon = solid(Qt::blue);
    desktop.workspace->setFileIcon(kAppPath, fileIcon);
    if (resource != Resource::none)
        desktop.workspace->setImageResource(kAppPath, QStringLiteral("AppIcon"), kResourcePath);
    if (resource == Resource::loadable)
        desktop.workspace->setImageFile(kResourcePath, resourceImage);

    const std::optional<QImage> icon = ActiveApp::shared().appIcon();
    switch (expected) {
    case Icon::none:
        QVERIFY(!icon);
        break;
    case Icon::fromResource:
        QVERIFY(icon);
        QCOMPARE(*icon, resourceImage);
        break;
    case Icon::fromWorkspace:
        QVERIFY(icon);
        QCOMPARE(*icon, fileIcon);
        break;
    }
    if (resource != Resource::none)
        QCOMPARE(desktop.workspace->iconRequests(), 0);
    if (!hasBundleIdentifier)
        QCOMPARE(desktop.workspace->lookups(), 0);

    // A found icon is kept: the second call asks nobody. No icon is kept: the second call tries again.
    const int lookups = desktop.workspace->lookups();
    const std::optional<QImage> again = ActiveApp::shared().appIcon();
    QCOMPARE(again.has_value(), icon.has_value());
    if (icon) {
        QCOMPARE(*again, *icon);
        QCOMPARE(desktop.workspace->lookups(), lookups);
    } else {
        QCOMPARE(desktop.workspace->lookups() > lookups, hasBundleIdentifier);
    }
}

void TestActiveApp::aNewPlatformForgetsTheIcons()
{
    const QString bundleIdentifier = QStringLiteral("org.example.Writer");
    const auto iconOnDesktop = [&](const QImage& image) {
        MemoryDesktop desktop;
        desktop.frontmost(QStringLiteral("Writer"), 300, bundleIdentifier);
        desktop.workspace->setApplicationPath(bundleIdentifier, kAppPath);
        desktop.workspace->setFileIcon(kAppPath, image);
        return ActiveApp::shared().appIcon();
    };
    QCOMPARE(iconOnDesktop(solid(Qt::red)), std::optional(solid(Qt::red)));
    QCOMPARE(iconOnDesktop(solid(Qt::green)), std::optional(solid(Qt::green)));
}

QTEST_GUILESS_MAIN(TestActiveApp)
#include "tst_ActiveApp.moc"
