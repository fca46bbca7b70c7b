#include "platform/Platform.h"
#include "platform/memory/MemoryBundle.h"
#include "signals/AppVersion.h"
#include "signals/XCEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <cstdio>

namespace {

// The information dictionaries the child runs read, by name.
std::optional<QVariantMap> dictionaryNamed(const QString& name)
{
    if (name == QLatin1String("identifier"))
        return QVariantMap{{"CFBundleIdentifier", "com.corbrook.tavolinai"}};
    if (name == QLatin1String("numberIdentifier"))
        return QVariantMap{{"CFBundleIdentifier", 42}};
    if (name == QLatin1String("noIdentifier"))
        return QVariantMap{{"CFBundleShortVersionString", "1.0.0"}};
    if (name == QLatin1String("emptyDictionary"))
        return QVariantMap{};
    return std::nullopt;
}

// Child mode: answers XCEnvironment::bundleIdentifier() for one dictionary on stdout, twice, with the
// bundle emptied in between: the dictionary is read once and kept.
int runChild(const QString& dictionary)
{
    auto bundle = std::make_shared<MemoryBundle>(dictionaryNamed(dictionary));
    PlatformServices services;
    services.bundle = bundle;
    Platform::install(services);
    const std::optional<QString> first = XCEnvironment::bundleIdentifier();
    bundle->setInfoDictionary(QVariantMap{{"CFBundleIdentifier", "changed"}});
    const std::optional<QString> second = XCEnvironment::bundleIdentifier();
    std::printf("%s|%s|reads=%d\n",
                first ? qPrintable(*first) : "<none>",
                second ? qPrintable(*second) : "<none>",
                bundle->readCount());
    return 0;
}

} // namespace

class TestXCEnvironment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void currentAppVersion_data()
    {
        QTest::addColumn<std::optional<QVariantMap>>("dictionary");
        QTest::addColumn<std::optional<QString>>("version");
        QTest::newRow("text") << std::optional<QVariantMap>(QVariantMap{{"CFBundleShortVersionString", "1.2.3"}})
                              << std::optional<QString>(QStringLiteral("1.2.3"));
        QTest::newRow("number") << std::optional<QVariantMap>(QVariantMap{{"CFBundleShortVersionString", 1.2}})
                                << std::optional<QString>();
        QTest::newRow("no entry") << std::optional<QVariantMap>(QVariantMap{{"CFBundleIdentifier", "x"}})
                                  << std::optional<QString>();
        QTest::newRow("no dictionary") << std::optional<QVariantMap>() << std::optional<QString>();
    }

    void currentAppVersion()
    {
        QFETCH(std::optional<QVariantMap>, dictionary);
        QFETCH(std::optional<QString>, version);
        PlatformServices services;
        services.bundle = std::make_shared<MemoryBundle>(dictionary);
        Platform::install(services);
        QCOMPARE(::currentAppVersion(), version);
    }

    void bundleIdentifier_data()
    {
        QTest::addColumn<QString>("dictionary");
        QTest::addColumn<bool>("stops");
        QTest::addColumn<QString>("output");
        QTest::newRow("text") << "identifier" << false << "com.corbrook.tavolinai|com.corbrook.tavolinai|reads=1";
        QTest::newRow("number: absent") << "numberIdentifier" << false << "<none>|<none>|reads=1";
        QTest::newRow("key missing") << "noIdentifier" << true
                                     << "Given `CFBundleIdentifier` key not found on the Info.plist content";
        QTest::newRow("empty dictionary")
            << "emptyDictionary" << true << "Given `CFBundleIdentifier` key not found on the Info.plist content";
        QTest::newRow("no dictionary") << "none" << true << "An error occurred while reading Info.plist content";
    }

    void bundleIdentifier()
    {
        QFETCH(QString, dictionary);
        QFETCH(bool, stops);
        QFETCH(QString, output);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), dictionary});
        QVERIFY(child.waitForFinished(30000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        const QString err = QString::fromUtf8(child.readAllStandardError());
        if (stops) {
            QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
            QVERIFY2(err.contains(output), qPrintable(err));
            QVERIFY(out.isEmpty());
        } else {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(out, output);
        }
    }

    void aNewPlatformIsReadAfresh()
    {
        PlatformServices services;
        services.bundle = std::make_shared<MemoryBundle>(QVariantMap{{"CFBundleIdentifier", "first"}});
        Platform::install(services);
        QCOMPARE(XCEnvironment::bundleIdentifier(), std::optional<QString>(QStringLiteral("first")));
        services.bundle = std::make_shared<MemoryBundle>(QVariantMap{{"CFBundleIdentifier", "second"}});
        Platform::install(services);
        QCOMPARE(XCEnvironment::bundleIdentifier(), std::optional<QString>(QStringLiteral("second")));
    }

    void twoAbsentIdentifiersCountAsTheSame()
    {
        QVERIFY(XCEnvironment::isSameApplication(std::nullopt, std::nullopt));
        QVERIFY(!XCEnvironment::isSameApplication(QStringLiteral("a"), std::nullopt));
        QVERIFY(XCEnvironment::isSameApplication(QStringLiteral("a"), QStringLiteral("a")));
    }
};

Q_DECLARE_METATYPE(std::optional<QVariantMap>)
Q_DECLARE_METATYPE(std::optional<QString>)

int main(int argc, char* argv[])
{
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestXCEnvironment test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_XCEnvironment.moc"
