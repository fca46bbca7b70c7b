#include "OnboardingTestDesktop.h"
#include "onboarding/OnboardingAccessibilityView.h"
#include "onboarding/OnboardingAccessibilityViewModel.h"
#include "onboarding/OnboardingExperimentalFeaturesView.h"
#include "onboarding/OnboardingHotkeyPreset.h"
#include "onboarding/OnboardingHotkeyPresetView.h"
#include "onboarding/OnboardingHotkeySelectionView.h"
#include "onboarding/OnboardingIntroductionView.h"
#include "onboarding/OnboardingProviderKeyView.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/VideoFrameImage.h"
#include "platform/KeyCodes.h"
#include "settings/Defaults.h"
#include "settingswindow/ShortcutSettingsView.h"
#include "signals/GlobalHotkeys.h"
#include "support/KeyPageLoaded.h"
#include "ui/HotkeyRecorder.h"
#include "ui/SystemColors.h"

#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QtTest>
#include <array>

using Step = OnboardingView::Step;
using PixelFormat = QVideoFrameFormat::PixelFormat;

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(PixelFormat)
Q_DECLARE_METATYPE(QVideoFrameFormat::ColorSpace)

namespace {

template <typename Page>
Page* pageOf(const OnboardingView& view)
{
    auto* page = qobject_cast<Page*>(view.page());
    if (!page)
        qFatal("the flow shows another page");
    return page;
}

// A 4 by 2 frame, red on the left half and blue on the right, as a decoder delivers it: one Y sample per
// pixel, one Cb and one Cr per 2 by 2 block, in the planes of its format. y/cb/cr of red, then of blue.
QVideoFrame twoColourFrame(PixelFormat pixelFormat,
                           QVideoFrameFormat::ColorSpace colorSpace,
                           const std::array<uchar, 3>& red,
                           const std::array<uchar, 3>& blue)
{
    QVideoFrameFormat format(QSize(4, 2), pixelFormat);
    format.setColorSpace(colorSpace);
    format.setColorRange(QVideoFrameFormat::ColorRange_Video);
    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly))
        qFatal("cannot write a video frame");
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x)
            frame.bits(0)[y * frame.bytesPerLine(0) + x] = (x < 2 ? red : blue)[0];
    }
    const bool planar =
        pixelFormat == QVideoFrameFormat::Format_YUV420P || pixelFormat == QVideoFrameFormat::Format_YV12;
    const bool crFirst = pixelFormat == QVideoFrameFormat::Format_YV12 || pixelFormat == QVideoFrameFormat::Format_NV21;
    for (int block = 0; block < 2; ++block) {
        const std::array<uchar, 3>& colour = block == 0 ? red : blue;
        const uchar first = crFirst ? colour[2] : colour[1];
        const uchar second = crFirst ? colour[1] : colour[2];
        if (planar) {
            frame.bits(1)[block] = first;
            frame.bits(2)[block] = second;
        } else {
            frame.bits(1)[2 * block] = first;
            frame.bits(1)[2 * block + 1] = second;
        }
    }
    frame.unmap();
    return frame;
}

