#include "platform/Platform.h"
#include "platform/memory/MemoryKeychain.h"
#include "settings/KeychainStorage.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Far longer than any call here takes on a loaded machine under the sanitizers; a call still running then
// waits on a hold and would never return.
constexpr auto stuckAfter = 30s;

} // namespace

// The ordering of one keychain item: writes never block, a later read sees the write, other items
// never wait. The in-memory keychain can hold writes back to make "pending" observable. A call that a
// fault makes wait on a hold fails its test instead of holding it until the test runner gives up.
class TestKeychainStorage : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<MemoryKeychain> m_keychain;

    void releaseHolds()
    {
        m_keychain->releaseWrites();
        m_keychain->releaseReads();
    }

    // Declared after a test's storages and threads, it releases the holds before they are waited for.
    auto holdsReleasedOnReturn()
    {
        return qScopeGuard([this] { releaseHolds(); });
    }

    // Waits for a call running on another thread; false when it had not returned within the bound. The holds
    // are then released so that it can end; one still running after that would keep the test for good, so
    // the test stops there.
    template <typename Result>
    bool settles(const std::future<Result>& call)
    {
        if (call.wait_for(stuckAfter) == std::future_status::ready)
            return true;
        releaseHolds();
        if (call.wait_for(stuckAfter) != std::future_status::ready)
            qFatal("A keychain storage call still runs with every hold released");
        return false;
    }

    // Makes the call on a thread of its own, which the hold may keep; false when it was kept.
    bool returns(const std::function<void()>& call) { return settles(std::async(std::launch::async, call)); }

