#include "autocomplete/AutocompleteController.h"
#include "autocomplete/AutocompleteViewModel.h"
#include "platform/Platform.h"
#include "platform/memory/MemoryKeyboardHold.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"
#include "support/MemoryDesktop.h"
#include "support/OpenAIStandIn.h"
#include "support/OpenAIStreamChunks.h"
#include "support/PendingScripts.h"

#include <QTest>

using Reply = FixtureHttpServer::Reply;
using OpenAIStreamChunks::content;
using OpenAIStreamChunks::done;

// The keyboard held since the accepting Tab's press goes back once that Tab's work is over: after the
// suggestion has been pasted and taken, at once when there is nothing to paste, and not at a second Tab
// that comes while the paste is on its way. The hold plays the Tab's press; the suggestion comes from
// OpenAI's stand-in on loopback.
class KeyboardHoldOnAcceptTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::unique_ptr<OpenAIStandIn> m_server;
    std::unique_ptr<AIVendorService> m_service;
    std::unique_ptr<AutocompleteViewModel> m_vm;
    std::unique_ptr<AutocompleteController> m_view;
    std::shared_ptr<MemoryKeyboardHold> m_hold;

    void accept() { NotificationCenter::defaultCenter().post(NotificationName::acceptAutocompleteSuggestion()); }

    // "Hel" in the field; the suggestion "lo" on show when it comes at once, else still loading.
    void ask(int delayMs)
    {
        m_desktop->typeInField(QStringLiteral("Hel"));
        m_server->enqueue(Reply::stream("text/event-stream", {content("lo"), done}, delayMs));
        NotificationCenter::defaultCenter().post(NotificationName::getAutocompleteSuggestion(),
                                                 {{"axFocused", QVariant::fromValue(m_desktop->field)}});
    }

private Q_SLOTS:
    void init()
    {
        m_desktop = std::make_unique<MemoryDesktop>(MemoryDesktop::Start::editor);
        m_hold = std::make_shared<MemoryKeyboardHold>();
        PlatformServices services = Platform::services();
        services.keyboardHold = m_hold;
        Platform::install(services);
        m_server = std::make_unique<OpenAIStandIn>();
        QVERIFY(m_server->start(QStringLiteral("gpt-4o-mini")));
        m_service = std::make_unique<AIVendorService>();
        m_vm = std::make_unique<AutocompleteViewModel>(m_service.get());
        m_view = std::make_unique<AutocompleteController>(m_vm.get(), QStringLiteral("..."));
    }

    void cleanup()
    {
        m_desktop->scripting->releaseRuns();
        QVERIFY(PendingScripts::waitUntilOver());
        QTRY_VERIFY(m_vm->findChildren<AICompletion*>().isEmpty());
        m_view.reset();
        m_vm.reset();
        m_service.reset();
        m_server.reset();
        m_hold.reset();
        m_desktop.reset();
    }

    // A second Tab while the paste waits: still held; the paste over: given back, once.
    void givenBackOnceThePasteIsOver()
    {
        ask(5);
        QTRY_COMPARE(m_vm->autocompleteResponse(), QStringLiteral("lo"));
        // As the hub marks it once it is drawn at the field's caret: only a suggestion on show is taken.
        m_vm->setSuggestionOnShow(true);
        m_desktop->scripting->holdRuns();

        m_hold->begin();
        accept();
        QTRY_COMPARE(m_desktop->scripting->heldRuns(), 1);
        accept();
        QVERIFY(m_hold->isHolding());

        m_desktop->scripting->releaseRuns();
        QVERIFY(PendingScripts::waitUntilOver());
        QCOMPARE(m_desktop->fieldText(), QStringLiteral("Hello"));
        QVERIFY(!m_hold->isHolding());
        QCOMPARE(m_hold->released(), 1);
    }

    void givenBackAtOnceWithNothingToPaste_data()
    {
        QTest::addColumn<bool>("textChanged");
        QTest::newRow("still loading") << false;
        QTest::newRow("made for a text the field no longer holds") << true;
    }

    void givenBackAtOnceWithNothingToPaste()
    {
        QFETCH(bool, textChanged);
        ask(textChanged ? 5 : 200);
        if (textChanged) {
            QTRY_COMPARE(m_vm->autocompleteResponse(), QStringLiteral("lo"));
            m_vm->setSuggestionOnShow(true);
            m_desktop->setFieldText(QStringLiteral("HelHel"));
        }

        m_hold->begin();
        accept();
        QVERIFY(!m_hold->isHolding());
        QCOMPARE(m_hold->released(), 1);
        QVERIFY(PendingScripts::waitUntilOver());
        QCOMPARE(m_desktop->scripting->scripts().size(), 0);
    }
};

QTEST_MAIN(KeyboardHoldOnAcceptTest)
#include "tst_KeyboardHoldOnAccept.moc"
