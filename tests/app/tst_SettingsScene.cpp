// The Settings window as the tray opens it, on a real X server: each opening shows the stored values of
// that moment with every key masked, and the keys that close a dialog close it.

#include "app/SceneWindow.h"
#include "app/SettingsScene.h"
#include "settings/Defaults.h"
#include "settingswindow/GeneralSettingsView.h"
#include "settingswindow/ProviderSettingsView.h"
#include "settingswindow/SettingsView.h"
#include "support/Deadline.h"
#include "support/DesktopDriver.h"
#include "support/EventLoopDrain.h"
#include "support/MemoryDesktop.h"
#include "support/TestEnvironment.h"
#include "support/XRoundTrip.h"
#include "ui/SecureInputView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using Tabs = SettingsView::Tabs;

class TestSettingsScene : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::unique_ptr<SettingsScene> m_scene;

    // Opened as from the tray, in front and holding the keyboard, every key field showing its stored key.
    SettingsView* open()
    {
        m_scene->open();
        if (!QTest::qWaitForWindowActive(m_scene->window(), Deadline::desktopStepMs))
            return nullptr;
        auto* view = qobject_cast<SettingsView*>(m_scene->window()->content());
        for (SecureInputView* input : view->findChildren<SecureInputView*>()) {
            if (!input->field()->isEnabled()) {
                QSignalSpy loaded(input, &SecureInputView::loaded);
                if (!loaded.wait(Deadline::desktopStepMs))
                    return nullptr;
            }
        }
        return view;
    }
    static ProviderSettingsView* providerTab(SettingsView* view, Tabs tag)
    {
        return qobject_cast<ProviderSettingsView*>(view->tab(tag));
    }
    static GeneralSettingsView* generalTab(SettingsView* view)
    {
        return qobject_cast<GeneralSettingsView*>(view->tab(Tabs::general));
    }
    // Closed as by the window manager's close button, and everything that closing let go of gone.
    bool close() { return m_scene->window()->close() && Barrier::drainEventLoop(); }

private Q_SLOTS:
    void initTestCase()
    {
        TestEnvironment::isolateConfig();
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on the X server of the test desktop");
        m_desktop = std::make_unique<MemoryDesktop>(MemoryDesktop::Start::editor);
    }

    void cleanupTestCase() { m_desktop.reset(); }

    void init() { m_scene = std::make_unique<SettingsScene>(); }

    void cleanup()
    {
        m_scene.reset();
        QVERIFY(Barrier::drainEventLoop());
    }

    // A key shown with the eye button is masked again at the next opening, and still the stored key.
    void reopenedAfterAnUnmaskTheKeyIsMasked()
    {
        Defaults::shared().setOpenAIAPIKey(QStringLiteral("sk-secret"));
        Defaults::shared().waitForPendingKeychainWrites();
        SettingsView* first = open();
        QVERIFY(first);
        SecureInputView* shown = providerTab(first, Tabs::openAI)->apiKeyInput();
        shown->eyeButton()->trigger();
        QCOMPARE(shown->field()->echoMode(), QLineEdit::Normal);
        const QPointer<SettingsView> closed(first);
        QVERIFY(close());
        QVERIFY(closed.isNull());

        SettingsView* again = open();
        QVERIFY(again);
        SecureInputView* input = providerTab(again, Tabs::openAI)->apiKeyInput();
        QVERIFY(input->isSecured());
        QCOMPARE(input->eyeSymbol(), QStringLiteral("eye.slash"));
        QCOMPARE(input->field()->echoMode(), QLineEdit::Password);
        QCOMPARE(input->field()->text(), QStringLiteral("sk-secret"));
    }

    // What changed while the window was closed (the model cycled in the panel, launch at login from the
    // tray, the provider) shows at the next opening.
    void reopenedShowsWhatChangedElsewhere()
    {
        Defaults::shared().setActiveAIProvider(AIProvider::openAI);
        Defaults::shared().setOpenAISelectedModel(QStringLiteral("gpt-4o"));
        m_desktop->loginItems->setEnabled(false);
        SettingsView* first = open();
        QVERIFY(first);
        QCOMPARE(providerTab(first, Tabs::openAI)->modelPicker()->currentText(), QStringLiteral("gpt-4o"));
        QVERIFY(!generalTab(first)->launchAtLogin()->isChecked());
        QVERIFY(close());

        Defaults::shared().setOpenAISelectedModel(QStringLiteral("gpt-4o-mini"));
        Defaults::shared().setActiveAIProvider(AIProvider::gemini);
        m_desktop->loginItems->setEnabled(true);
        SettingsView* again = open();
        QVERIFY(again);
        QCOMPARE(providerTab(again, Tabs::openAI)->modelPicker()->currentText(), QStringLiteral("gpt-4o-mini"));
        QCOMPARE(generalTab(again)->providerPicker()->currentText(), QStringLiteral("Gemini"));
        QVERIFY(generalTab(again)->launchAtLogin()->isChecked());

        // Opened again while open, it is only brought to the front, as the user left it.
        providerTab(again, Tabs::openAI)->apiKeyInput()->eyeButton()->trigger();
        m_scene->open();
        QCOMPARE(m_scene->window()->content(), again);
        QVERIFY(!providerTab(again, Tabs::openAI)->apiKeyInput()->isSecured());
    }

    void closedByTheKeysOfADialog_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("fromKeyField");
        QTest::newRow("Escape") << "Escape" << false;
        QTest::newRow("Escape in a key field") << "Escape" << true;
        QTest::newRow("Ctrl+W") << "ctrl+w" << false;
        QTest::newRow("Ctrl+W in a key field") << "ctrl+w" << true;
    }

    void closedByTheKeysOfADialog()
    {
        QFETCH(QString, keys);
        QFETCH(bool, fromKeyField);
        SettingsView* view = open();
        QVERIFY(view);
        if (fromKeyField) {
            view->tabView()->setCurrentIndex(static_cast<int>(Tabs::openAI));
            providerTab(view, Tabs::openAI)->apiKeyInput()->field()->setFocus();
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                                      providerTab(view, Tabs::openAI)->apiKeyInput()->field(),
                                      Deadline::desktopStepMs);
        }
        const QPointer<SettingsView> content(view);
        QVERIFY(DesktopDriver::xdotool({QStringLiteral("key"), keys}));
        QVERIFY(Barrier::xRoundTrip());
        QVERIFY(!m_scene->window()->isVisible());
        QVERIFY(Barrier::drainEventLoop());
        QVERIFY(content.isNull());
    }
};

QTEST_MAIN(TestSettingsScene)
#include "tst_SettingsScene.moc"