bool near(QRgb actual, QRgb expected)
{
    return qAbs(qRed(actual) - qRed(expected)) <= 3 && qAbs(qGreen(actual) - qGreen(expected)) <= 3
        && qAbs(qBlue(actual) - qBlue(expected)) <= 3;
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
        QTest::addColumn<int>("carbonKeyCode");
        QTest::addColumn<int>("carbonModifiers");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Ctrl+Alt+Space (no click)") << -1 << 49 << 2304 << "Ctrl+Alt+Space";
        QTest::newRow("Ctrl+Shift+Space") << 1 << 49 << 768 << "Ctrl+Shift+Space";
        // Alt+Space is the window menu's key under most window managers: the default takes its place.
        QTest::newRow("Ctrl+Alt+Return") << 2 << 36 << 2304 << "Ctrl+Alt+Return";
    }

    void hotkeyPresetStoredAndShownByTheRecorder()
    {
        QFETCH(int, row);
        QFETCH(int, carbonKeyCode);
        QFETCH(int, carbonModifiers);
        QFETCH(QString, shown);
        std::unique_ptr<HotkeyRecorder> recorder(ShortcutSettingsView::makeRecorder(*m_test->hotkeys, m_name, nullptr));
        // Recorded elsewhere before: the page replaces it.
        m_test->hotkeys->setBinding(m_name, KeyCodes::space, KeyCodes::ModifierFlag::option);
        const auto flow = makeFlow(Step::hotkeySelection);
        auto* page = pageOf<OnboardingHotkeySelectionView>(*flow);
        if (row >= 0)
            QTest::mouseClick(page->rows().at(row), Qt::LeftButton, {}, QPoint(5, 5));

        page->nextButton()->click();
        QCOMPARE(flow->step(), Step::openAI);
        const std::optional<HotkeyBinding> binding = m_test->hotkeys->binding(m_name);
        QVERIFY(binding);
        QCOMPARE(binding->carbonKeyCode, carbonKeyCode);
        QCOMPARE(binding->carbonModifiers, carbonModifiers);
        const QVariant stored = m_test->desktop.userDefaults->object(GlobalHotkeys::userDefaultsKey(m_name));
        QCOMPARE(HotkeyBinding::fromJson(stored.toString()), binding);
        QCOMPARE(recorder->editor()->keySequence(), QKeySequence(shown));
    }

    // The caps name the keys in words, as the recorder and the tray menu write them, in one case; no
    // symbol of another desktop's keys.
    void keyCapsInWords()
    {
        const auto flow = makeFlow(Step::hotkeySelection);
        auto* page = pageOf<OnboardingHotkeySelectionView>(*flow);
        const QList<QStringList> words{{"Ctrl", "Alt", "Space"}, {"Ctrl", "Shift", "Space"}, {"Ctrl", "Alt", "Return"}};
        QCOMPARE(page->rows().size(), words.size());
        for (qsizetype i = 0; i < words.size(); ++i) {
            QStringList caps;
            for (QWidget* cap : page->rows().at(i)->findChildren<QWidget*>(QStringLiteral("keyCap"))) {
                QStringList texts;
                for (QLabel* label : cap->findChildren<QLabel*>()) {
                    QVERIFY2(label->pixmap().isNull(), qPrintable(label->text()));
                    texts.append(label->text());
                }
                caps.append(texts.join(QLatin1Char(' ')));
            }
            QCOMPARE(caps, words.at(i));
        }
        // The third is the application's own default.
        const OnboardingHotkeyCombination third = OnboardingHotkeyPreset::presets().at(2).keyCombination;
        QCOMPARE(HotkeyBinding::fromModifierFlags(third.key, third.modifiers),
                 HotkeyName::showFloatingPromptPanelDefault());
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
        // Three key caps and two plus signs in every row.
        const QList<std::pair<int, int>> shape{{3, 2}, {3, 2}, {3, 2}};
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
        QVERIFY(Barrier::keyPageLoaded(openAI));
        QCOMPARE(openAI->keyField()->text(), QStringLiteral("sk-old"));
        QCOMPARE(openAI->keyField()->echoMode(), QLineEdit::Password);
        openAI->keyField()->selectAll();
        QTest::keyClick(openAI->keyField(), Qt::Key_Delete);
        openAI->nextButton()->click();
        Defaults::shared().waitForPendingKeychainWrites();
        QCOMPARE(m_test->desktop.keychain->read(QStringLiteral("openAIAPIKey")), std::nullopt);

        auto* anthropic = pageOf<OnboardingProviderKeyView>(*flow);
        QVERIFY(Barrier::keyPageLoaded(anthropic));
        QCOMPARE(anthropic->keyField()->text(), QString());
        QTest::keyClicks(anthropic->keyField(), QStringLiteral("ant-typed"));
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

    void videoFramesBecomeImages_data()
    {
        QTest::addColumn<PixelFormat>("format");
        QTest::addColumn<QVideoFrameFormat::ColorSpace>("colorSpace");
        QTest::addColumn<QByteArray>("red");
        QTest::addColumn<QByteArray>("blue");
        const QByteArray red601("\x51\x5a\xf0"), blue601("\x29\xf0\x6e");
        QTest::newRow("YUV420P") << QVideoFrameFormat::Format_YUV420P << QVideoFrameFormat::ColorSpace_BT601 << red601
                                 << blue601;
        QTest::newRow("YV12") << QVideoFrameFormat::Format_YV12 << QVideoFrameFormat::ColorSpace_BT601 << red601
                              << blue601;
        QTest::newRow("NV12") << QVideoFrameFormat::Format_NV12 << QVideoFrameFormat::ColorSpace_BT601 << red601
                              << blue601;
        QTest::newRow("NV21") << QVideoFrameFormat::Format_NV21 << QVideoFrameFormat::ColorSpace_BT601 << red601
                              << blue601;
        QTest::newRow("YUV420P BT.709") << QVideoFrameFormat::Format_YUV420P << QVideoFrameFormat::ColorSpace_BT709
                                        << QByteArray("\x3f\x66\xf0") << QByteArray("\x20\xf0\x76");
    }

    // The onboarding videos' frames in the formats decoders deliver, in colour.
    void videoFramesBecomeImages()
    {
        QFETCH(PixelFormat, format);
        QFETCH(QVideoFrameFormat::ColorSpace, colorSpace);
        QFETCH(QByteArray, red);
        QFETCH(QByteArray, blue);
        const auto triple = [](const QByteArray& bytes) {
            return std::array<uchar, 3>{uchar(bytes[0]), uchar(bytes[1]), uchar(bytes[2])};
        };
        const QImage image = VideoFrameImage::fromFrame(twoColourFrame(format, colorSpace, triple(red), triple(blue)));
        QCOMPARE(image.size(), QSize(4, 2));
        for (const QPoint& left : {QPoint(0, 0), QPoint(1, 1)})
            QVERIFY2(near(image.pixel(left), qRgb(255, 0, 0)), qPrintable(QString::number(image.pixel(left), 16)));
        for (const QPoint& right : {QPoint(2, 0), QPoint(3, 1)})
            QVERIFY2(near(image.pixel(right), qRgb(0, 0, 255)), qPrintable(QString::number(image.pixel(right), 16)));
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
