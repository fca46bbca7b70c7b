#include "prompt/AnswerStream.h"

namespace AnswerStream {

using Message = ChatStreamRequest::Message;

QList<Message> messages(const QString& prompt, const QString& context, const QString& instructions)
{
    QList<Message> result;
    QString userContent = QStringLiteral("Prompt: ") + prompt;
    if (!context.isEmpty()) {
        result.append(Message{Message::Role::system, instructions, {}});
        userContent += QStringLiteral(", Use this context while replying user's prompt: ") + context;
    }
    result.append(Message{Message::Role::user, userContent, {}});
    return result;
}

AIVendorService::StreamResult
open(AIVendorService& service, AIProvider provider, const QString& model, const QList<Message>& messages)
{
    switch (provider) {
    case AIProvider::anthropic:
        return service.anthropicStream(model, messages);
    case AIProvider::ollama:
        return service.ollamaStream(model, messages);
    case AIProvider::openAI:
        return service.openAIStream(model, messages);
    case AIProvider::gemini:
        return service.geminiStream(model, messages);
    }
    return service.openAIStream(model, messages);
}

std::optional<QString> carriedAnswer(const StreamElement& element)
{
    if (const auto* chunk = element.get<OpenAIChatChunk>()) {
        if (chunk->choices.isEmpty())
            return std::nullopt;
        return chunk->choices.first().delta.content.value_or(QString());
    }
    if (const auto* event = element.get<AnthropicStreamEvent>()) {
        if (!event->delta)
            return std::nullopt;
        return event->delta->text.value_or(QString());
    }
    if (const auto* chunk = element.get<OllamaChatChunk>()) {
        if (!chunk->message)
            return std::nullopt;
        return chunk->message->content;
    }
    if (const auto* response = element.get<GeminiContentResponse>())
        return response->answerText();
    return std::nullopt;
}

} // namespace AnswerStream
