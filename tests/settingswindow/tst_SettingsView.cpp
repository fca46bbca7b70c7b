#include "FixtureHttpServer.h"
#include "platform/KeyCodes.h"
#include "prompt/PromptViewModel.h"
#include "settings/Defaults.h"
#include "settingswindow/GeneralSettingsView.h"
#include "settingswindow/OllamaSettingsView.h"
#include "settingswindow/SettingsView.h"
#include "settingswindow/ShortcutSettingsView.h"
#include "signals/GlobalHotkeys.h"
#include "support/MemoryDesktop.h"
#include "support/PromptPanelHotkey.h"
#include "support/ProviderBaseUrls.h"
#include "ui/HotkeyRecorder.h"
#include "ui/SecureInputView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using Tabs = SettingsView::Tabs;
using Reply = FixtureHttpServer::Reply;

Q_DECLARE_METATYPE(Tabs)

namespace {

// The labels of a form's rows, top to bottom.
QStringList rowLabels(QFormLayout* form)
{
    QStringList labels;
    for (int row = 0; row < form->rowCount(); ++row) {
        if (auto* item = form->itemAt(row, QFormLayout::LabelRole))
            labels.append(static_cast<QLabel*>(item->widget())->text());
    }
    return labels;
}

} // namespace

class TestSettingsView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::unique_ptr<GlobalHotkeys> m_hotkeys;
    const QString m_name = QStringLiteral("showFloatingPromptPanel");

    std::unique_ptr<SettingsView> makeView()
    {
        auto view = std::make_unique<SettingsView>(*m_hotkeys);
        // Every key field has its stored key before the test looks at it.
        for (SecureInputView* input : view->findChildren<SecureInputView*>()) {
            if (!input->field()->isEnabled()) {
                QSignalSpy loaded(input, &SecureInputView::loaded);
                if (!loaded.wait(5000))
                    qFatal("the key field never got its stored key");
            }
        }
        return view;
    }
    template <typename View>
    View* tab(const SettingsView& view, Tabs tag)
    {
        return qobject_cast<View*>(view.tab(tag));
    }
    ProviderSettingsView* providerTab(const SettingsView& view, Tabs tag)
    {
        return qobject_cast<ProviderSettingsView*>(view.tab(tag));
    }

