#include "platform/Platform.h"
#include "platform/linux/desktop/QtResourceBundle.h"
#include "signals/AppVersion.h"
#include "signals/XCEnvironment.h"

#include <QTemporaryFile>
#include <QTest>

// The information dictionary built into the program from the project's identifier and version.
class TestQtResourceBundle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtInDictionaryNamesTheApplication()
    {
        PlatformServices services;
        services.bundle = std::make_shared<QtResourceBundle>();
        Platform::install(services);
        QCOMPARE(XCEnvironment::bundleIdentifier(), std::optional<QString>(QStringLiteral("com.corbrook.tavolinai")));
        QCOMPARE(currentAppVersion(), std::optional<QString>(QStringLiteral(TAV_PROJECT_VERSION)));
    }

    void unreadableDictionaryIsNone_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not JSON") << QByteArray("<plist/>");
        QTest::newRow("an array") << QByteArray("[]");
    }

    void unreadableDictionaryIsNone()
    {
        QFETCH(QByteArray, contents);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(contents);
        file.flush();
        QCOMPARE(QtResourceBundle(file.fileName()).infoDictionary(), std::nullopt);
    }

    void missingResourceIsNone()
    {
        QCOMPARE(QtResourceBundle(QStringLiteral(":/NoSuchInfo.json")).infoDictionary(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestQtResourceBundle)
#include "tst_QtResourceBundle.moc"
