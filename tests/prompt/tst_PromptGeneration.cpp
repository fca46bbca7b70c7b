#include "FixtureHttpServer.h"
#include "prompt/PromptViewModel.h"
#include "settings/AIProvider.h"
#include "settings/Defaults.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"
#include "signals/NotificationSubscription.h"
#include "support/EventLoopDrain.h"
#include "support/MemoryDesktop.h"
#include "support/OpenAIStandIn.h"
#include "support/OpenAIStreamChunks.h"
#include "support/PostedNotifications.h"
#include "support/ServiceSentinel.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using Level = QuickActionMenuHiearchyLevel;
using ViewMode = PromptViewModel::ViewMode;
using ContextMode = PromptViewModel::ContextMode;
using Key = PromptViewModel::KeyPress;
using Activation = AppState::AppActivationState;
using Indicator = PromptViewModel::ActionIndicator;
using Reply = FixtureHttpServer::Reply;

Q_DECLARE_METATYPE(Level)
Q_DECLARE_METATYPE(AIProvider)

namespace {

using OpenAIStreamChunks::content;
using OpenAIStreamChunks::done;
QByteArray roleOnly()
{
    return OpenAIStreamChunks::delta({{"role", "assistant"}});
}
QByteArray noChoices()
{
    return "data: "
        + QJsonDocument(QJsonObject{{"id", "c"},
                                    {"object", "chat.completion.chunk"},
                                    {"created", 1},
                                    {"model", "gpt-4o"},
                                    {"choices", QJsonArray()}})
              .toJson(QJsonDocument::Compact)
        + "\n\n";
}

Reply stream(const QList<QByteArray>& pieces, FixtureHttpServer::Ending ending = FixtureHttpServer::Ending::close)
{
    Reply reply = Reply::stream("text/event-stream", pieces, 20);
    reply.ending = ending;
    return reply;
}

struct SentMessage
{
    QString role;
    QString content;
};

QList<SentMessage> messagesOf(const FixtureHttpServer::Request& request)
{
    QList<SentMessage> result;
    for (const QJsonValue& value : request.json().value("messages").toArray())
        result.append({value["role"].toString(), value["content"].toString()});
    return result;
}

} // namespace

// Answer generation end to end: the view model asks the real provider service, which talks HTTP to a
// loopback fixture server standing in for OpenAI.
class PromptGenerationTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::unique_ptr<OpenAIStandIn> m_server;
    std::unique_ptr<AIVendorService> m_service;
    std::unique_ptr<PostedNotifications> m_posted;
    std::unique_ptr<PromptViewModel> m_vm;
    // What a view would have seen change, in order: "level:<name>" and "context:<text>".
    QStringList m_changes;
    NotificationSubscription m_hub;

    const QList<QuickActionItem>& list(Level level) const { return m_vm->menuHiearchy().at(level); }

    void activate()
    {
        QTest::ignoreMessage(QtInfoMsg, "Activation state did change: activated");
        m_vm->activationStateDidChange(Activation::activated);
    }
    // Closes the panel on "ClosePromptWindow" as the hub does, which resets the view model.
    void closeLikeTheHub()
    {
        m_hub = NotificationCenter::defaultCenter().observe(NotificationName::closePromptWindow(), [this](const auto&) {
            m_vm->activationStateDidChange(Activation::deactivated);
        });
    }
    void selectEntry(const QString& title)
    {
        for (const QuickActionItem& item : m_vm->items()) {
            if (item.title == title) {
                m_vm->setSelectedItemId(item.id);
                return;
            }
        }
        QFAIL(qPrintable("no entry " + title));
    }
    bool waitForAnswer()
    {
        return QTest::qWaitFor([this] { return m_vm->generateTask() && m_vm->generateTask()->isFinished(); }, 10000);
    }
    // Asks about the selection with the first quick action ("Fix spelling and grammar").
    void runFirstQuickAction()
    {
        QTest::ignoreMessage(QtInfoMsg, "🔴 Unhandled behavior: subMenu");
        m_vm->handleKeyPress(Key::returnKey);
        QCoreApplication::processEvents();
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::askAI));
        m_vm->handleKeyPress(Key::returnKey);
        QCoreApplication::processEvents(); // the key task
        QCoreApplication::processEvents(); // the request task it started
    }

