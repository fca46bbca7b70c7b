#pragma once

// The fixture server as OpenAI's stand-in on loopback for the in-memory desktop: once started, every
// provider's address points at it for as long as it lives, and OpenAI is the active provider with a key and
// a model. Header-only; the test links tav_memorydesktop and tav_fixture_http.

#include "FixtureHttpServer.h"
#include "MemoryDesktop.h"
#include "ProviderBaseUrls.h"

#include <optional>

class OpenAIStandIn : public FixtureHttpServer
{
public:
    // False when the server cannot listen.
    [[nodiscard]] bool start(const QString& model = QStringLiteral("gpt-4o"))
    {
        if (!listen())
            return false;
        m_providers.emplace(*this);
        MemoryDesktop::useOpenAI(QStringLiteral("sk-fixture"), model);
        return true;
    }

private:
    std::optional<ProviderBaseUrls> m_providers;
};
