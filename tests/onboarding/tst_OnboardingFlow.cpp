#include "OnboardingTestDesktop.h"
#include "onboarding/OnboardingAccessibilityView.h"
#include "onboarding/OnboardingAccessibilityViewModel.h"
#include "onboarding/OnboardingExperimentalFeaturesView.h"
#include "onboarding/OnboardingHotkeyPresetView.h"
#include "onboarding/OnboardingHotkeySelectionView.h"
#include "onboarding/OnboardingIntroductionView.h"
#include "onboarding/OnboardingProviderKeyView.h"
#include "onboarding/OnboardingView.h"
#include "platform/KeyCodes.h"
#include "settings/Defaults.h"
#include "settingswindow/ShortcutSettingsView.h"
#include "signals/GlobalHotkeys.h"
#include "ui/HotkeyRecorder.h"
#include "ui/SystemColors.h"

#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using Step = OnboardingView::Step;

Q_DECLARE_METATYPE(Step)

namespace {

template <typename Page>
Page* pageOf(const OnboardingView& view)
{
    auto* page = qobject_cast<Page*>(view.page());
    if (!page)
        qFatal("the flow shows another page");
    return page;
}

// A page that shows a stored key has it before the test types.
void waitForKey(OnboardingProviderKeyView* page)
{
    if (page->keyField()->isEnabled())
        return;
    QSignalSpy loaded(page, &OnboardingProviderKeyView::loaded);
    QVERIFY(loaded.wait(5000));
}

} // namespace

class TestOnboardingFlow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<OnboardingTestDesktop> m_test;
    const QString m_name = QStringLiteral("showFloatingPromptPanel");

    std::unique_ptr<OnboardingView> makeFlow(Step step = Step::introduction) const { return m_test->makeFlow(step); }
    // Leaves the experimental-features page and waits for the trust test made on the Accessibility page.
    bool understood(OnboardingView& flow)
    {
        QSignalSpy tested(&flow, &OnboardingView::accessibilityTrustTested);
        pageOf<OnboardingExperimentalFeaturesView>(flow)->understoodButton()->click();
        return tested.wait(5000);
    }

