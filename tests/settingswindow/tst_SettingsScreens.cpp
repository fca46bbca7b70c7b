// The Settings window on a real X server: each of the six tabs saved as a PNG in the build tree
// (tests/settingswindow/screenshots/) with checks that its tab icons and controls are drawn.
#include "settings/Defaults.h"
#include "settingswindow/SettingsView.h"
#include "signals/GlobalHotkeys.h"
#include "support/Deadline.h"
#include "support/MemoryDesktop.h"
#include "support/PixelChecks.h"
#include "support/PromptPanelHotkey.h"
#include "support/TestEnvironment.h"
#include "ui/SecureInputView.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace PixelChecks;
using Tabs = SettingsView::Tabs;

Q_DECLARE_METATYPE(Tabs)

class TestSettingsScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::unique_ptr<GlobalHotkeys> m_hotkeys;

private Q_SLOTS:
    void initTestCase()
    {
        TestEnvironment::isolateConfig();
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on the X server of the test desktop");
        m_desktop = std::make_unique<MemoryDesktop>(MemoryDesktop::Start::editor);
        m_hotkeys = promptPanelHotkeys();
        Defaults::shared().setOpenAIAPIKey(QStringLiteral("sk-shown-masked"));
    }

    void cleanupTestCase()
    {
        m_hotkeys.reset();
        m_desktop.reset();
    }

    void tab_data()
    {
        QTest::addColumn<Tabs>("tag");
        QTest::addColumn<QString>("name");
        QTest::newRow("general") << Tabs::general << "settings-1-general";
        QTest::newRow("hotkeys") << Tabs::keyboardShortcuts << "settings-2-hotkeys";
        QTest::newRow("openai") << Tabs::openAI << "settings-3-openai";
        QTest::newRow("gemini") << Tabs::gemini << "settings-4-gemini";
        QTest::newRow("ollama") << Tabs::ollama << "settings-5-ollama";
        QTest::newRow("anthropic") << Tabs::anthropic << "settings-6-anthropic";
    }

    void tab()
    {
        QFETCH(Tabs, tag);
        QFETCH(QString, name);
        SettingsView window(*m_hotkeys);
        QTabWidget* tabs = window.tabView();
        tabs->setCurrentIndex(static_cast<int>(tag));
        for (SecureInputView* input : window.findChildren<SecureInputView*>()) {
            if (!input->field()->isEnabled()) {
                QSignalSpy loaded(input, &SecureInputView::loaded);
                QVERIFY(loaded.wait(Deadline::desktopStepMs));
            }
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, Deadline::desktopStepMs));
        const QImage image = shoot(&window, name);
        QVERIFY(image.width() >= 500 && image.height() >= 300);

        // Every tab's icon is drawn above its title, in the text colour of the palette.
        const QColor ink = window.palette().color(QPalette::WindowText);
        for (QToolButton* button : window.tabButtons()) {
            const QRect iconArea = rectIn(button, &window).adjusted(0, 0, 0, -button->fontMetrics().height() - 4);
            QVERIFY2(countNear(image, iconArea, ink, 60) > 25, qPrintable(button->text()));
        }
        // The page itself carries drawn controls.
        QWidget* content = tabs->currentWidget();
        QVERIFY(countDrawn(image, rectIn(content, &window), image.pixelColor(2, image.height() - 3)) > 500);
    }
};

QTEST_MAIN(TestSettingsScreens)
#include "tst_SettingsScreens.moc"
