#include "platform/Platform.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"
#include "settings/Defaults.h"
#include "support/WarningCounter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// While it lives, every write of this process past the given size fails with EFBIG (SIGXFSZ ignored), as a
// write to a full disk fails with ENOSPC: a real failing write, without mounting a small file system.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{bytes, m_previous.rlim_max};
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isActive() const { return m_active; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_active = false;
};

} // namespace

// The settings file: typed round trips, atomic replacement, broken files set aside, several writers.
class TestJsonFileUserDefaults : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path() const { return m_dir->filePath(QStringLiteral("TavolinAI/settings.json")); }

    QJsonObject fileContents() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QStringList setAsideFiles() const
    {
        return QDir(QFileInfo(path()).absolutePath())
            .entryList({QStringLiteral("settings.json.corrupt-*")}, QDir::Files);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void defaultPathFollowsXdgConfigHome()
    {
        qputenv("XDG_CONFIG_HOME", m_dir->path().toUtf8());
        QCOMPARE(JsonFileUserDefaults::defaultFilePath(), m_dir->path() + QStringLiteral("/TavolinAI/settings.json"));
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(JsonFileUserDefaults::defaultFilePath(),
                 QDir::homePath() + QStringLiteral("/.config/TavolinAI/settings.json"));
    }

    void valuesKeepTheirTypeAcrossInstances_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("text") << QVariant(QStringLiteral("gpt-4o"));
        QTest::newRow("text \"true\"") << QVariant(QStringLiteral("true"));
        QTest::newRow("text \"1\"") << QVariant(QStringLiteral("1"));
        QTest::newRow("empty text") << QVariant(QString());
        QTest::newRow("non-ASCII text") << QVariant(QStringLiteral("Grüße, 世界 🙂"));
        QTest::newRow("JSON-like text") << QVariant(QStringLiteral("{\"carbonKeyCode\":36,\"carbonModifiers\":2304}"));
    }

    void valuesKeepTheirTypeAcrossInstances()
    {
        QFETCH(QVariant, value);
        {
            JsonFileUserDefaults defaults(path());
            if (value.typeId() == QMetaType::Bool)
                defaults.setBool(QStringLiteral("key"), value.toBool());
            else
                defaults.setString(QStringLiteral("key"), value.toString());
            QCOMPARE(defaults.object(QStringLiteral("key")), value);
        }
        const JsonFileUserDefaults reopened(path());
        const QVariant read = reopened.object(QStringLiteral("key"));
        QCOMPARE(read.typeId(), value.typeId());
        QCOMPARE(read, value);
    }

    void missingFileReadsEmptyAndIsNotCreatedByReading()
    {
        const JsonFileUserDefaults defaults(path());
        QVERIFY(!defaults.object(QStringLiteral("autoCompleteEnabled")).isValid());
        QVERIFY(!QFile::exists(path()));
    }

    void removeTakesTheKeyOutOfTheFile()
    {
        JsonFileUserDefaults defaults(path());
        defaults.setBool(QStringLiteral("a"), true);
        defaults.setString(QStringLiteral("b"), QStringLiteral("x"));
        defaults.removeObject(QStringLiteral("a"));
        QVERIFY(!defaults.object(QStringLiteral("a")).isValid());
        QCOMPARE(fileContents(), QJsonObject({{QStringLiteral("b"), QStringLiteral("x")}}));
    }

    void writeReplacesTheFileInsteadOfRewritingIt()
    {
        JsonFileUserDefaults defaults(path());
        defaults.setString(QStringLiteral("model"), QStringLiteral("old"));
        // A reader that opened the file before a write keeps seeing a whole file: the old one. An
        // in-place rewrite (truncate, then write) would show it a partial or new file instead.
        QFile before(path());
        QVERIFY(before.open(QIODevice::ReadOnly));
        defaults.setString(QStringLiteral("model"), QStringLiteral("new"));
        QCOMPARE(QJsonDocument::fromJson(before.readAll()).object().value(QStringLiteral("model")).toString(),
                 QStringLiteral("old"));
        QCOMPARE(fileContents().value(QStringLiteral("model")).toString(), QStringLiteral("new"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(QFileInfo(path()).absolutePath()).entryList({QStringLiteral("settings.json*")}, QDir::Files),
                 QStringList{QStringLiteral("settings.json")});
    }

    void brokenFileReadsAsEmptyAndIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("garbage") << QByteArray("\x01\x02not json");
        QTest::newRow("cut short mid-write") << QByteArray("{\"autoCompleteEnabled\": fal");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("an array") << QByteArray("[true]");
        QTest::newRow("a bare string") << QByteArray("\"text\"");
    }

    void brokenFileReadsAsEmptyAndIsKeptAside()
    {
        QFETCH(QByteArray, bytes);
        writeFile(bytes);
        const WarningCounter warnings;
        JsonFileUserDefaults defaults(path());
        QVERIFY(!defaults.object(QStringLiteral("autoCompleteEnabled")).isValid());
        QVERIFY(!defaults.object(QStringLiteral("other")).isValid());

        const QStringList aside = setAsideFiles();
        QCOMPARE(aside.size(), 1);
        QFile kept(QFileInfo(path()).absolutePath() + QLatin1Char('/') + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);

        // The next write starts a fresh file; the warning came once for all of it.
        defaults.setBool(QStringLiteral("autoCompleteEnabled"), false);
        QCOMPARE(fileContents(), QJsonObject({{QStringLiteral("autoCompleteEnabled"), false}}));
        QCOMPARE(warnings.warnings().size(), 1);
        QVERIFY(warnings.warnings().first().contains(aside.first()));
    }

    // A write that fails (a full disk) leaves the file as it was, says so once, and keeps the values in memory;
    // after a save that works, the next failure is said again.
    void failedWriteKeepsTheFileAndSaysSoOncePerFailure()
    {
        const QByteArray before = R"({"autoCompleteEnabled": false, "openAISelectedModel": "gpt-4o"})";
        writeFile(before);
        JsonFileUserDefaults defaults(path());
        const WarningCounter warnings;
        {
            const FileSizeLimit limit(8);
            QVERIFY(limit.isActive());
            defaults.setBool(QStringLiteral("autoInsertInAppEnabled"), true);
            defaults.setString(QStringLiteral("activeAIProvider"), QStringLiteral("Ollama"));
        }
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(QDir(QFileInfo(path()).absolutePath()).entryList({QStringLiteral("settings.json*")}, QDir::Files),
                 QStringList{QStringLiteral("settings.json")});
        QCOMPARE(warnings.warnings().size(), 1);
        QVERIFY(warnings.warnings().first().startsWith(QStringLiteral("🔴 Settings could not be saved")));
        QVERIFY2(warnings.warnings().first().contains(QStringLiteral("File too large")),
                 qPrintable(warnings.warnings().first()));
        QCOMPARE(defaults.object(QStringLiteral("autoInsertInAppEnabled")), QVariant(true));
        QCOMPARE(defaults.object(QStringLiteral("activeAIProvider")), QVariant(QStringLiteral("Ollama")));
        QCOMPARE(defaults.object(QStringLiteral("openAISelectedModel")), QVariant(QStringLiteral("gpt-4o")));

        // Room again: everything kept in memory is saved, and nothing more is said.
        defaults.setBool(QStringLiteral("shortcutReminderEnabled"), false);
        const QJsonObject saved{{QStringLiteral("autoCompleteEnabled"), false},
                                {QStringLiteral("openAISelectedModel"), QStringLiteral("gpt-4o")},
                                {QStringLiteral("autoInsertInAppEnabled"), true},
                                {QStringLiteral("activeAIProvider"), QStringLiteral("Ollama")},
                                {QStringLiteral("shortcutReminderEnabled"), false}};
        QCOMPARE(fileContents(), saved);
        QCOMPARE(warnings.warnings().size(), 1);

        {
            const FileSizeLimit limit(8);
            defaults.setBool(QStringLiteral("shortcutReminderEnabled"), true);
        }
        QCOMPARE(fileContents(), saved);
        QCOMPARE(warnings.warnings().size(), 2);
    }

    void foreignValuesComeBackAsTheyAre()
    {
        writeFile(R"({"n": 3, "nothing": null, "list": [1]})");
        const JsonFileUserDefaults defaults(path());
        // Present but neither Bool nor text: the reader decides (the settings read their default).
        for (const QString& key : {QStringLiteral("n"), QStringLiteral("nothing"), QStringLiteral("list")}) {
            const QVariant value = defaults.object(key);
            QVERIFY(value.isValid());
            QVERIFY(value.typeId() != QMetaType::Bool && value.typeId() != QMetaType::QString);
        }
        QVERIFY(setAsideFiles().isEmpty());
    }

    void twoInstancesKeepEachOthersKeys()
    {
        JsonFileUserDefaults first(path());
        JsonFileUserDefaults second(path());
        first.setString(QStringLiteral("openAISelectedModel"), QStringLiteral("gpt-4o"));
        second.setBool(QStringLiteral("autoCompleteEnabled"), false);
        first.setBool(QStringLiteral("shortcutReminderEnabled"), true);
        const QJsonObject expected{{QStringLiteral("openAISelectedModel"), QStringLiteral("gpt-4o")},
                                   {QStringLiteral("autoCompleteEnabled"), false},
                                   {QStringLiteral("shortcutReminderEnabled"), true}};
        QCOMPARE(fileContents(), expected);
    }

    void ownKeyWinsOverAnotherWriterAndIsNeverLost()
    {
        JsonFileUserDefaults mine(path());
        mine.setString(QStringLiteral("ollamaServerURL"), QStringLiteral("http://mine:11434"));
        // Another program replaces the file with one that lacks our key.
        writeFile(R"({"foreign": true})");
        mine.setBool(QStringLiteral("autoInsertInAppEnabled"), true);
        const QJsonObject contents = fileContents();
        QCOMPARE(contents.value(QStringLiteral("ollamaServerURL")).toString(), QStringLiteral("http://mine:11434"));
        QCOMPARE(contents.value(QStringLiteral("foreign")), QJsonValue(true));
        QCOMPARE(contents.value(QStringLiteral("autoInsertInAppEnabled")), QJsonValue(true));
    }

    void handEditedFileReadThroughTheSettings_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text \"true\" under a Bool key")
            << QByteArray(R"("autoInsertInAppEnabled": "true")") << "autoInsertInAppEnabled"
            << "false";
        QTest::newRow("number under a Bool key") << QByteArray(R"("autoCompleteEnabled": 0)") << "autoCompleteEnabled"
                                                 << "true";
        QTest::newRow("Bool under a Bool key") << QByteArray(R"("autoCompleteEnabled": false)") << "autoCompleteEnabled"
                                               << "false";
        QTest::newRow("number under a text key") << QByteArray(R"("openAISelectedModel": 4)") << "openAISelectedModel"
                                                 << "gpt-4o";
        QTest::newRow("null under a text key") << QByteArray(R"("ollamaServerURL": null)") << "ollamaServerURL"
                                               << "http://localhost:11434";
        QTest::newRow("provider in lower case")
            << QByteArray(R"("activeAIProvider": "anthropic")") << "activeAIProvider"
            << "OpenAI";
        QTest::newRow("provider by its raw value")
            << QByteArray(R"("activeAIProvider": "Gemini")") << "activeAIProvider"
            << "Gemini";
    }

    void handEditedFileReadThroughTheSettings()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, read);
        QFETCH(QString, expected);
        writeFile("{" + line + "}");
        PlatformServices services;
        services.userDefaults = std::make_shared<JsonFileUserDefaults>(path());
        Platform::install(services);
        const Defaults& defaults = Defaults::shared();
        const QHash<QString, std::function<QString()>> readers{
            {QStringLiteral("autoInsertInAppEnabled"),
             [&] { return QVariant(defaults.autoInsertInAppEnabled()).toString(); }},
            {QStringLiteral("autoCompleteEnabled"),
             [&] { return QVariant(defaults.autoCompleteEnabled()).toString(); }},
            {QStringLiteral("openAISelectedModel"), [&] { return defaults.openAISelectedModel(); }},
            {QStringLiteral("ollamaServerURL"), [&] { return defaults.ollamaServerURL(); }},
            {QStringLiteral("activeAIProvider"), [&] { return AIProviders::rawValue(defaults.activeAIProvider()); }}};
        QCOMPARE(readers.value(read)(), expected);
        // Reading never rewrites the file, nor sets it aside.
        QCOMPARE(fileContents(), QJsonDocument::fromJson("{" + line + "}").object());
        QVERIFY(setAsideFiles().isEmpty());
        Platform::install({});
    }

    void brokenFileFoundAtWriteTimeIsKeptAsideToo()
    {
        JsonFileUserDefaults defaults(path());
        defaults.setBool(QStringLiteral("a"), true);
        writeFile("{broken");
        const WarningCounter warnings;
        defaults.setBool(QStringLiteral("b"), true);
        QCOMPARE(setAsideFiles().size(), 1);
        QCOMPARE(fileContents(), QJsonObject({{QStringLiteral("a"), true}, {QStringLiteral("b"), true}}));
        QCOMPARE(warnings.warnings().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestJsonFileUserDefaults)
#include "tst_JsonFileUserDefaults.moc"