private Q_SLOTS:
    void init() { m_test = std::make_unique<OnboardingTestDesktop>(); }
    void cleanup() { m_test.reset(); }

    void stepFromRawValue_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<bool>("exists");
        QTest::newRow("-1") << -1 << false;
        QTest::newRow("0 introduction") << 0 << true;
        QTest::newRow("6 gemini") << 6 << true;
        QTest::newRow("7") << 7 << false;
    }

    void stepFromRawValue()
    {
        QFETCH(int, raw);
        QFETCH(bool, exists);
        const std::optional<Step> step = OnboardingView::stepFromRawValue(raw);
        QCOMPARE(step.has_value(), exists);
        if (exists)
            QCOMPARE(static_cast<int>(*step), raw);
    }

    // Without the permission: every page in order, the skip links, and the completion at the end with the
    // keys left as they were.
    void walksForwardInOrderAndCompletes()
    {
        const auto flow = makeFlow();
        QSignalSpy steps(flow.get(), &OnboardingView::stepDidChange);
        QSignalSpy completed(flow.get(), &OnboardingView::flowCompleted);

        pageOf<OnboardingIntroductionView>(*flow)->startButton()->click();
        QVERIFY(understood(*flow));
        QCOMPARE(flow->step(), Step::accessibility);
        pageOf<OnboardingAccessibilityView>(*flow)->skipLink()->click();
        pageOf<OnboardingHotkeySelectionView>(*flow)->nextButton()->click();
        pageOf<OnboardingProviderKeyView>(*flow)->nextButton()->click();
        QCOMPARE(flow->step(), Step::anthropic);
        pageOf<OnboardingProviderKeyView>(*flow)->skipLink()->click();
        QCOMPARE(flow->step(), Step::gemini);
        QVERIFY(!Defaults::shared().hasOnboardingFlowCompletedOnce());
        pageOf<OnboardingProviderKeyView>(*flow)->nextButton()->click();

        QList<Step> order;
        for (const QList<QVariant>& change : steps)
            order.append(change.first().value<Step>());
        QCOMPARE(order,
                 QList<Step>({Step::experimentalFeatures,
                              Step::accessibility,
                              Step::hotkeySelection,
                              Step::openAI,
                              Step::anthropic,
                              Step::gemini}));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(m_test->desktop.userDefaults->object(QStringLiteral("hasOnboardingFlowCompletedOnce")),
                 QVariant(true));
        Defaults::shared().waitForPendingKeychainWrites();
        for (const char* key : {"openAIAPIKey", "anthropicAPIKey", "geminiAPIKey"})
            QCOMPARE(m_test->desktop.keychain->read(QString::fromLatin1(key)), std::nullopt);
    }

    void geminiSkipLinkCompletesToo()
    {
        const auto flow = makeFlow(Step::gemini);
        QSignalSpy completed(flow.get(), &OnboardingView::flowCompleted);
        pageOf<OnboardingProviderKeyView>(*flow)->skipLink()->click();
        QCOMPARE(completed.size(), 1);
        QVERIFY(Defaults::shared().hasOnboardingFlowCompletedOnce());
    }

    void grantedPermissionSkipsTheAccessibilityPage()
    {
        m_test->desktop.accessibility->setTrusted(true);
        const auto flow = makeFlow(Step::experimentalFeatures);
        QVERIFY(understood(*flow));
        QCOMPARE(flow->step(), Step::hotkeySelection);
        QVERIFY(qobject_cast<OnboardingHotkeySelectionView*>(flow->page()));
        // The test never asks the user.
        QVERIFY(!m_test->desktop.accessibility->trustPrompts().contains(true));
    }

    void accessibilityPageStaysUntilThePermissionIsSeen()
    {
        const auto flow = makeFlow(Step::experimentalFeatures);
        QVERIFY(understood(*flow));
        auto* page = pageOf<OnboardingAccessibilityView>(*flow);
        QSignalSpy notYet(page->vm(), &OnboardingAccessibilityViewModel::permissionCheckedNotGranted);
        page->vm()->checkPermission();
        QVERIFY(notYet.wait(5000));
        QCOMPARE(flow->step(), Step::accessibility);

        // Granted meanwhile: the next test moves the flow on.
        m_test->desktop.accessibility->setTrusted(true);
        QSignalSpy steps(flow.get(), &OnboardingView::stepDidChange);
        page->vm()->checkPermission();
        QVERIFY(steps.wait(5000));
        QCOMPARE(flow->step(), Step::hotkeySelection);
    }

    void viewModelTestsOnEveryTickUntilGranted()
    {
        OnboardingAccessibilityViewModel vm(std::chrono::milliseconds(10), nullptr);
        QSignalSpy notYet(&vm, &OnboardingAccessibilityViewModel::permissionCheckedNotGranted);
        QSignalSpy granted(&vm, &OnboardingAccessibilityViewModel::accessibilityPermissionGrantedChanged);
        QVERIFY(!vm.accessibilityPermissionGranted());
        QTRY_VERIFY(notYet.size() >= 2);
        m_test->desktop.accessibility->setTrusted(true);
        QVERIFY(granted.wait(5000));
        QVERIFY(vm.accessibilityPermissionGranted());
        // Once seen, it stays so and the ticks stop asking.
        m_test->desktop.accessibility->setTrusted(false);
        const qsizetype asked = m_test->desktop.accessibility->trustPrompts().size();
        vm.checkPermission();
        QCOMPARE(m_test->desktop.accessibility->trustPrompts().size(), asked);
        QVERIFY(vm.accessibilityPermissionGranted());
        QCOMPARE(granted.size(), 1);
    }

    void grantPermissionsOpensTheSettingsAndStays()
    {
        const auto flow = makeFlow(Step::accessibility);
        pageOf<OnboardingAccessibilityView>(*flow)->grantButton()->click();
        QCOMPARE(m_test->desktop.workspace->openedURLs(),
                 QList<QUrl>({QUrl(QStringLiteral(
                     "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"))}));
        QCOMPARE(flow->step(), Step::accessibility);
    }

    void hotkeyPresetStoredAndShownByTheRecorder_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("carbonModifiers");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Ctrl+Alt+Space (no click)") << -1 << 2304 << "Ctrl+Alt+Space";
        QTest::newRow("Ctrl+Shift+Space") << 1 << 768 << "Ctrl+Shift+Space";
        QTest::newRow("Alt+Space") << 2 << 2048 << "Alt+Space";
    }

    void hotkeyPresetStoredAndShownByTheRecorder()
    {
        QFETCH(int, row);
        QFETCH(int, carbonModifiers);
        QFETCH(QString, shown);
        std::unique_ptr<HotkeyRecorder> recorder(ShortcutSettingsView::makeRecorder(*m_test->hotkeys, m_name, nullptr));
        const auto flow = makeFlow(Step::hotkeySelection);
        auto* page = pageOf<OnboardingHotkeySelectionView>(*flow);
        if (row >= 0)
            QTest::mouseClick(page->rows().at(row), Qt::LeftButton, {}, QPoint(5, 5));

        page->nextButton()->click();
        QCOMPARE(flow->step(), Step::openAI);
        const std::optional<HotkeyBinding> binding = m_test->hotkeys->binding(m_name);
        QVERIFY(binding);
        QCOMPARE(binding->carbonKeyCode, 49);
        QCOMPARE(binding->carbonModifiers, carbonModifiers);
        const QVariant stored = m_test->desktop.userDefaults->object(GlobalHotkeys::userDefaultsKey(m_name));
        QCOMPARE(HotkeyBinding::fromJson(stored.toString()), binding);
        QCOMPARE(recorder->editor()->keySequence(), QKeySequence(shown));
    }

    void oneRowIsDrawnChosen()
    {
        const auto flow = makeFlow(Step::hotkeySelection);
        auto* page = pageOf<OnboardingHotkeySelectionView>(*flow);
        const auto blueRows = [page] {
            int count = 0;
            for (OnboardingHotkeyPresetView* row : page->rows())
                count += row->borderColor() == SystemColors::color(SystemColor::blue) ? 1 : 0;
            return count;
        };
        QCOMPARE(blueRows(), 1);
        QVERIFY(page->rows().at(0)->selected());
        QTest::mouseClick(page->rows().at(2), Qt::LeftButton, {}, QPoint(page->rows().at(2)->width() - 3, 3));
        QCOMPARE(blueRows(), 1);
        QVERIFY(page->rows().at(2)->selected());
        QCOMPARE(page->selectedPresetIndex(), 2);
        // Key caps and plus signs: three and two, three and two, two and one.
        const QList<std::pair<int, int>> shape{{3, 2}, {3, 2}, {2, 1}};
        for (qsizetype i = 0; i < shape.size(); ++i) {
            QCOMPARE(page->rows().at(i)->findChildren<QWidget*>(QStringLiteral("keyCap")).size(), shape.at(i).first);
            QCOMPARE(page->rows().at(i)->findChildren<QLabel*>(QStringLiteral("plus")).size(), shape.at(i).second);
        }
    }

    void keyPagesStoreWhatIsTypedAndShowWhatIsStored()
    {
        m_test->desktop.keychain->store(QStringLiteral("openAIAPIKey"), QStringLiteral("sk-old"));
        const auto flow = makeFlow(Step::openAI);
        auto* openAI = pageOf<OnboardingProviderKeyView>(*flow);
        waitForKey(openAI);
        QCOMPARE(openAI->keyField()->text(), QStringLiteral("sk-old"));
        QCOMPARE(openAI->keyField()->echoMode(), QLineEdit::Normal);
        openAI->keyField()->selectAll();
        QTest::keyClick(openAI->keyField(), Qt::Key_Delete);
        openAI->nextButton()->click();
        Defaults::shared().waitForPendingKeychainWrites();
        QCOMPARE(m_test->desktop.keychain->read(QStringLiteral("openAIAPIKey")), std::nullopt);

        auto* anthropic = pageOf<OnboardingProviderKeyView>(*flow);
        waitForKey(anthropic);
        QCOMPARE(anthropic->keyField()->text(), QString());
        QTest::keyClicks(anthropic->keyField(), QStringLiteral("ant-typed"));
        // Return neither stores again nor moves on.
        QTest::keyClick(anthropic->keyField(), Qt::Key_Return);
        QCOMPARE(flow->step(), Step::anthropic);
        anthropic->skipLink()->click();
        Defaults::shared().waitForPendingKeychainWrites();
        QCOMPARE(m_test->desktop.keychain->read(QStringLiteral("anthropicAPIKey")),
                 std::optional<QString>("ant-typed"));
        QCOMPARE(flow->step(), Step::gemini);
    }

    void keyPagesDiffer_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("OpenAI") << Step::openAI << "OpenAI"
                                << "sk-";
        QTest::newRow("Anthropic") << Step::anthropic << "Anthropic"
                                   << "ant-";
        QTest::newRow("Gemini") << Step::gemini << "Gemini"
                                << "gm-";
    }

    void keyPagesDiffer()
    {
        QFETCH(Step, step);
        QFETCH(QString, title);
        QFETCH(QString, prefix);
        const auto flow = makeFlow(step);
        auto* page = pageOf<OnboardingProviderKeyView>(*flow);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), title);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("pageDescription"))->text(),
                 "Enable AI integration with your " + title + " API key.");
        const QString sample = page->keyField()->placeholderText();
        QVERIFY(sample.startsWith(prefix));
        QCOMPARE(sample.size() - prefix.size(), 32);
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("providerLogo"))->pixmap().isNull());
    }

    void everyPageMeasures800By620()
    {
        for (int raw = 0; raw <= 6; ++raw) {
            const auto flow = makeFlow(*OnboardingView::stepFromRawValue(raw));
            QCOMPARE(flow->page()->size(), QSize(800, 620));
            QCOMPARE(flow->size(), QSize(800, 620));
        }
    }

    void agreementLinksOpenTheConfiguredPages()
    {
        m_test->desktop.bundle->setInfoDictionary(QVariantMap{
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.corbrook.tavolinai")},
            {OnboardingIntroductionView::privacyPolicyKey(), QStringLiteral("https://example.org/privacy.html")},
            {OnboardingIntroductionView::termsOfUseKey(), QStringLiteral("not an address")}});
        const auto flow = makeFlow();
        QLabel* agreement = pageOf<OnboardingIntroductionView>(*flow)->agreement();
        const QString html = agreement->text();
        QCOMPARE(html.count(QStringLiteral("<a ")), 2);
        QVERIFY(html.contains(QStringLiteral(">privacy policy</a>")));
        QVERIFY(html.contains(QStringLiteral(">terms of use</a>")));
        QCOMPARE(html.count(QStringLiteral("text-decoration: underline")), 2);
        Q_EMIT agreement->linkActivated(OnboardingIntroductionView::privacyPolicyKey());
        Q_EMIT agreement->linkActivated(OnboardingIntroductionView::termsOfUseKey());
        // An address that does not form a web address opens nothing.
        QCOMPARE(m_test->desktop.workspace->openedURLs(),
                 QList<QUrl>({QUrl(QStringLiteral("https://example.org/privacy.html"))}));

        // Nor does one of another kind than a web page.
        m_test->desktop.bundle->setInfoDictionary(
            QVariantMap{{OnboardingIntroductionView::termsOfUseKey(), QStringLiteral("file:///etc/hostname")}});
        Q_EMIT agreement->linkActivated(OnboardingIntroductionView::termsOfUseKey());
        QCOMPARE(m_test->desktop.workspace->openedURLs().size(), 1);
    }

    void experimentalDescriptionBreaksOnce()
    {
        const auto flow = makeFlow(Step::experimentalFeatures);
        const QString text = flow->page()->findChild<QLabel*>(QStringLiteral("pageDescription"))->text();
        QCOMPARE(text.count(QLatin1Char('\n')), 1);
        QVERIFY(text.section(QLatin1Char('\n'), 0, 0).endsWith(QStringLiteral("experimental.")));
    }
};

QTEST_MAIN(TestOnboardingFlow)
#include "tst_OnboardingFlow.moc"
