// A settings file of any content: every setting and the hotkey are read without crashing, then one setting
// is changed, with the file read at start-up or replaced behind the application's back. The change must keep every
// other value the file held, with its type, and a file that could not be read must be kept aside byte for byte.
#include "platform/Platform.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"
#include "settings/Defaults.h"
#include "signals/GlobalHotkeys.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path& configHome()
{
    static fs::path path;
    return path;
}

fs::path settingsFolder()
{
    return configHome() / "TavolinAI";
}

fs::path settingsFile()
{
    return settingsFolder() / "settings.json";
}

std::vector<fs::path> setAsideFiles()
{
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(settingsFolder())) {
        if (entry.path().filename().string().starts_with("settings.json.corrupt-"))
            found.push_back(entry.path());
    }
    return found;
}

QByteArray fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

void writeFile(const QByteArray& bytes)
{
    std::ofstream(settingsFile(), std::ios::binary).write(bytes.constData(), bytes.size());
}

// A file as the application writes it, holding every setting and the hotkey.
QByteArray soundFile()
{
    return QByteArrayLiteral("{\n"
                             "    \"GlobalHotkey_showFloatingPromptPanel\": "
                             "\"{\\\"carbonKeyCode\\\":49,\\\"carbonModifiers\\\":256}\",\n"
                             "    \"activeAIProvider\": \"ollama\",\n"
                             "    \"anthropicSelectedModel\": \"claude-3-5-sonnet-20240620\",\n"
                             "    \"autoCompleteEnabled\": false,\n"
                             "    \"autoInsertInAppEnabled\": true,\n"
                             "    \"crashReportingEnabled\": false,\n"
                             "    \"geminiSelectedModel\": \"models/gemini-1.5-pro\",\n"
                             "    \"hasOnboardingFlowCompletedOnce\": true,\n"
                             "    \"ollamaSelectedModel\": \"llama3:8b\",\n"
                             "    \"ollamaServerURL\": \"http://localhost:11434\",\n"
                             "    \"openAISelectedModel\": \"gpt-4o\",\n"
                             "    \"shortcutReminderEnabled\": true\n"
                             "}\n");
}

// Every key of the object with an equal value, a text still a text and a Bool still a Bool; and nothing
// more in the file.
bool holdsExactly(const JsonFileUserDefaults& userDefaults, const QJsonObject& expected)
{
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const QVariant stored = userDefaults.object(it.key());
        const QVariant wanted = it.value().toVariant();
        if (stored != wanted || (stored.typeId() == QMetaType::QString) != (wanted.typeId() == QMetaType::QString)
            || (stored.typeId() == QMetaType::Bool) != (wanted.typeId() == QMetaType::Bool))
            return false;
    }
    return QJsonDocument::fromJson(fileBytes(settingsFile())).object().keys() == expected.keys();
}

// The warning about a broken file comes once per reader, so once per input: it would drown the fuzzer's output.
void dropMessages(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type == QtFatalMsg)
        std::abort();
}

Defaults& settings()
{
    // Its keychain items are never touched: only the user-defaults settings are read and written here.
    static Defaults defaults;
    return defaults;
}

void readEverySetting(const Defaults& defaults)
{
    (void)defaults.activeAIProvider();
    (void)defaults.openAISelectedModel();
    (void)defaults.anthropicSelectedModel();
    (void)defaults.geminiSelectedModel();
    (void)defaults.ollamaSelectedModel();
    (void)defaults.ollamaServerURL();
    (void)defaults.autoCompleteEnabled();
    (void)defaults.autoInsertInAppEnabled();
    (void)defaults.shortcutReminderEnabled();
    (void)defaults.hasOnboardingFlowCompletedOnce();
    (void)defaults.crashReportingEnabled();
}

struct Change
{
    QString key;
    QJsonValue value;
};

// One change the settings window could make, chosen by the input so that it lands on keys of every kind.
Change changeOneSetting(Defaults& defaults, uint8_t choice)
{
    switch (choice % 4) {
    case 0: {
        const bool enabled = !defaults.autoCompleteEnabled();
        defaults.setAutoCompleteEnabled(enabled);
        return {QStringLiteral("autoCompleteEnabled"), enabled};
    }
    case 1:
        defaults.setOllamaServerURL(QStringLiteral("http://127.0.0.1:11434"));
        return {QStringLiteral("ollamaServerURL"), QStringLiteral("http://127.0.0.1:11434")};
    case 2:
        defaults.setActiveAIProvider(AIProvider::anthropic);
        return {QStringLiteral("activeAIProvider"), AIProviders::rawValue(AIProvider::anthropic)};
    default:
        defaults.setHasOnboardingFlowCompletedOnce(true);
        return {QStringLiteral("hasOnboardingFlowCompletedOnce"), true};
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Memory-backed when the machine has it: each input costs a few file replacements.
    char shared[] = "/dev/shm/tav-fuzz-settings-XXXXXX";
    char temporary[] = "/tmp/tav-fuzz-settings-XXXXXX";
    const char* home = mkdtemp(shared);
    if (!home)
        home = mkdtemp(temporary);
    if (!home)
        std::abort();
    configHome() = home;
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(configHome(), ignored);
    });
    setenv("XDG_CONFIG_HOME", home, 1);
    fs::create_directories(settingsFolder());
    qInstallMessageHandler(dropMessages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // Even sizes: the input is the file at start-up. Odd sizes: the application started on a sound file and
    // the input is what another instance (or a hand edit) left there before the change is written, so the
    // change goes through the re-read and merge. Trailing blanks let the fuzzer pick either for any text.
    const bool replacedWhileRunning = size % 2;
    const uint8_t changeChoice = uint8_t(size / 2);

    for (const fs::directory_entry& entry : fs::directory_iterator(settingsFolder()))
        fs::remove(entry.path());
    writeFile(replacedWhileRunning ? soundFile() : input);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(input, &error);
    const bool readable = error.error == QJsonParseError::NoError && document.isObject();
    QJsonObject expected = readable ? document.object() : QJsonObject();

    const auto reader = std::make_shared<JsonFileUserDefaults>();
    PlatformServices services;
    services.userDefaults = reader;
    Platform::install(services);

    Defaults& defaults = settings();
    readEverySetting(defaults);
    // As at start-up: naming the hotkey stores its default when the file holds nothing under its key.
    const QString hotkeyName = HotkeyName::showFloatingPromptPanel();
    const QString hotkeyKey = GlobalHotkeys::userDefaultsKey(hotkeyName);
    (void)GlobalHotkeys::shared().description(hotkeyName);
    if (!replacedWhileRunning && !expected.contains(hotkeyKey))
        expected.insert(hotkeyKey, HotkeyName::showFloatingPromptPanelDefault().toJson());

    if (replacedWhileRunning)
        writeFile(input);
    const Change change = changeOneSetting(defaults, changeChoice);
    expected.insert(change.key, change.value);

    // What was set aside is the input itself, and only a file that could not be read is set aside.
    const std::vector<fs::path> aside = setAsideFiles();
    if (aside.size() != (readable ? 0u : 1u))
        __builtin_trap();
    if (!readable && fileBytes(aside.front()) != input)
        __builtin_trap();

    // This process and another start both see every value the file held and the change, each with its type.
    const JsonFileUserDefaults again;
    if (!holdsExactly(*reader, expected) || !holdsExactly(again, expected))
        __builtin_trap();
    if (setAsideFiles().size() != aside.size())
        __builtin_trap();

    Platform::install({});
    return 0;
}
