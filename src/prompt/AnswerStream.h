#pragma once

#include "aiservice/AIVendorService.h"
#include "aiservice/providers/ChatStreamRequest.h"
#include "aiservice/providers/StreamElement.h"
#include "settings/AIProvider.h"

#include <QList>
#include <QString>
#include <optional>

// The provider side of one answer: the messages sent, the stream opened, the answer text read back.
namespace AnswerStream {

// The user's prompt, with the context and its instructions when there is a context.
QList<ChatStreamRequest::Message> messages(const QString& prompt, const QString& context, const QString& instructions);

AIVendorService::StreamResult open(AIVendorService& service,
                                   AIProvider provider,
                                   const QString& model,
                                   const QList<ChatStreamRequest::Message>& messages);

// The answer text of an element that carries an answer; none for an element that carries none.
std::optional<QString> carriedAnswer(const StreamElement& element);

} // namespace AnswerStream
