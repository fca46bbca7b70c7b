#include "PasteboardTextRead.h"

#include "accessibility/ScriptQueue.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"

#include <QPointer>

PasteboardTextRead PasteboardTextRead::start(QObject* context, std::function<void(const std::optional<QString>&)> done)
{
    const PasteboardTextRead read;
    ScriptQueue::enqueue([guard = QPointer<QObject>(context),
                          cancelled = read.m_cancelled,
                          done = std::move(done)]() -> ScriptQueue::FinalStep {
        const std::shared_ptr<Pasteboard> pasteboard = Platform::services().pasteboard;
        if (*cancelled || !pasteboard)
            return {};
        const std::optional<QString> text = pasteboard->string();
        return [guard, cancelled, done, text] {
            if (guard && !*cancelled)
                done(text);
        };
    });
    return read;
}
