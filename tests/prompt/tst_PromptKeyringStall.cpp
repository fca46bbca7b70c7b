#include "platform/Platform.h"
#include "platform/linux/keyring/SecretServiceKeychain.h"
#include "platform/memory/MemoryUserDefaults.h"
#include "prompt/PromptViewModel.h"
#include "settings/Defaults.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <csignal>

using Indicator = PromptViewModel::ActionIndicator;

// A keyring daemon that has stopped answering (SIGSTOP) while the panel asks for an answer: the key
// read waits elsewhere, the panel's event loop keeps turning, and the request ends as one without a key.
class PromptKeyringStallTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void generationWithAStoppedKeyringKeepsTheEventLoopTurning()
    {
        auto keychain = std::make_shared<SecretServiceKeychain>(QStringLiteral("com.corbrook.tavolinai"));
        PlatformServices services;
        services.userDefaults = std::make_shared<MemoryUserDefaults>();
        services.keychain = keychain;
        Platform::install(services);
        Defaults::shared().setActiveAIProvider(AIProvider::openAI);
        // The key is there and readable while the daemon answers.
        keychain->store(QStringLiteral("openAIAPIKey"), QStringLiteral("sk-stall-test"));
        QCOMPARE(keychain->read(QStringLiteral("openAIAPIKey")), std::optional(QStringLiteral("sk-stall-test")));

        // The daemon of this session's bus, not any other on the machine.
        const QDBusReply<uint> pid =
            QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.freedesktop.secrets"));
        QVERIFY2(pid.isValid() && pid.value() > 0, qPrintable(pid.error().message()));
        QCOMPARE(::kill(pid_t(pid.value()), SIGSTOP), 0);
        const auto resume = qScopeGuard([&] { ::kill(pid_t(pid.value()), SIGCONT); });

        AIVendorService service;
        PromptViewModel vm(&service);
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        connect(&ticks, &QTimer::timeout, this, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        ticks.start(10);
        sinceTick.start();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not answer within")));
        vm.setPrompt(QStringLiteral("Hello there"));
        vm.askAI();
        QTRY_VERIFY_WITH_TIMEOUT(vm.sendViewState() == ViewState::error(), 30000);
        ticks.stop();

        QVERIFY(vm.actionIndicator());
        QCOMPARE(vm.actionIndicator()->kind(), Indicator::Kind::error);
        QVERIFY(vm.actionIndicator()->serviceError());
        QCOMPARE(vm.actionIndicator()->serviceError()->errorDescription(), QStringLiteral("Missing API Key"));
        // Waiting on the keyring would stand the loop still for its whole answer time; a busy machine's own
        // stalls are far shorter than half of it.
        const qint64 keyringWait = SecretServiceKeychain::defaultAnswerTimeout.count();
        QVERIFY2(longestGap < keyringWait / 2,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(longestGap)));
    }

    void cleanupTestCase()
    {
        Defaults::shared().waitForPendingKeychainWrites();
        Platform::install({});
    }
};

QTEST_GUILESS_MAIN(PromptKeyringStallTest)
#include "tst_PromptKeyringStall.moc"