private Q_SLOTS:
    void init()
    {
        m_desktop = std::make_unique<MemoryDesktop>(MemoryDesktop::Start::editor);
        m_hotkeys = promptPanelHotkeys();
    }

    void cleanup()
    {
        m_hotkeys.reset();
        m_desktop.reset();
    }

    void sixTabsInOrder()
    {
        const auto view = makeView();
        QTabWidget* tabs = view->tabView();
        QCOMPARE(tabs->count(), 6);
        const QStringList titles{"General", "Hotkeys", "OpenAI", "Gemini", "Ollama", "Anthropic"};
        for (int i = 0; i < tabs->count(); ++i) {
            QCOMPARE(tabs->tabText(i), titles.at(i));
            QVERIFY2(!tabs->tabIcon(i).isNull(), qPrintable(titles.at(i)));
        }
        QVERIFY(tab<GeneralSettingsView>(*view, Tabs::general));
        QVERIFY(tab<ShortcutSettingsView>(*view, Tabs::keyboardShortcuts));
        QVERIFY(dynamic_cast<OllamaSettingsView*>(view->tab(Tabs::ollama)));
        QCOMPARE(tabs->currentIndex(), 0);
    }

    void defaultsShownWithNothingStored()
    {
        const auto view = makeView();
        GeneralSettingsView* general = tab<GeneralSettingsView>(*view, Tabs::general);
        QCOMPARE(general->providerPicker()->currentText(), QStringLiteral("OpenAI"));
        QVERIFY(general->autoCompletion()->isChecked());
        QVERIFY(!general->autoInsertInApp()->isChecked());
        QVERIFY(!general->shortcutReminder()->isChecked());
        QVERIFY(general->crashReporting()->isChecked());
        QVERIFY(!general->launchAtLogin()->isChecked());

        const QList<std::pair<Tabs, QString>> models{{Tabs::openAI, "gpt-4o"},
                                                     {Tabs::gemini, "models/gemini-pro"},
                                                     {Tabs::ollama, "llama3"},
                                                     {Tabs::anthropic, "claude-2.0"}};
        for (const auto& [tag, model] : models) {
            ProviderSettingsView* provider = providerTab(*view, tag);
            QCOMPARE(provider->modelPicker()->currentText(), model);
            QCOMPARE(provider->apiKeyInput()->field()->text(), QString());
            QCOMPARE(provider->apiKeyInput()->field()->echoMode(), QLineEdit::Password);
        }
        QCOMPARE(providerTab(*view, Tabs::ollama)->serverURLField()->text(), QStringLiteral("http://localhost:11434"));
        // Nothing was written by showing the defaults.
        QVERIFY(!m_desktop->userDefaults->object(QStringLiteral("activeAIProvider")).isValid());
        QVERIFY(!m_desktop->userDefaults->object(QStringLiteral("openAISelectedModel")).isValid());
    }

    void storedProviderText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lower-case openai reads as the default") << "openai"
                                                                << "OpenAI";
        QTest::newRow("lower-case anthropic reads as the default") << "anthropic"
                                                                   << "OpenAI";
        QTest::newRow("Gemini") << "Gemini"
                                << "Gemini";
        QTest::newRow("Ollama") << "Ollama"
                                << "Ollama";
    }

    void storedProviderText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        m_desktop->userDefaults->setString(QStringLiteral("activeAIProvider"), stored);
        const auto view = makeView();
        QCOMPARE(tab<GeneralSettingsView>(*view, Tabs::general)->providerPicker()->currentText(), shown);
        // Showing it rewrites nothing.
        QCOMPARE(m_desktop->userDefaults->object(QStringLiteral("activeAIProvider")).toString(), stored);
    }

    void providerPickerRowsInCaseOrder()
    {
        const auto view = makeView();
        QComboBox* picker = tab<GeneralSettingsView>(*view, Tabs::general)->providerPicker();
        QStringList rows;
        for (int i = 0; i < picker->count(); ++i)
            rows.append(picker->itemText(i));
        QCOMPARE(rows, QStringList({"Anthropic", "Ollama", "OpenAI", "Gemini"}));
    }

    // The picker stores the provider at once, and the prompt panel's next request goes to that provider
    // with its stored model.
    void pickedProviderTakesTheNextRequest()
    {
        FixtureHttpServer server;
        QVERIFY(server.listen());
        const ProviderBaseUrls providers(server);
        Defaults::shared().setGeminiAPIKey(QStringLiteral("gm-fixture"));
        Defaults::shared().setGeminiSelectedModel(QStringLiteral("models/gemini-1.5-pro"));

        const auto view = makeView();
        QComboBox* picker = tab<GeneralSettingsView>(*view, Tabs::general)->providerPicker();
        QTest::keyClick(picker, Qt::Key_End); // the last row, Gemini
        QCOMPARE(picker->currentText(), QStringLiteral("Gemini"));
        QCOMPARE(m_desktop->userDefaults->object(QStringLiteral("activeAIProvider")).toString(),
                 QStringLiteral("Gemini"));

        AIVendorService service;
        PromptViewModel vm(&service);
        QTest::ignoreMessage(QtInfoMsg, "Activation state did change: activated");
        vm.activationStateDidChange(AppState::AppActivationState::activated);
        vm.setPrompt(QStringLiteral("Hello there"));
        server.enqueue(Reply::body(500, "application/json", "{}"));
        vm.askAI();
        QVERIFY(server.waitForRequests(1));
        const QString path = QString::fromUtf8(server.requests().first().target);
        QVERIFY2(path.contains(QStringLiteral("models/gemini-1.5-pro:streamGenerateContent")), qPrintable(path));
        QVERIFY(QTest::qWaitFor([&vm] { return vm.generateTask() && vm.generateTask()->isFinished(); }, 10000));
    }

    void switchesStoreEachChange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("initiallyOn");
        QTest::newRow("auto complete") << "autoCompleteEnabled" << true;
        QTest::newRow("auto insert") << "autoInsertInAppEnabled" << false;
        QTest::newRow("shortcut reminder") << "shortcutReminderEnabled" << false;
        QTest::newRow("crash reporting") << "crashReportingEnabled" << true;
    }

    void switchesStoreEachChange()
    {
        QFETCH(QString, key);
        QFETCH(bool, initiallyOn);
        const auto view = makeView();
        GeneralSettingsView* general = tab<GeneralSettingsView>(*view, Tabs::general);
        const QHash<QString, QCheckBox*> boxes{{"autoCompleteEnabled", general->autoCompletion()},
                                               {"autoInsertInAppEnabled", general->autoInsertInApp()},
                                               {"shortcutReminderEnabled", general->shortcutReminder()},
                                               {"crashReportingEnabled", general->crashReporting()}};
        QCheckBox* box = boxes.value(key);
        QCOMPARE(box->isChecked(), initiallyOn);
        box->click();
        QCOMPARE(m_desktop->userDefaults->object(key), QVariant(!initiallyOn));
        box->click();
        QCOMPARE(m_desktop->userDefaults->object(key), QVariant(initiallyOn));
    }

    void experimentalSwitchesCarryTheirMark()
    {
        const auto view = makeView();
        GeneralSettingsView* general = tab<GeneralSettingsView>(*view, Tabs::general);
        QCOMPARE(general->autoCompletion()->toolTip(), QStringLiteral("This is an experimental feature."));
        QCOMPARE(general->autoInsertInApp()->toolTip(), QStringLiteral("This is an experimental feature."));
        QVERIFY(general->shortcutReminder()->toolTip().isEmpty());
        QCOMPARE(general->findChildren<QLabel*>(QStringLiteral("sparkles")).size(), 2);
    }

    void launchAtLoginFollowsTheLoginItems()
    {
        const auto view = makeView();
        QCheckBox* box = tab<GeneralSettingsView>(*view, Tabs::general)->launchAtLogin();
        box->click();
        QVERIFY(m_desktop->loginItems->isEnabled());
        QVERIFY(box->isChecked());
        // A refused change leaves the box telling the truth.
        m_desktop->loginItems->setFails(true);
        box->click();
        QVERIFY(m_desktop->loginItems->isEnabled());
        QVERIFY(box->isChecked());
    }

    void modelPickerStoresTheChosenName()
    {
        const auto view = makeView();
        QComboBox* picker = providerTab(*view, Tabs::openAI)->modelPicker();
        const int row = picker->findText(QStringLiteral("gpt-4o-mini"));
        QVERIFY(row >= 0);
        while (picker->currentIndex() != row)
            QTest::keyClick(picker, picker->currentIndex() < row ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(m_desktop->userDefaults->object(QStringLiteral("openAISelectedModel")).toString(),
                 QStringLiteral("gpt-4o-mini"));
    }

    void unlistedStoredModelSelectsNoRow()
    {
        Defaults::shared().setOpenAISelectedModel(QStringLiteral("gpt-9"));
        const auto view = makeView();
        QCOMPARE(providerTab(*view, Tabs::openAI)->modelPicker()->currentIndex(), -1);
        QCOMPARE(Defaults::shared().openAISelectedModel(), QStringLiteral("gpt-9"));
    }

    void eyeButtonShowsAndMasksTheSameText()
    {
        Defaults::shared().setOpenAIAPIKey(QStringLiteral("sk-stored"));
        const auto view = makeView();
        SecureInputView* input = providerTab(*view, Tabs::openAI)->apiKeyInput();
        QCOMPARE(input->title(), QStringLiteral("API Key"));
        QCOMPARE(input->field()->text(), QStringLiteral("sk-stored"));
        QVERIFY(input->isSecured());
        QCOMPARE(input->eyeSymbol(), QStringLiteral("eye.slash"));
        QCOMPARE(input->field()->echoMode(), QLineEdit::Password);

        input->eyeButton()->trigger();
        QVERIFY(!input->isSecured());
        QCOMPARE(input->eyeSymbol(), QStringLiteral("eye"));
        QCOMPARE(input->field()->echoMode(), QLineEdit::Normal);
        QCOMPARE(input->field()->text(), QStringLiteral("sk-stored"));

        input->eyeButton()->trigger();
        QVERIFY(input->isSecured());
        QCOMPARE(input->eyeSymbol(), QStringLiteral("eye.slash"));
        QCOMPARE(input->field()->echoMode(), QLineEdit::Password);
        QCOMPARE(input->field()->text(), QStringLiteral("sk-stored"));
    }

    void keyFieldsWriteEveryEdit_data()
    {
        QTest::addColumn<Tabs>("tag");
        QTest::addColumn<QString>("item");
        QTest::newRow("OpenAI") << Tabs::openAI << "openAIAPIKey";
        QTest::newRow("Gemini") << Tabs::gemini << "geminiAPIKey";
        QTest::newRow("Ollama") << Tabs::ollama << "ollamaAPIKey";
        QTest::newRow("Anthropic") << Tabs::anthropic << "anthropicAPIKey";
    }

    void keyFieldsWriteEveryEdit()
    {
        QFETCH(Tabs, tag);
        QFETCH(QString, item);
        const auto view = makeView();
        QLineEdit* field = providerTab(*view, tag)->apiKeyInput()->field();
        QTest::keyClicks(field, QStringLiteral("k-1"));
        Defaults::shared().waitForPendingKeychainWrites();
        QCOMPARE(m_desktop->keychain->read(item), std::optional<QString>(QStringLiteral("k-1")));
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Backspace);
        Defaults::shared().waitForPendingKeychainWrites();
        QCOMPARE(m_desktop->keychain->read(item), std::optional<QString>(QStringLiteral("k")));
        QTest::keyClick(field, Qt::Key_Backspace);
        Defaults::shared().waitForPendingKeychainWrites();
        QCOMPARE(m_desktop->keychain->read(item), std::nullopt);
    }

    // The keyring may keep a read waiting: the tabs are built without waiting for it, and the field takes
    // no typing until the stored key has arrived.
    void aKeyReadNeverHoldsTheGuiThread()
    {
        m_desktop->keychain->store(QStringLiteral("openAIAPIKey"), QStringLiteral("sk-slow"));
        m_desktop->keychain->holdReads();
        auto released = qScopeGuard([this] { m_desktop->keychain->releaseReads(); });
        SettingsView view(*m_hotkeys);
        QVERIFY(m_desktop->keychain->waitUntilReadsAreHeld(1));
        SecureInputView* input = providerTab(view, Tabs::openAI)->apiKeyInput();
        QVERIFY(!input->field()->isEnabled());
        QSignalSpy loaded(input, &SecureInputView::loaded);
        m_desktop->keychain->releaseReads();
        QVERIFY(loaded.wait(5000));
        QVERIFY(input->field()->isEnabled());
        QCOMPARE(input->field()->text(), QStringLiteral("sk-slow"));
    }

    void ollamaTabHasThreeRows()
    {
        Defaults::shared().setOllamaAPIKey(QStringLiteral("ol-key"));
        const auto view = makeView();
        ProviderSettingsView* ollama = providerTab(*view, Tabs::ollama);
        QCOMPARE(rowLabels(ollama->form()), QStringList({"Server URL", "API Key", "Selected Model"}));
        QCOMPARE(rowLabels(providerTab(*view, Tabs::openAI)->form()), QStringList({"API Key", "Selected Model"}));
        // The key is shown again; the server address is stored as typed, unchecked.
        QCOMPARE(ollama->apiKeyInput()->field()->text(), QStringLiteral("ol-key"));
        QLineEdit* server = ollama->serverURLField();
        server->selectAll();
        QTest::keyClicks(server, QStringLiteral("not a url"));
        QCOMPARE(m_desktop->userDefaults->object(QStringLiteral("ollamaServerURL")).toString(),
                 QStringLiteral("not a url"));
    }

    void hotkeyTabShowsTheBindingAndFollowsChanges()
    {
        const auto view = makeView();
        HotkeyRecorder* recorder = tab<ShortcutSettingsView>(*view, Tabs::keyboardShortcuts)->recorder();
        QCOMPARE(recorder->editor()->keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+Return")));
        // The onboarding presets set the binding elsewhere: the open tab shows it at once.
        m_hotkeys->setBinding(m_name, KeyCodes::space, KeyCodes::ModifierFlag::command | KeyCodes::ModifierFlag::shift);
        QCOMPARE(recorder->editor()->keySequence(), QKeySequence(QStringLiteral("Ctrl+Shift+Space")));
        recorder->clearButton()->click();
        QCOMPARE(m_desktop->userDefaults->object(GlobalHotkeys::userDefaultsKey(m_name)), QVariant(false));
        QVERIFY(recorder->editor()->keySequence().isEmpty());
    }

    void frameOf500By300AtLeast()
    {
        SettingsView view(*m_hotkeys);
        QVERIFY(view.minimumSizeHint().width() >= 500);
        QVERIFY(view.minimumSizeHint().height() >= 300);
        QCOMPARE(view.tabButtons().size(), 6);
        view.tabButtons().at(static_cast<int>(Tabs::ollama))->click();
        QCOMPARE(view.tabView()->currentIndex(), static_cast<int>(Tabs::ollama));
    }
};

QTEST_MAIN(TestSettingsView)
#include "tst_SettingsView.moc"