private Q_SLOTS:
    void init()
    {
        m_keychain = std::make_shared<MemoryKeychain>();
        PlatformServices services;
        services.keychain = m_keychain;
        Platform::install(services);
    }

    void cleanup() { releaseHolds(); }

    void absentItemReadsAsEmptyText()
    {
        const KeychainStorage storage(QStringLiteral("openAIAPIKey"));
        QCOMPARE(storage.wrappedValue(), QString());
    }

    void writeReturnsAtOnceAndAReadAfterItWaitsForIt()
    {
        const KeychainStorage storage(QStringLiteral("openAIAPIKey"));
        std::future<QString> read;
        const auto release = holdsReleasedOnReturn();
        m_keychain->holdWrites();
        QVERIFY2(returns([&storage] { storage.setWrappedValue(QStringLiteral("sk-1")); }),
                 "the write waited for the keychain");
        QVERIFY(m_keychain->waitUntilWriteIsHeld());

        read = std::async(std::launch::async, [&storage] { return storage.wrappedValue(); });
        QCOMPARE(read.wait_for(100ms), std::future_status::timeout);
        m_keychain->releaseWrites();
        QVERIFY2(settles(read), "the read still waited once the write was let through");
        QCOMPARE(read.get(), QStringLiteral("sk-1"));
    }

    void pendingWriteOfOneItemNeverDelaysAnother()
    {
        const KeychainStorage openAI(QStringLiteral("openAIAPIKey"));
        const KeychainStorage gemini(QStringLiteral("geminiAPIKey"));
        m_keychain->store(QStringLiteral("geminiAPIKey"), QStringLiteral("g"));
        const auto release = holdsReleasedOnReturn();
        m_keychain->holdWrites();
        QVERIFY2(returns([&openAI] { openAI.setWrappedValue(QStringLiteral("sk-1")); }),
                 "the write waited for the keychain");
        QVERIFY(m_keychain->waitUntilWriteIsHeld());
        QString read;
        QVERIFY2(returns([&] { read = gemini.wrappedValue(); }), "a read of another item waited on the held write");
        m_keychain->releaseWrites();
        QCOMPARE(read, QStringLiteral("g"));
    }

    void readsOfOneItemRunSideBySide()
    {
        const KeychainStorage storage(QStringLiteral("openAIAPIKey"));
        m_keychain->store(QStringLiteral("openAIAPIKey"), QStringLiteral("sk-1"));
        m_keychain->holdReads();
        std::future<QString> first = std::async(std::launch::async, [&storage] { return storage.wrappedValue(); });
        std::future<QString> second = std::async(std::launch::async, [&storage] { return storage.wrappedValue(); });
        const auto release = holdsReleasedOnReturn();
        // Both are inside the keychain at once, neither waiting for the other.
        QVERIFY(m_keychain->waitUntilReadsAreHeld(2));
        m_keychain->releaseReads();
        QVERIFY(settles(first) && settles(second));
        QCOMPARE(first.get(), QStringLiteral("sk-1"));
        QCOMPARE(second.get(), QStringLiteral("sk-1"));
    }

    void writeWaitsForTheReadBeforeItWhichSeesTheOldText()
    {
        const KeychainStorage storage(QStringLiteral("openAIAPIKey"));
        m_keychain->store(QStringLiteral("openAIAPIKey"), QStringLiteral("old"));
        m_keychain->holdReads();
        std::future<QString> earlier = std::async(std::launch::async, [&storage] { return storage.wrappedValue(); });
        const auto release = holdsReleasedOnReturn();
        QVERIFY(m_keychain->waitUntilReadsAreHeld(1));
        // Returns at once although a read is in flight, and is not stored while that read runs.
        QVERIFY2(returns([&storage] { storage.setWrappedValue(QStringLiteral("new")); }),
                 "the write waited for the read in flight");
        QCOMPARE(earlier.wait_for(50ms), std::future_status::timeout);
        QCOMPARE(m_keychain->items().value(QStringLiteral("openAIAPIKey")), QStringLiteral("old"));
        m_keychain->releaseReads();
        QVERIFY(settles(earlier));
        QCOMPARE(earlier.get(), QStringLiteral("old"));
        QCOMPARE(storage.wrappedValue(), QStringLiteral("new"));
    }

    void onlyTheNewestPendingWriteIsStored()
    {
        const KeychainStorage storage(QStringLiteral("openAIAPIKey"));
        const auto release = holdsReleasedOnReturn();
        m_keychain->holdWrites();
        QVERIFY2(returns([&storage] { storage.setWrappedValue(QStringLiteral("s")); }),
                 "the write waited for the keychain");
        QVERIFY(m_keychain->waitUntilWriteIsHeld());
        // Typing while the first store is under way: each keystroke replaces the pending text.
        QVERIFY2(returns([&storage] {
                     for (const QString& text : {QStringLiteral("sk"), QStringLiteral("sk-"), QStringLiteral("sk-9")})
                         storage.setWrappedValue(text);
                 }),
                 "a write waited for the one under way");
        m_keychain->releaseWrites();
        QCOMPARE(storage.wrappedValue(), QStringLiteral("sk-9"));
        QCOMPARE(m_keychain->operations(),
                 QStringList({QStringLiteral("store openAIAPIKey"), QStringLiteral("store openAIAPIKey")}));
    }

    void emptyTextRemovesAndSpacesAreStored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("operation");
        QTest::newRow("empty") << QString() << "remove openAIAPIKey";
        QTest::newRow("one space") << " "
                                   << "store openAIAPIKey";
        QTest::newRow("tab and newline") << "\t\n"
                                         << "store openAIAPIKey";
    }

    void emptyTextRemovesAndSpacesAreStored()
    {
        QFETCH(QString, text);
        QFETCH(QString, operation);
        const KeychainStorage storage(QStringLiteral("openAIAPIKey"));
        storage.setWrappedValue(QStringLiteral("before"));
        storage.setWrappedValue(text);
        QCOMPARE(storage.wrappedValue(), text);
        QCOMPARE(m_keychain->operations().constLast(), operation);
    }

    void destructionStoresEveryPendingWrite()
    {
        m_keychain->holdWrites();
        // The hold is released when the check below is done, or after a second at the latest: a destructor
        // that waits is released by the deadline; one that does not wait fails the check every time.
        std::promise<void> checked;
        std::future<void> checkDone = checked.get_future();
        std::thread releaser;
        const auto joinReleaser = qScopeGuard([&] {
            checked.set_value();
            if (releaser.joinable())
                releaser.join();
        });
        {
            const KeychainStorage storage(QStringLiteral("anthropicAPIKey"));
            const bool returned = returns([&storage] { storage.setWrappedValue(QStringLiteral("last words")); });
            if (!returned || !m_keychain->waitUntilWriteIsHeld()) {
                releaseHolds();
                QFAIL(returned ? "the write never reached the keychain" : "the write waited for the keychain");
            }
            releaser = std::thread([this, &checkDone] {
                checkDone.wait_for(1s);
                m_keychain->releaseWrites();
            });
        }
        QCOMPARE(m_keychain->items().value(QStringLiteral("anthropicAPIKey")), QStringLiteral("last words"));
    }

    void everyReadSeesTheWriteBeforeIt()
    {
        // Several items written and read back on several threads at once, each without pause.
        const QStringList keys{QStringLiteral("openAIAPIKey"),
                               QStringLiteral("ollamaAPIKey"),
                               QStringLiteral("anthropicAPIKey"),
                               QStringLiteral("geminiAPIKey")};
        std::vector<std::unique_ptr<KeychainStorage>> storages;
        for (const QString& key : keys)
            storages.push_back(std::make_unique<KeychainStorage>(key));
        std::atomic<int> stale{0};
        std::vector<std::thread> threads;
        for (const auto& storage : storages) {
            threads.emplace_back([item = storage.get(), &stale] {
                for (int i = 0; i < 300; ++i) {
                    const QString text = (i % 7 == 0) ? QString() : QStringLiteral("key-%1").arg(i);
                    item->setWrappedValue(text);
                    if (item->wrappedValue() != text)
                        ++stale;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(stale.load(), 0);
    }

    void withoutKeychainReadsAreEmptyAndWritesDropped()
    {
        Platform::install(PlatformServices{});
        const KeychainStorage storage(QStringLiteral("openAIAPIKey"));
        storage.setWrappedValue(QStringLiteral("sk"));
        storage.waitForPendingWrites();
        QCOMPARE(storage.wrappedValue(), QString());
    }
};

QTEST_GUILESS_MAIN(TestKeychainStorage)
#include "tst_KeychainStorage.moc"
