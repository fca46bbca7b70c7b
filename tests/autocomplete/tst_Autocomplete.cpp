#include "FixtureHttpServer.h"
#include "autocomplete/AutocompleteController.h"
#include "autocomplete/AutocompleteViewModel.h"
#include "platform/Platform.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"
#include "support/EventLoopDrain.h"
#include "support/MemoryDesktop.h"
#include "support/OpenAIStandIn.h"
#include "support/OpenAIStreamChunks.h"
#include "support/PendingScripts.h"
#include "support/ServiceSentinel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <utility>

using Reply = FixtureHttpServer::Reply;

namespace {

using OpenAIStreamChunks::content;
using OpenAIStreamChunks::done;

Reply completion(const QList<QByteArray>& pieces)
{
    return Reply::stream("text/event-stream", pieces, 5);
}
Reply stalled()
{
    Reply reply = Reply::stream("text/event-stream", {}, 5);
    reply.ending = FixtureHttpServer::Ending::stall;
    return reply;
}

// Posts one notification as the hub does.
void post(const QString& name, const QVariantHash& userInfo = {})
{
    NotificationCenter::defaultCenter().post(name, userInfo);
}

// System Events that, while it types, lets something else happen first (a key the user types meanwhile).
class InterruptedScripting : public Scripting
{
public:
    InterruptedScripting(std::shared_ptr<Scripting> inner, std::function<void()> meanwhile)
        : m_inner(std::move(inner))
        , m_meanwhile(std::move(meanwhile))
    { }
    // What happens meanwhile happens on the GUI thread, while the paste waits on its worker.
    ScriptResult run(const QString& source) override
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), m_meanwhile, Qt::BlockingQueuedConnection);
        return m_inner->run(source);
    }
    void abandonRuns() override { m_inner->abandonRuns(); }

private:
    std::shared_ptr<Scripting> m_inner;
    std::function<void()> m_meanwhile;
};

} // namespace

// The autocomplete view model driven through the hub's three notifications, as the autocomplete view
// subscribes to them, with completions from OpenAI's stand-in on loopback.
class AutocompleteTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::unique_ptr<OpenAIStandIn> m_server;
    std::unique_ptr<AIVendorService> m_service;
    std::unique_ptr<AutocompleteViewModel> m_vm;
    std::unique_ptr<AutocompleteController> m_view;

    QVariantHash focused() const { return {{"axFocused", QVariant::fromValue(m_desktop->field)}}; }
    // A Tab on what the overlay shows: the hub puts a suggestion that came back on show, then posts.
    void acceptShown()
    {
        m_vm->setSuggestionOnShow(true);
        post(NotificationName::acceptAutocompleteSuggestion());
    }
    bool idle() const { return !m_vm->sendViewState() && m_vm->autocompleteResponse().isEmpty(); }
    // Waits until every request so far has reported (each goes once it has).
    bool settled()
    {
        return QTest::qWaitFor([this] { return m_vm->findChildren<AICompletion*>().isEmpty(); }, 5000);
    }

