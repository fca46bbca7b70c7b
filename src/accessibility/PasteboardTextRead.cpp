#include "PasteboardTextRead.h"

#include "accessibility/ScriptQueue.h"
#include "platform/Platform.h"

#include <QPointer>

PasteboardTextRead
PasteboardTextRead::start(QObject* context, std::function<void(const std::optional<QString>&)> done, PasteSource source)
{
    const PasteboardTextRead read;
    ScriptQueue::enqueue([guard = QPointer<QObject>(context),
                          cancelled = read.m_cancelled,
                          done = std::move(done),
                          source]() -> ScriptQueue::FinalStep {
        const std::shared_ptr<Pasteboard> pasteboard = Platform::services().pasteboard;
        if (*cancelled || !pasteboard)
            return {};
        const std::optional<QString> text =
            source == PasteSource::highlight ? pasteboard->highlightedString() : pasteboard->string();
        return [guard, cancelled, done, text] {
            if (guard && !*cancelled)
                done(text);
        };
    });
    return read;
}

void PasteboardTextRead::paste(QObject* context, PasteSource source, std::function<void(const QString&)> insert)
{
    start(
        context,
        [insert = std::move(insert)](const std::optional<QString>& text) {
            if (text && !text->isEmpty())
                insert(*text);
        },
        source);
}
