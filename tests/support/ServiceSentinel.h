#pragma once

// A barrier for "no request was sent": once the requests the service has begun are handed to its network
// manager (each waits for its key, read on a worker), a completion of its own through the same service
// (one network manager, requests sent in order), which the fixture server answers after every request
// the service sent before it. Header-only; the test links tav_aiservice and tav_fixture_http. OpenAI
// must be set up with a key and pointed at the server.

#include "EventLoopDrain.h"
#include "FixtureHttpServer.h"
#include "aiservice/AIVendorService.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

namespace Barrier {

// The key reads under way have ended and what they started has run: every request begun is handed over.
inline bool serviceHandedOverItsRequests()
{
    return drainEventLoop()
        && QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 10000)
        && drainEventLoop();
}

inline bool sentinelRequest(AIVendorService& service, FixtureHttpServer& server)
{
    if (!serviceHandedOverItsRequests())
        return false;
    const QString sentinelText = QStringLiteral("tav-sentinel");
    const qsizetype before = server.requests().size();
    server.enqueue(FixtureHttpServer::Reply::stream("text/event-stream", {"data: [DONE]\n\n"}));
    const auto completion =
        service.openAIComplete(QStringLiteral("gpt-4o"), {{ChatStreamRequest::Message::Role::user, sentinelText, {}}});
    QSignalSpy completed(completion.get(), &AICompletion::completed);
    QSignalSpy failed(completion.get(), &AICompletion::failed);
    return QTest::qWaitFor([&] { return completed.count() + failed.count() > 0; }, 10000) && completed.count() == 1
        && server.requests().size() > before && server.requests().last().body.contains(sentinelText.toUtf8());
}

} // namespace Barrier
