// The cost of one settings read at the moment of use: a user-defaults value from the settings file,
// and an API key from the Secret Service (skipped when none answers). And what typing a key costs the
// caller per keystroke while the keychain takes as long as a Secret Service store.
#include "platform/Platform.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"
#include "platform/linux/keyring/SecretServiceKeychain.h"
#include "settings/Defaults.h"
#include "support/BenchmarkMain.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace {

const QString identifier = QStringLiteral("com.corbrook.tavolinai.bench");

void userDefaultsRead(benchmark::State& state)
{
    QTemporaryDir dir;
    auto userDefaults = std::make_shared<JsonFileUserDefaults>(dir.filePath(QStringLiteral("settings.json")));
    userDefaults->setString(QStringLiteral("openAISelectedModel"), QStringLiteral("gpt-4o-mini"));
    userDefaults->setBool(QStringLiteral("autoCompleteEnabled"), false);
    PlatformServices services;
    services.userDefaults = userDefaults;
    Platform::install(services);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Defaults::shared().openAISelectedModel());
        benchmark::DoNotOptimize(Defaults::shared().autoCompleteEnabled());
    }
}
BENCHMARK(userDefaultsRead);

void keychainRead(benchmark::State& state)
{
    auto keychain = std::make_shared<SecretServiceKeychain>(identifier);
    keychain->store(QStringLiteral("openAIAPIKey"), QStringLiteral("sk-bench"));
    if (keychain->read(QStringLiteral("openAIAPIKey")) != QStringLiteral("sk-bench")) {
        state.SkipWithError("no usable Secret Service on this session bus");
        return;
    }
    PlatformServices services;
    services.keychain = keychain;
    Platform::install(services);
    for (auto _ : state)
        benchmark::DoNotOptimize(Defaults::shared().openAIAPIKey());
    keychain->remove(QStringLiteral("openAIAPIKey"));
}
BENCHMARK(keychainRead)->Unit(benchmark::kMillisecond);

// Stores as slowly as gnome-keyring does (about 15 ms).
class SlowKeychain : public Keychain
{
public:
    std::optional<QString> read(const QString&) const override { return std::nullopt; }
    void store(const QString&, const QString&) override { std::this_thread::sleep_for(std::chrono::milliseconds(15)); }
    void remove(const QString&) override { std::this_thread::sleep_for(std::chrono::milliseconds(15)); }
    void cancelPendingCalls() override { }
};

void keychainWriteFromTheCaller(benchmark::State& state)
{
    PlatformServices services;
    services.keychain = std::make_shared<SlowKeychain>();
    Platform::install(services);
    QString typed = QStringLiteral("sk-");
    for (auto _ : state) {
        typed.append(QLatin1Char('x'));
        Defaults::shared().setOllamaAPIKey(typed);
    }
    // Outside the timed loop: the stores themselves are not the caller's cost.
    Defaults::shared().waitForPendingKeychainWrites();
}
BENCHMARK(keychainWriteFromTheCaller)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
