// The key fields against the real Secret Service of the private session (gnome-keyring).
#include "platform/Platform.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"
#include "platform/linux/keyring/SecretServiceKeychain.h"
#include "settings/Defaults.h"
#include "settingswindow/OpenAISettingsView.h"
#include "support/TestEnvironment.h"
#include "ui/SecureInputView.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

class TestSettingsKeyring : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<SecretServiceKeychain> m_keychain;

private Q_SLOTS:
    void initTestCase()
    {
        TestEnvironment::isolateConfig();
        m_keychain = std::make_shared<SecretServiceKeychain>(QStringLiteral("com.corbrook.tavolinai.tests"));
        PlatformServices services;
        services.keychain = m_keychain;
        services.userDefaults = std::make_shared<JsonFileUserDefaults>();
        Platform::install(services);
    }

    void cleanupTestCase()
    {
        Defaults::shared().waitForPendingKeychainWrites();
        Platform::install({});
    }

    // Each character typed or deleted is written; the emptied field leaves no item behind.
    void aKeyTypedThenDeletedLeavesNoItem()
    {
        OpenAISettingsView tab(Default(DefaultsKeyPath::openAIAPIKey), Default(DefaultsKeyPath::openAISelectedModel));
        SecureInputView* input = tab.apiKeyInput();
        QSignalSpy loaded(input, &SecureInputView::loaded);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(input->field()->text(), QString());

        const QString key = QStringLiteral("sk-typed-1");
        QTest::keyClicks(input->field(), key);
        Defaults::shared().waitForPendingKeychainWrites();
        QCOMPARE(m_keychain->read(QStringLiteral("openAIAPIKey")), std::optional<QString>(key));

        for (qsizetype i = 0; i < key.size(); ++i)
            QTest::keyClick(input->field(), Qt::Key_Backspace);
        QCOMPARE(input->field()->text(), QString());
        Defaults::shared().waitForPendingKeychainWrites();
        QCOMPARE(m_keychain->read(QStringLiteral("openAIAPIKey")), std::nullopt);
    }

    void aStoredKeyIsShownMasked()
    {
        m_keychain->store(QStringLiteral("openAIAPIKey"), QStringLiteral("sk-from-keyring"));
        OpenAISettingsView tab(Default(DefaultsKeyPath::openAIAPIKey), Default(DefaultsKeyPath::openAISelectedModel));
        QSignalSpy loaded(tab.apiKeyInput(), &SecureInputView::loaded);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(tab.apiKeyInput()->field()->text(), QStringLiteral("sk-from-keyring"));
        QCOMPARE(tab.apiKeyInput()->field()->echoMode(), QLineEdit::Password);
        m_keychain->remove(QStringLiteral("openAIAPIKey"));
    }
};

QTEST_MAIN(TestSettingsKeyring)
#include "tst_SettingsKeyring.moc"