private Q_SLOTS:
    void init()
    {
        m_desktop = std::make_unique<MemoryDesktop>(MemoryDesktop::Start::editor);
        m_server = std::make_unique<OpenAIStandIn>();
        QVERIFY(m_server->start(QStringLiteral("gpt-4o-mini")));
        m_service = std::make_unique<AIVendorService>();
        m_vm = std::make_unique<AutocompleteViewModel>(m_service.get());
        m_view = std::make_unique<AutocompleteController>(m_vm.get(), QStringLiteral("..."));
    }

    void cleanup()
    {
        QVERIFY(settled());
        m_view.reset();
        m_vm.reset();
        m_service.reset();
        m_server.reset();
        m_desktop.reset();
    }

    void systemTextByteForByte()
    {
        const QString expected = QString::fromUtf8(
            "Autocomplete the user\xE2\x80\x99s text seamlessly, considering context, topic, genre, and audience. "
            "Match tone, style, punctuation, and capitalization. Provide concise, relevant completions without "
            "repeating given text or adding commentary. Handle technical content, jargon, code, and scientific "
            "notation. Maintain user voice and writing style. Offer phrases or idioms when appropriate, and ensure "
            "consistency with previous details. Choose the most likely completion based on context. Filter out "
            "inappropriate content. Only respond with an empty string (\"\") if absolutely necessary."
            "\nHere's some context about the user's activity to help.\n\nCurrent window title: Notes"
            "\n\nCurrent app name: TextEdit\n\nPreceding text in window:\n");
        const QString text = AutocompleteViewModel::systemText(QStringLiteral("Notes"), QStringLiteral("TextEdit"));
        QCOMPARE(text.toUtf8(), expected.toUtf8());
        QCOMPARE(text.indexOf(QStringLiteral("\nHere's")), 572);

        const QString bare = AutocompleteViewModel::systemText(std::nullopt, std::nullopt);
        QVERIFY(bare.endsWith(
            QStringLiteral("Current window title: \n\nCurrent app name: \n\nPreceding text in window:\n")));
    }

    void suggestionForTheWholeField()
    {
        m_desktop->typeInField(QStringLiteral("Dear Anna,\nthank you for the"));
        m_server->enqueue(completion({content(" lovely"), content(" flowers."), done}));
        QSignalSpy shown(m_view.get(), &AutocompleteController::shownTextChanged);

        post(NotificationName::getAutocompleteSuggestion(), focused());
        QCOMPARE(m_vm->sendViewState(), std::optional(ViewState::loading()));
        QCOMPARE(m_view->shownText(), QStringLiteral("..."));
        QTRY_COMPARE(m_vm->autocompleteResponse(), QStringLiteral(" lovely flowers."));
        QCOMPARE(m_vm->sendViewState(), std::nullopt);
        QCOMPARE(m_view->shownText(), QStringLiteral(" lovely flowers."));
        QVERIFY(shown.count() >= 2);

        QCOMPARE(m_server->requests().size(), 1);
        const QJsonObject body = m_server->requests().first().json();
        QCOMPARE(body.value("model").toString(), QStringLiteral("gpt-4o-mini"));
        const QJsonArray messages = body.value("messages").toArray();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0]["role"].toString(), QStringLiteral("system"));
        QCOMPARE(messages[0]["content"].toString(),
                 AutocompleteViewModel::systemText(QStringLiteral("Notes"), QStringLiteral("TextEdit")));
        QCOMPARE(messages[1]["role"].toString(), QStringLiteral("user"));
        QCOMPARE(messages[1]["content"].toString(), QStringLiteral("Dear Anna,\nthank you for the"));
    }

    void missingWindowTitleOrApplicationLeavesItsPlaceEmpty_data()
    {
        QTest::addColumn<bool>("application");
        QTest::addColumn<QString>("tail");
        QTest::newRow("window without a title")
            << true << "Current window title: \n\nCurrent app name: TextEdit\n\nPreceding text in window:\n";
        QTest::newRow("no frontmost application")
            << false << "Current window title: \n\nCurrent app name: \n\nPreceding text in window:\n";
    }

    void missingWindowTitleOrApplicationLeavesItsPlaceEmpty()
    {
        QFETCH(bool, application);
        QFETCH(QString, tail);
        m_desktop->accessibility->setAttributeAbsent(m_desktop->window, QStringLiteral("AXTitle"));
        if (!application)
            m_desktop->noFrontmostApplication();
        m_desktop->typeInField(QStringLiteral("Hel"));
        m_server->enqueue(completion({content("lo"), done}));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QTRY_COMPARE(m_vm->autocompleteResponse(), QStringLiteral("lo"));
        const QString system = m_server->requests().first().json()["messages"][0]["content"].toString();
        QVERIFY2(system.endsWith(QStringLiteral(" if absolutely necessary.\nHere's some context about the user's "
                                                "activity to help.\n\n")
                                 + tail),
                 qPrintable(system));
    }

    void eachCharacterReplacesTheRequestBefore()
    {
        m_desktop->typeInField(QStringLiteral("Hel"));
        m_server->enqueue(stalled());
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QVERIFY(m_server->waitForRequests(1));
        const QPointer<AICompletion> first = m_vm->autocompleteTask();

        m_desktop->typeInField(QStringLiteral("Hell"));
        m_server->enqueue(completion({content("o!"), done}));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QVERIFY(m_vm->autocompleteTask() != first);
        QVERIFY(m_server->waitForClientAbort());
        QTRY_COMPARE(m_vm->autocompleteResponse(), QStringLiteral("o!"));
        QCOMPARE(m_vm->sendViewState(), std::nullopt);
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(m_server->requests()[1].json()["messages"][1]["content"].toString(), QStringLiteral("Hell"));
    }

    void whichFieldsAreAsked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("range");
        QTest::addColumn<QString>("lineText");
        QTest::addColumn<bool>("asked");
        QTest::newRow("empty field") << QString() << true << QStringLiteral("line") << false;
        QTest::newRow("text, no line text, no range") << QStringLiteral("Hello") << false << QString() << false;
        QTest::newRow("text and a range") << QStringLiteral("Hello") << true << QString() << true;
        QTest::newRow("text and a current line") << QStringLiteral("Hello") << false << QStringLiteral("Hello") << true;
    }

    void whichFieldsAreAsked()
    {
        QFETCH(QString, text);
        QFETCH(bool, range);
        QFETCH(QString, lineText);
        QFETCH(bool, asked);
        MemoryAccessibility& ax = *m_desktop->accessibility;
        m_desktop->setFieldText(text);
        if (range)
            ax.setAttribute(m_desktop->field, "AXSelectedTextRange", AXAttributeValue::fromRange(CFRange{0, 0}));
        if (!lineText.isEmpty()) {
            const AXUIElement line = ax.addElement(m_desktop->field, QStringLiteral("AXStaticText"));
            ax.setAttribute(line, "AXValue", AXAttributeValue::fromString(lineText));
            ax.setAttribute(m_desktop->field, "AXInsertionPointLineNumber", AXAttributeValue::fromNumber(1));
        }
        if (asked)
            m_server->enqueue(completion({content("!"), done}));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        if (asked) {
            QCOMPARE(m_vm->sendViewState(), std::optional(ViewState::loading()));
            QTRY_COMPARE(m_vm->autocompleteResponse(), QStringLiteral("!"));
            QCOMPARE(m_server->requests().first().json()["messages"][1]["content"].toString(), text);
            return;
        }
        QVERIFY(idle());
        QVERIFY(!m_vm->autocompleteTask());
        QVERIFY(Barrier::drainEventLoop());
        QVERIFY(Barrier::sentinelRequest(*m_service, *m_server));
        QCOMPARE(m_server->requests().size(), 1);
    }

    void aFieldWithoutRequestStillCancelsTheRunningOne()
    {
        m_desktop->typeInField(QStringLiteral("Hel"));
        m_server->enqueue(stalled());
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QVERIFY(m_server->waitForRequests(1));
        m_desktop->setFieldText(QString());
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QVERIFY(m_server->waitForClientAbort());
        QCOMPARE(m_server->requests().size(), 1);
    }

    void notificationsWithoutAnElementChangeNothing_data()
    {
        QTest::addColumn<QVariantHash>("userInfo");
        QTest::newRow("no user info") << QVariantHash();
        QTest::newRow("empty axFocused (no caret report yet)") << QVariantHash{{"axFocused", QVariant()}};
        QTest::newRow("axFocused of another type") << QVariantHash{{"axFocused", QStringLiteral("field")}};
        QTest::newRow("null element") << QVariantHash{{"axFocused", QVariant::fromValue(AXUIElement())}};
    }

    void notificationsWithoutAnElementChangeNothing()
    {
        QFETCH(QVariantHash, userInfo);
        m_desktop->typeInField(QStringLiteral("Hel"));
        m_server->enqueue(completion({content("lo"), done}));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QVERIFY(m_server->waitForRequests(1));

        // The request in flight is not touched.
        post(NotificationName::getAutocompleteSuggestion(), userInfo);
        QTRY_COMPARE(m_vm->autocompleteResponse(), QStringLiteral("lo"));
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->clientAbortCount(), 0);
    }

    void emptyCompletionKeepsShowingTheDefaultText()
    {
        m_desktop->typeInField(QStringLiteral("Hel"));
        m_server->enqueue(completion({done}));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QVERIFY(settled());
        QCOMPARE(m_vm->autocompleteResponse(), QString());
        QCOMPARE(m_vm->sendViewState(), std::optional(ViewState::loading()));
        QCOMPARE(m_view->shownText(), QStringLiteral("..."));

        post(NotificationName::cancelAutoComplete());
        QVERIFY(idle());
        QCOMPARE(m_view->shownText(), QString());
    }

    void failureShowsNothingAndTheNextCharacterAsksAgain()
    {
        MemoryDesktop::useOpenAI(QString());
        m_desktop->typeInField(QStringLiteral("Hel"));
        QTest::ignoreMessage(
            QtInfoMsg,
            qPrintable(QStringLiteral("🔴 Autocomlete error: ") + ServiceError::missingAPIKey().errorDescription()));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QTRY_COMPARE(m_vm->sendViewState(), std::optional(ViewState::error()));
        QCOMPARE(m_vm->autocompleteResponse(), QString());
        QCOMPARE(m_view->shownText(), QString());
        QCOMPARE(m_server->requests().size(), 0);

        // A provider failure over the wire ends the same way.
        MemoryDesktop::useOpenAI(QStringLiteral("sk-revoked"));
        m_server->enqueue(Reply::body(
            401,
            "application/json",
            R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error","code":"invalid_api_key"}})"));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^🔴 Autocomlete error: .+")));
        m_desktop->typeInField(QStringLiteral("Hell"));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QCOMPARE(m_vm->sendViewState(), std::optional(ViewState::loading()));
        QVERIFY(m_server->waitForRequests(1));
        QTRY_COMPARE(m_vm->sendViewState(), std::optional(ViewState::error()));
        QCOMPARE(m_vm->autocompleteResponse(), QString());
    }

    void escapeDuringARequestLeavesItIdle()
    {
        m_desktop->typeInField(QStringLiteral("Hel"));
        m_server->enqueue(Reply::stream("text/event-stream", {content("lo"), content(" there"), done}, 300));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QVERIFY(m_server->waitForRequests(1));
        const QPointer<AICompletion> task = m_vm->autocompleteTask();

        post(NotificationName::cancelAutoComplete());
        QVERIFY(idle());
        QCOMPARE(m_view->shownText(), QString());
        // Its late completion reports the empty text and leaves the state idle.
        QTRY_VERIFY(task.isNull());
        QVERIFY(idle());
        QVERIFY(Barrier::drainEventLoop());
        QVERIFY(idle());
    }

    void tabPastesTheSuggestion()
    {
        m_desktop->typeInField(QStringLiteral("Hel"));
        m_desktop->pasteboard->setUserContent(QStringLiteral("what the user had"));
        m_server->enqueue(completion({content("lo"), done}));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QTRY_COMPARE(m_vm->autocompleteResponse(), QStringLiteral("lo"));

        acceptShown();
        QVERIFY(PendingScripts::waitUntilOver());
        QCOMPARE(m_desktop->fieldText(), QStringLiteral("Hello"));
        QCOMPARE(m_vm->autocompleteResponse(), QString());
        QCOMPARE(m_vm->sendViewState(), std::nullopt);
        QVERIFY(!m_vm->shouldWaitInsertionToFinish());
        QCOMPARE(m_desktop->pasteboard->string(), std::optional<QString>(QStringLiteral("what the user had")));
    }

    void tabWhileLoadingOnlyLogs()
    {
        m_desktop->typeInField(QStringLiteral("Hel"));
        m_server->enqueue(Reply::stream("text/event-stream", {content("lo"), done}, 100));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QTest::ignoreMessage(QtInfoMsg, "🔴 Could not instert because the `autocomlete response` is empty");
        acceptShown();
        QCOMPARE(m_desktop->scripting->scripts().size(), 0);
        QCOMPARE(m_vm->sendViewState(), std::optional(ViewState::loading()));
        // The request runs on.
        QTRY_COMPARE(m_vm->autocompleteResponse(), QStringLiteral("lo"));
    }

    // An insertion or a paste changes the field without a key that asks again: a suggestion made for the
    // text before it would repeat what is there now. It is dropped whether it comes back after the change
    // or was on show already, and a Tab then pastes nothing.
    void aSuggestionForAnotherTextIsDropped_data()
    {
        QTest::addColumn<bool>("changedWhileLoading");
        QTest::newRow("changed while it was asked") << true;
        QTest::newRow("changed while it was shown") << false;
    }

    void aSuggestionForAnotherTextIsDropped()
    {
        QFETCH(bool, changedWhileLoading);
        m_desktop->typeInField(QStringLiteral("Hel"));
        m_server->enqueue(Reply::stream("text/event-stream", {content("lo"), done}, 100));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        if (changedWhileLoading) {
            m_desktop->setFieldText(QStringLiteral("HelHel"));
            QVERIFY(settled());
            QCOMPARE(m_view->shownText(), QString());
            QVERIFY(idle());
        } else {
            QTRY_COMPARE(m_view->shownText(), QStringLiteral("lo"));
            QVERIFY(m_vm->suggestionFitsField());
            m_desktop->setFieldText(QStringLiteral("HelHel"));
            QVERIFY(!m_vm->suggestionFitsField());
        }

        acceptShown();
        QVERIFY(PendingScripts::waitUntilOver());
        QCOMPARE(m_desktop->scripting->scripts().size(), 0);
        QCOMPARE(m_desktop->fieldText(), QStringLiteral("HelHel"));
        QCOMPARE(m_vm->autocompleteResponse(), QString());
    }

    // text, is still held: Tab must not paste what the user cannot see.
    void tabWhileTheNextRequestLoadsPastesNothing()
    {
        m_desktop->typeInField(QStringLiteral("Hel"));
        m_server->enqueue(completion({content("lo"), done}));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QTRY_COMPARE(m_vm->autocompleteResponse(), QStringLiteral("lo"));
        m_desktop->typeInField(QStringLiteral("Hell"));
        m_server->enqueue(Reply::stream("text/event-stream", {content("o!"), done}, 100));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QCOMPARE(m_view->shownText(), QStringLiteral("..."));

        QTest::ignoreMessage(QtInfoMsg, "🔴 Could not instert because the `autocomlete response` is empty");
        acceptShown();
        QVERIFY(PendingScripts::waitUntilOver());
        QCOMPARE(m_desktop->fieldText(), QStringLiteral("Hell"));
        QCOMPARE(m_desktop->scripting->scripts().size(), 0);
        // The request runs on and its suggestion is the one shown and accepted.
        QTRY_COMPARE(m_view->shownText(), QStringLiteral("o!"));
        acceptShown();
        QVERIFY(PendingScripts::waitUntilOver());
        QCOMPARE(m_desktop->fieldText(), QStringLiteral("Hello!"));
    }

    // The paste runs in the background while the event loop turns, so a second Tab can
    // arrive meanwhile: the suggestion goes in once.
    void aSecondTabDuringTheInsertionPastesNothingMore()
    {
        m_desktop->typeInField(QStringLiteral("Hel"));
        m_server->enqueue(completion({content("lo"), done}));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QTRY_COMPARE(m_vm->autocompleteResponse(), QStringLiteral("lo"));

        PlatformServices services = Platform::services();
        bool tabbedAgain = false;
        services.scripting = std::make_shared<InterruptedScripting>(services.scripting, [this, &tabbedAgain] {
            if (std::exchange(tabbedAgain, true))
                return;
            acceptShown();
        });
        Platform::install(services);

        acceptShown();
        QVERIFY(PendingScripts::waitUntilOver());
        QVERIFY(tabbedAgain);
        QCOMPARE(m_desktop->fieldText(), QStringLiteral("Hello"));
        QCOMPARE(m_desktop->scripting->scripts().size(), 1);
        QCOMPARE(m_vm->autocompleteResponse(), QString());
        QVERIFY(!m_vm->shouldWaitInsertionToFinish());
    }

    void aCharacterTypedDuringTheInsertionStartsNoRequest()
    {
        m_desktop->typeInField(QStringLiteral("Hel"));
        m_server->enqueue(completion({content("lo"), done}));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QTRY_COMPARE(m_vm->autocompleteResponse(), QStringLiteral("lo"));

        PlatformServices services = Platform::services();
        bool typedMeanwhile = false;
        services.scripting = std::make_shared<InterruptedScripting>(services.scripting, [this, &typedMeanwhile] {
            QVERIFY(m_vm->shouldWaitInsertionToFinish());
            typedMeanwhile = true;
            post(NotificationName::getAutocompleteSuggestion(), focused());
        });
        Platform::install(services);

        acceptShown();
        QVERIFY(PendingScripts::waitUntilOver());
        QVERIFY(typedMeanwhile);
        QVERIFY(Barrier::drainEventLoop());
        QVERIFY(Barrier::sentinelRequest(*m_service, *m_server));
        QCOMPARE(m_server->requests().size(), 2);
        QVERIFY(!m_vm->shouldWaitInsertionToFinish());

        // Once the suggestion is in, the next character asks again.
        m_server->enqueue(completion({content(" world"), done}));
        m_desktop->typeInField(QStringLiteral("Hello,"));
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QTRY_COMPARE(m_vm->autocompleteResponse(), QStringLiteral(" world"));
        QCOMPARE(m_server->requests().size(), 3);
    }

    void theViewListensOnlyWhileItExists()
    {
        m_desktop->typeInField(QStringLiteral("Hel"));
        m_view.reset();
        post(NotificationName::getAutocompleteSuggestion(), focused());
        QVERIFY(idle());
        QVERIFY(Barrier::drainEventLoop());
        QVERIFY(Barrier::sentinelRequest(*m_service, *m_server));
        QCOMPARE(m_server->requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(AutocompleteTest)
#include "tst_Autocomplete.moc"
