#pragma once

#include "FixtureHttpServer.h"

#include <QtGlobal>

// The OpenAI, Anthropic and Gemini base addresses pointed at a fixture server for as long as this lives.
class ProviderBaseUrls
{
public:
    explicit ProviderBaseUrls(const FixtureHttpServer& server)
    {
        qputenv("OPENAI_BASE_URL", server.url(QStringLiteral("/v1")).toString().toUtf8());
        qputenv("ANTHROPIC_BASE_URL", server.url().toString().toUtf8());
        qputenv("GEMINI_BASE_URL", server.url(QStringLiteral("/")).toString().toUtf8());
    }
    ~ProviderBaseUrls()
    {
        qunsetenv("OPENAI_BASE_URL");
        qunsetenv("ANTHROPIC_BASE_URL");
        qunsetenv("GEMINI_BASE_URL");
    }
    ProviderBaseUrls(const ProviderBaseUrls&) = delete;
    ProviderBaseUrls& operator=(const ProviderBaseUrls&) = delete;
};