private Q_SLOTS:
    void init()
    {
        m_desktop = std::make_unique<MemoryDesktop>(MemoryDesktop::Start::editor);
        m_server = std::make_unique<OpenAIStandIn>();
        QVERIFY(m_server->start());
        Defaults::shared().setAutoInsertInAppEnabled(false);
        m_service = std::make_unique<AIVendorService>();
        m_posted = std::make_unique<PostedNotifications>();
        m_vm = std::make_unique<PromptViewModel>(m_service.get());
        m_changes.clear();
        connect(m_vm.get(), &PromptViewModel::activeMenuHierarchyLevelChanged, this, [this] {
            const auto level = m_vm->activeMenuHierarchyLevel();
            m_changes.append("level:" + (level ? QuickActionMenuHiearchyLevels::caseName(*level) : "none"));
        });
        connect(m_vm.get(), &PromptViewModel::promptContextChanged, this, [this] {
            m_changes.append("context:" + m_vm->promptContext());
        });
    }

    void cleanup()
    {
        m_hub.cancel();
        m_vm.reset();
        m_posted.reset();
        m_service.reset();
        m_server.reset();
        m_desktop.reset();
    }

    void quickActionOnASelectionStreamsTwoChunks()
    {
        m_desktop->select(QStringLiteral("Teh cat sat"));
        activate();
        QCOMPARE(m_posted->takeHeights(), QStringList{"650 centered=false"});
        m_server->enqueue(stream({roleOnly(), content("The"), content(" cat sat"), done}));
        m_changes.clear();

        runFirstQuickAction();
        QCOMPARE(m_vm->prompt(), QStringLiteral("Fix spelling and grammar"));
        QCOMPARE(m_vm->sendViewState(), std::optional(ViewState::loading()));
        QCOMPARE(m_vm->items(), list(Level::cancel));
        QVERIFY(m_server->waitForRequests(1));
        QVERIFY(waitForAnswer());

        const FixtureHttpServer::Request& request = m_server->requests().first();
        QCOMPARE(request.target, QByteArray("/v1/chat/completions"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer sk-fixture"));
        QCOMPARE(request.json().value("model").toString(), QStringLiteral("gpt-4o"));
        const QList<SentMessage> sent = messagesOf(request);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].role, QStringLiteral("system"));
        QCOMPARE(sent[0].content, list(Level::askAI).first().instructions);
        QCOMPARE(sent[1].role, QStringLiteral("user"));
        QCOMPARE(sent[1].content,
                 QStringLiteral("Prompt: Fix spelling and grammar, Use this context while replying user's prompt: "
                                "Teh cat sat"));

        // The selection stays until the first text arrives; the role-only chunk already shows the answer
        // actions. The view was full already, so nothing is posted.
        QCOMPARE(m_changes,
                 (QStringList{
                     "level:askAI", "level:cancel", "level:main", "context:", "context:The", "context:The cat sat"}));
        QCOMPARE(m_posted->takeHeights(), QStringList());
        QCOMPARE(m_vm->items(), list(Level::main));
        QCOMPARE(m_vm->sendViewState(), std::nullopt);
        QVERIFY(m_vm->disablePromptField());
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::menuField));
        QVERIFY(!m_vm->showTextActions());
        QCOMPARE(m_vm->promptContextMode(), ContextMode::aiAnswer);
        QCOMPARE(m_vm->actionIndicator().has_value(), false);
    }

    void everyProviderFeedsTheAnswer_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("path");

        const auto json = [](const QJsonObject& object) {
            return QJsonDocument(object).toJson(QJsonDocument::Compact);
        };
        const auto anthropic = [&](const char* type, QJsonObject event) -> QByteArray {
            event.insert("type", QString::fromUtf8(type));
            return "event: " + QByteArray(type) + "\ndata: " + json(event) + "\n\n";
        };
        const QByteArray messageStart =
            anthropic("message_start",
                      {{"message",
                        QJsonObject{{"id", "msg_1"},
                                    {"type", "message"},
                                    {"role", "assistant"},
                                    {"content", QJsonArray()},
                                    {"model", "claude-3-5-sonnet-20240620"},
                                    {"stop_reason", QJsonValue()},
                                    {"stop_sequence", QJsonValue()},
                                    {"usage", QJsonObject{{"input_tokens", 25}, {"output_tokens", 1}}}}}});
        const QByteArray blockStart = anthropic(
            "content_block_start", {{"index", 0}, {"content_block", QJsonObject{{"type", "text"}, {"text", ""}}}});
        const QByteArray ping = anthropic("ping", {});
        const auto textDelta = [&](const char* text) -> QByteArray {
            return anthropic("content_block_delta",
                             {{"index", 0}, {"delta", QJsonObject{{"type", "text_delta"}, {"text", text}}}});
        };
        const QByteArray blockStop = anthropic("content_block_stop", {{"index", 0}});
        const QByteArray messageDelta =
            anthropic("message_delta",
                      {{"delta", QJsonObject{{"stop_reason", "end_turn"}, {"stop_sequence", QJsonValue()}}},
                       {"usage", QJsonObject{{"output_tokens", 15}}}});
        const QByteArray messageStop = anthropic("message_stop", {});
        QTest::newRow("anthropic") << AIProvider::anthropic << QByteArray("text/event-stream")
                                   << QList<QByteArray>{messageStart,
                                                        blockStart,
                                                        ping,
                                                        textDelta("Hello"),
                                                        textDelta(" world"),
                                                        blockStop,
                                                        messageDelta,
                                                        messageStop}
                                   << QStringList{"level:main", "context:", "context:Hello", "context:Hello world"}
                                   << "/v1/messages";
        // Events without a delta change nothing; the closing delta without text shows the answer actions.
        QTest::newRow("anthropic without text")
            << AIProvider::anthropic << QByteArray("text/event-stream")
            << QList<QByteArray>{messageStart, blockStart, ping, blockStop, messageDelta, messageStop}
            << QStringList{"level:main"} << "/v1/messages";

        const auto gemini = [&](QJsonArray candidates) -> QByteArray {
            return "data: " + json({{"candidates", candidates}}) + "\n\n";
        };
        const auto geminiText = [&](const char* text) -> QByteArray {
            return gemini({QJsonObject{
                {"content", QJsonObject{{"parts", QJsonArray{QJsonObject{{"text", text}}}}, {"role", "model"}}},
                {"index", 0}}});
        };
        QTest::newRow("gemini") << AIProvider::gemini << QByteArray("text/event-stream")
                                << QList<QByteArray>{geminiText("Bon"), gemini({}), geminiText("jour")}
                                << QStringList{"level:main", "context:", "context:Bon", "context:Bonjour"}
                                << "/v1beta/models/gemini-pro:streamGenerateContent?alt=sse";

        const auto ollama = [&](const char* text, bool done) -> QByteArray {
            return json({{"model", "llama3"},
                         {"created_at", "2024-05-21T14:03:11Z"},
                         {"message", QJsonObject{{"role", "assistant"}, {"content", text}}},
                         {"done", done}})
                + "\n";
        };
        QTest::newRow("ollama") << AIProvider::ollama << QByteArray("application/x-ndjson")
                                << QList<QByteArray>{ollama("The", false), ollama(" end", false), ollama("", true)}
                                << QStringList{"level:main", "context:", "context:The", "context:The end"}
                                << "/api/chat";
    }

    void everyProviderFeedsTheAnswer()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QByteArray, contentType);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QStringList, changes);
        QFETCH(QString, path);
        Defaults& defaults = Defaults::shared();
        defaults.setActiveAIProvider(provider);
        defaults.setAnthropicAPIKey(QStringLiteral("sk-ant-fixture"));
        defaults.setGeminiAPIKey(QStringLiteral("gemini-fixture"));
        defaults.setGeminiSelectedModel(QStringLiteral("models/gemini-pro"));
        defaults.setOllamaServerURL(m_server->url().toString());
        defaults.setOllamaSelectedModel(QStringLiteral("llama3"));
        defaults.waitForPendingKeychainWrites();
        m_desktop->select(QStringLiteral("draft"));
        activate();
        m_server->enqueue(Reply::stream(contentType, pieces, 5));
        runFirstQuickAction();
        m_changes.clear();
        QVERIFY(waitForAnswer());

        QCOMPARE(m_vm->actionIndicator().has_value(), false);
        QCOMPARE(QString::fromUtf8(m_server->requests().first().target), path);
        QCOMPARE(m_changes, changes);
        QCOMPARE(m_vm->sendViewState(), std::nullopt);
    }

    void typedPromptGrowsThePanelAtTheFirstText()
    {
        activate();
        m_vm->setPrompt(QStringLiteral("Hel"));
        m_vm->setPrompt(QStringLiteral("Hello there"));
        QCOMPARE(m_posted->takeHeights(), QStringList{"188"});
        m_server->enqueue(stream({noChoices(), roleOnly(), content("A"), content("B"), done}));
        m_changes.clear();

        m_vm->askAI();
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::menuField));
        QVERIFY(waitForAnswer());

        const QList<SentMessage> sent = messagesOf(m_server->requests().first());
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].role, QStringLiteral("user"));
        QCOMPARE(sent[0].content, QStringLiteral("Prompt: Hello there"));
        QCOMPARE(m_posted->takeHeights(), QStringList{"650 centered=false"});
        QCOMPARE(m_changes, (QStringList{"level:cancel", "level:main", "context:A", "context:AB"}));
        QCOMPARE(m_vm->viewMode(), ViewMode::full);
    }

    void askAIGuards_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("sends");
        QTest::newRow("two characters") << "ab" << false;
        QTest::newRow("three spaces") << "   " << false;
        QTest::newRow("blanks and newlines") << " \n\t\n " << false;
        QTest::newRow("one letter among blanks") << " a " << true;
    }

    void askAIGuards()
    {
        QFETCH(QString, prompt);
        QFETCH(bool, sends);
        activate();
        m_vm->setPrompt(prompt);
        m_server->enqueue(stream({content("ok"), done}));
        m_vm->askAI();
        QCOMPARE(m_vm->focusedField(), std::optional(sends ? FocusedField::menuField : FocusedField::promptField));
        if (!sends) {
            QVERIFY(!m_vm->generateTask());
            QCOMPARE(m_vm->sendViewState(), std::nullopt);
            QVERIFY(Barrier::drainEventLoop());
            QVERIFY(Barrier::sentinelRequest(*m_service, *m_server));
            QCOMPARE(m_server->requests().size(), 1);
            return;
        }
        QVERIFY(waitForAnswer());
        // The prompt goes out untrimmed.
        QCOMPARE(messagesOf(m_server->requests().first()).first().content, "Prompt: " + prompt);
    }

    void toneAndTranslation_data()
    {
        QTest::addColumn<Level>("level");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("genericInstructions");
        QTest::newRow("casual tone") << Level::changeTone << 0 << "Change tone -> Casual" << false;
        QTest::newRow("humorous tone") << Level::changeTone << 6 << "Change tone -> Humorous" << false;
        QTest::newRow("turkish") << Level::translate << 1 << "Translate -> Turkish" << true;
        QTest::newRow("first language") << Level::translate << 0 << QString() << true;
    }

    void toneAndTranslation()
    {
        QFETCH(Level, level);
        QFETCH(int, index);
        QFETCH(QString, prompt);
        QFETCH(bool, genericInstructions);
        const QuickActionItem entry = list(level)[index];
        if (prompt.isEmpty())
            prompt = "Translate -> " + entry.title;
        m_desktop->select(QStringLiteral("See you tomorrow"));
        activate();
        m_vm->setActiveMenuHierarchyLevel(level);
        m_vm->setSelectedItemId(entry.id);
        m_server->enqueue(stream({content("Done"), done}));
        m_changes.clear();

        m_vm->handleKeyPress(Key::returnKey);
        QCoreApplication::processEvents(); // the key task
        QCoreApplication::processEvents(); // the request task it started
        // The answer actions replace the cancel entry before any answer has come.
        QCOMPARE(m_vm->prompt(), prompt);
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::main));
        QCOMPARE(m_vm->items(), list(Level::main));
        QCOMPARE(m_vm->sendViewState(), std::optional(ViewState::loading()));
        QVERIFY(waitForAnswer());

        QCOMPARE(m_changes.first(2), (QStringList{"level:cancel", "level:main"}));
        const QList<SentMessage> sent = messagesOf(m_server->requests().first());
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].content, entry.instructions);
        QCOMPARE(sent[0].content == ::genericInstructions(), genericInstructions);
        QCOMPARE(sent[1].content,
                 "Prompt: " + prompt + ", Use this context while replying user's prompt: See you tomorrow");
        QCOMPARE(m_vm->promptContext(), QStringLiteral("Done"));
    }

    void cancelWhileWaitingForTheFirstChunk()
    {
        activate();
        m_vm->setPrompt(QStringLiteral("Hello there"));
        m_server->enqueue(stream({}, FixtureHttpServer::Ending::stall));
        m_vm->askAI();
        QVERIFY(m_server->waitForRequests(1));
        QCOMPARE(m_vm->items(), list(Level::cancel));

        QTest::ignoreMessage(QtInfoMsg, "🔴 CANCEL CLICKED");
        m_vm->handleKeyPress(Key::returnKey);
        QCoreApplication::processEvents();
        QCOMPARE(m_vm->actionIndicator()->kind(), Indicator::Kind::canceled);
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::initial));
        QVERIFY(m_vm->generateTask());
        QVERIFY(waitForAnswer());

        // The stream ended without an error: the end-of-answer steps ran.
        QCOMPARE(m_vm->sendViewState(), std::nullopt);
        QVERIFY(m_vm->disablePromptField());
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::menuField));
        QCOMPARE(m_vm->actionIndicator()->kind(), Indicator::Kind::canceled);
        QCOMPARE(m_vm->items(), list(Level::initial));
        QVERIFY(m_server->waitForClientAbort());
    }

    void cancelMidStreamKeepsThePartialAnswer()
    {
        m_desktop->select(QStringLiteral("draft"));
        activate();
        m_server->enqueue(stream({content("Part"), content("ial")}, FixtureHttpServer::Ending::stall));
        runFirstQuickAction();
        QTRY_COMPARE(m_vm->promptContext(), QStringLiteral("Partial"));

        m_vm->cancelGeneration();
        QVERIFY(waitForAnswer());
        QVERIFY(m_server->waitForClientAbort());
        QVERIFY(Barrier::drainEventLoop());
        QCOMPARE(m_vm->promptContext(), QStringLiteral("Partial"));
        QCOMPARE(m_vm->sendViewState(), std::nullopt);
        QCOMPARE(m_vm->actionIndicator()->kind(), Indicator::Kind::canceled);
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::initial));
    }

    // Escape stops the answer where it is, without the cancel entry's indicator, and frees the prompt field
    // at once; the end-of-answer steps follow when the stream has ended.
    void escapeCancelsTheRunningGeneration()
    {
        m_desktop->select(QStringLiteral("draft"));
        activate();
        m_server->enqueue(stream({content("Part")}, FixtureHttpServer::Ending::stall));
        runFirstQuickAction();
        QTRY_COMPARE(m_vm->promptContext(), QStringLiteral("Part"));
        m_vm->setDisablePromptField(true);
        const std::shared_ptr<GenerationTask> task = m_vm->generateTask();

        m_vm->handleEscape();
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::promptField));
        QVERIFY(!m_vm->disablePromptField());
        QVERIFY(task->isCancelled());
        QVERIFY(m_server->waitForClientAbort());
        QTRY_VERIFY(task->isFinished());
        QCOMPARE(m_vm->sendViewState(), std::nullopt);
        QCOMPARE(m_vm->promptContext(), QStringLiteral("Part"));
        QVERIFY(!m_vm->actionIndicator());
    }

    void failureAfterSomeChunksKeepsThePartialAnswer()
    {
        m_desktop->select(QStringLiteral("draft"));
        activate();
        m_server->enqueue(stream({content("Par"), content("tial")}, FixtureHttpServer::Ending::reset));
        runFirstQuickAction();
        QVERIFY(waitForAnswer());

        QCOMPARE(m_vm->promptContext(), QStringLiteral("Partial"));
        QCOMPARE(m_vm->sendViewState(), std::optional(ViewState::error()));
        QVERIFY(m_vm->actionIndicator());
        QCOMPARE(m_vm->actionIndicator()->kind(), Indicator::Kind::error);
        QVERIFY(m_vm->actionIndicator()->serviceError());
        QCOMPARE(m_vm->actionIndicator()->serviceError()->kind(), ServiceError::Case::vendorError);
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::initial));
        QCOMPARE(m_vm->items(), list(Level::initial));
        QVERIFY(!m_vm->disablePromptField());
    }

    void missingKeyFailsBeforeAnyRequest()
    {
        MemoryDesktop::useOpenAI(QString());
        m_desktop->select(QStringLiteral("the context"));
        activate();
        runFirstQuickAction();
        QVERIFY(waitForAnswer());

        QCOMPARE(m_vm->sendViewState(), std::optional(ViewState::error()));
        QCOMPARE(m_vm->actionIndicator()->kind(), Indicator::Kind::error);
        QCOMPARE(m_vm->actionIndicator()->serviceError()->kind(), ServiceError::Case::missingAPIKey);
        QVERIFY(!m_vm->actionIndicator()->serviceError()->errorDescription().isEmpty());
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::initial));
        QCOMPARE(m_vm->promptContext(), QStringLiteral("the context"));
        QCOMPARE(m_vm->promptContextMode(), ContextMode::aiAnswer);
        QCOMPARE(m_server->requests().size(), 0);
    }

    void copyPutsOnlyTheAnswerOnThePasteboard()
    {
        m_desktop->pasteboard->setUserContent(QStringLiteral("what the user had"));
        activate();
        m_vm->setPrompt(QStringLiteral("Hello there"));
        m_server->enqueue(stream({content("The "), content("answer"), done}));
        m_vm->askAI();
        QVERIFY(waitForAnswer());

        m_vm->copyAnswer();
        QCOMPARE(m_desktop->pasteboard->string(), std::optional<QString>("The answer"));
        QVERIFY(!m_desktop->pasteboard->lastWriteWasTransient());
        const auto history = m_desktop->pasteboard->history();
        QCOMPARE(history.last(), std::optional<QString>("The answer"));
        QCOMPARE(history[history.size() - 2], std::nullopt); // cleared before it was written
        QCOMPARE(m_vm->actionIndicator()->kind(), Indicator::Kind::copied);

        // Nothing to copy: nothing changes.
        m_vm->startBlank();
        m_vm->copyAnswer();
        QCOMPARE(m_desktop->pasteboard->string(), std::optional<QString>("The answer"));
        QCOMPARE(m_vm->actionIndicator().has_value(), false);
    }

    void autoInsertClosesThenPastesTheWholeAnswer()
    {
        Defaults::shared().setAutoInsertInAppEnabled(true);
        closeLikeTheHub();
        m_desktop->pasteboard->setUserContent(QStringLiteral("what the user had"));
        m_desktop->select(QStringLiteral("Teh cat"));
        activate();
        m_server->enqueue(stream({content("The "), content("cat"), done}));
        QElapsedTimer sinceClose;
        auto closed = NotificationCenter::defaultCenter().observe(NotificationName::closePromptWindow(),
                                                                  [&](const auto&) { sinceClose.start(); });

        QTest::ignoreMessage(QtInfoMsg, "Activation state did change: deactivated");
        runFirstQuickAction();
        const std::shared_ptr<GenerationTask> task = m_vm->generateTask();
        QTRY_VERIFY(task->isFinished());

        // Closed at once, which reset the model; the text goes in a little later.
        QCOMPARE(m_posted->closes(), 1);
        QCOMPARE(m_posted->closeInfos().first(), QVariantHash());
        QCOMPARE(m_vm->promptContext(), QString());
        QCOMPARE(m_desktop->fieldText(), QString());
        QTRY_COMPARE(m_desktop->fieldText(), QStringLiteral("The cat"));
        QVERIFY(sinceClose.elapsed() >= 100);
        QCOMPARE(m_desktop->scripting->scripts().size(), 1);
        QVERIFY(m_desktop->scripting->scripts().first().contains("keystroke \"v\""));
        QVERIFY(m_desktop->scripting->runThreads().first() != QThread::currentThread());
        QTRY_VERIFY(!m_desktop->pasteboard->lastWriteWasTransient());
        QCOMPARE(m_desktop->pasteboard->string(), std::optional<QString>(QStringLiteral("what the user had")));
        QCOMPARE(m_desktop->pasteboard->offGuiThreadCalls(), 0);
    }

    void returnOnInsertWaitsThenInserts()
    {
        closeLikeTheHub();
        activate();
        m_vm->setPrompt(QStringLiteral("Hello there"));
        m_server->enqueue(stream({content("Hi!"), done}));
        m_vm->askAI();
        QVERIFY(waitForAnswer());
        selectEntry(QStringLiteral("Insert in %@"));

        QElapsedTimer sinceKey;
        sinceKey.start();
        qint64 closedAfter = -1;
        auto closed = NotificationCenter::defaultCenter().observe(
            NotificationName::closePromptWindow(), [&](const auto&) { closedAfter = sinceKey.elapsed(); });
        QTest::ignoreMessage(QtInfoMsg, "Activation state did change: deactivated");
        m_vm->handleKeyPress(Key::returnKey);
        QCoreApplication::processEvents();
        QCOMPARE(m_posted->closes(), 0);
        QTRY_COMPARE(m_posted->closes(), 1);
        QVERIFY(closedAfter >= 200);
        QTRY_COMPARE(m_desktop->fieldText(), QStringLiteral("Hi!"));
    }

    void insertWithoutAnAnswerOnlyLogs()
    {
        activate();
        QTest::ignoreMessage(QtInfoMsg, "🔴 Could not instert because the `prompt context` is empty");
        m_vm->insertAnswer();
        QCOMPARE(m_posted->closes(), 0);
        // A real insertion behind it: whatever the first had scheduled would have come before.
        m_vm->setPrompt(QStringLiteral("Hello there"));
        m_server->enqueue(stream({content("Hi!"), done}));
        m_vm->askAI();
        QVERIFY(waitForAnswer());
        m_vm->insertAnswer();
        QTRY_COMPARE(m_desktop->fieldText(), QStringLiteral("Hi!"));
        QCOMPARE(m_posted->closes(), 1);
        QCOMPARE(m_desktop->scripting->scripts().size(), 1);
    }

    void regenerateAsksAgainAboutTheAnswer()
    {
        activate();
        m_vm->setPrompt(QStringLiteral("Hello there"));
        m_server->enqueue(stream({content("First answer"), done}));
        m_vm->askAI();
        QVERIFY(waitForAnswer());
        m_server->enqueue(stream({content("Second answer"), done}));
        selectEntry(list(Level::main)[3].title);
        m_vm->handleKeyPress(Key::returnKey);
        QTRY_COMPARE(m_server->requests().size(), 2);
        QTRY_COMPARE(m_vm->promptContext(), QStringLiteral("Second answer"));

        const QList<SentMessage> sent = messagesOf(m_server->requests()[1]);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].content, QStringLiteral("You are a helpful assistant."));
        QCOMPARE(sent[1].content,
                 QStringLiteral("Prompt: Hello there, Use this context while replying user's prompt: First answer"));
    }

    // Requests queued before the first one has started (keys or submits handled in one go while the
    // panel was busy) must not start a second generation: it would interleave two answers and leave
    // one stream that Cancel cannot reach.
    void oneGenerationAtATime_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Return twice on a quick action") << "quick action";
        QTest::newRow("Return twice on a tone") << "tone";
        QTest::newRow("a quick action tapped, then a language") << "taps";
        QTest::newRow("prompt submitted twice") << "submit";
    }

    void oneGenerationAtATime()
    {
        QFETCH(QString, how);
        m_desktop->select(QStringLiteral("draft"));
        activate();
        m_server->enqueue(stream({content("One")}, FixtureHttpServer::Ending::stall));
        m_server->enqueue(stream({content("Two"), done}));
        QString expectedPrompt;
        if (how == "submit") {
            m_vm->setPrompt(QStringLiteral("Hello there"));
            m_vm->askAI();
            m_vm->askAI();
            expectedPrompt = QStringLiteral("Hello there");
        } else {
            const QuickActionItem first = how == "tone" ? list(Level::changeTone).first() : list(Level::askAI).first();
            m_vm->setActiveMenuHierarchyLevel(how == "tone" ? Level::changeTone : Level::askAI);
            m_vm->setSelectedItemId(first.id);
            if (how == "taps") {
                m_vm->performQuickAction(first);
                m_vm->performQuickAction(list(Level::translate).first());
            } else {
                m_vm->handleKeyPress(Key::returnKey);
                m_vm->handleKeyPress(Key::returnKey);
            }
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            expectedPrompt = how == "tone" ? "Change tone -> " + first.title : first.title;
        }
        QVERIFY(m_server->waitForRequests(1));
        QTRY_COMPARE(m_vm->promptContext(), QStringLiteral("One"));
        QVERIFY(Barrier::drainEventLoop());
        QVERIFY(Barrier::sentinelRequest(*m_service, *m_server));
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(m_vm->prompt(), expectedPrompt);
        QCOMPARE(m_vm->sendViewState(), std::optional(ViewState::loading()));

        // Cancel reaches the one generation that runs.
        const std::shared_ptr<GenerationTask> task = m_vm->generateTask();
        m_vm->cancelGeneration();
        QTRY_VERIFY(task->isFinished());
        QCOMPARE(m_vm->sendViewState(), std::nullopt);
        QVERIFY(m_server->waitForClientAbort());
    }

    void hidingDuringAGenerationEndsItOnTheResetState()
    {
        Defaults::shared().setAutoInsertInAppEnabled(true);
        m_desktop->select(QStringLiteral("draft"));
        activate();
        m_server->enqueue(stream({content("Part")}, FixtureHttpServer::Ending::stall));
        runFirstQuickAction();
        QTRY_COMPARE(m_vm->promptContext(), QStringLiteral("Part"));
        const std::shared_ptr<GenerationTask> task = m_vm->generateTask();

        QTest::ignoreMessage(QtInfoMsg, "Activation state did change: deactivated");
        QTest::ignoreMessage(QtInfoMsg, "🔴 Could not instert because the `prompt context` is empty");
        m_vm->activationStateDidChange(Activation::deactivated);
        QVERIFY(!m_vm->generateTask());
        QVERIFY(!m_vm->disablePromptField());
        QTRY_VERIFY(task->isFinished());
        QVERIFY(m_vm->disablePromptField());
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::menuField));
        QCOMPARE(m_posted->closes(), 0);
        QVERIFY(m_server->waitForClientAbort());
    }
};

QTEST_GUILESS_MAIN(PromptGenerationTest)
#include "tst_PromptGeneration.moc"
