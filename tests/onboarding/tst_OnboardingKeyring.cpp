// The onboarding's key field against the real Secret Service of the private session (gnome-keyring): a key
// typed there or stored earlier is masked until the user asks to see it.
#include "onboarding/OnboardingOpenAIView.h"
#include "platform/Platform.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"
#include "platform/linux/keyring/SecretServiceKeychain.h"
#include "settings/Defaults.h"
#include "support/TestEnvironment.h"
#include "ui/SecureInputView.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

class TestOnboardingKeyring : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<SecretServiceKeychain> m_keychain;

    // The button the field draws for the show-and-hide action, where the user clicks.
    static QToolButton* eyeButtonOf(const QWidget* page)
    {
        const auto* input = page->findChild<SecureInputView*>();
        if (!input)
            return nullptr;
        for (QToolButton* button : input->field()->findChildren<QToolButton*>()) {
            if (button->defaultAction() == input->eyeButton())
                return button;
        }
        return nullptr;
    }

    // Nothing of the key is drawn: every character is a mask character.
    static bool masked(const QLineEdit* field, const QString& key)
    {
        return field->echoMode() == QLineEdit::Password && field->displayText().size() == key.size()
            && !field->displayText().contains(key.left(3));
    }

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

    void cleanup()
    {
        Defaults::shared().waitForPendingKeychainWrites();
        m_keychain->remove(QStringLiteral("openAIAPIKey"));
    }

    void cleanupTestCase() { Platform::install({}); }

    void keyIsMaskedUntilTheUserAsks_data()
    {
        QTest::addColumn<bool>("storedEarlier");
        QTest::addColumn<QString>("key");
        QTest::newRow("stored by an earlier run") << true << QStringLiteral("sk-stored-earlier-1234");
        QTest::newRow("typed on the page") << false << QStringLiteral("sk-typed-now-5678");
    }

    void keyIsMaskedUntilTheUserAsks()
    {
        QFETCH(bool, storedEarlier);
        QFETCH(QString, key);
        if (storedEarlier) {
            m_keychain->store(QStringLiteral("openAIAPIKey"), key);
            QCOMPARE(m_keychain->read(QStringLiteral("openAIAPIKey")), std::optional<QString>(key));
        }

        OnboardingStep step = OnboardingStep::openAI;
        OnboardingOpenAIView page({[&] { return step; }, [&](OnboardingStep next) { step = next; }},
                                  Default(DefaultsKeyPath::openAIAPIKey),
                                  nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The field takes typing once the stored key has been read.
        QLineEdit* field = page.keyField();
        QTRY_VERIFY_WITH_TIMEOUT(field->isEnabled(), 20000);
        if (storedEarlier) {
            QCOMPARE(field->text(), key);
        } else {
            QCOMPARE(field->text(), QString());
            QTest::keyClicks(field, key);
            Defaults::shared().waitForPendingKeychainWrites();
            QCOMPARE(m_keychain->read(QStringLiteral("openAIAPIKey")), std::optional<QString>(key));
        }
        QVERIFY2(masked(field, key), qPrintable(field->displayText()));

        // The eye shows the key, and masks it again.
        QToolButton* eye = eyeButtonOf(&page);
        QVERIFY(eye);
        QVERIFY(eye->isVisible());
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        QCOMPARE(field->displayText(), key);
        QTest::mouseClick(eye, Qt::LeftButton);
        QVERIFY(masked(field, key));
        QCOMPARE(field->text(), key);
        QCOMPARE(step, OnboardingStep::openAI);
    }
};

QTEST_MAIN(TestOnboardingKeyring)
#include "tst_OnboardingKeyring.moc"
