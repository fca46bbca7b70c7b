#pragma once

#include "platform/Pasteboard.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// A read of the general pasteboard's text (or of the text the desktop holds highlighted) for the GUI thread,
// which never waits on its owner (another application, which may be slow or stopped). It runs in the
// ScriptQueue, in order with the copies and pastes: it finds the user's clipboard, not a copy's, and a copy
// queued after it finds the clipboard as the user left it.
class PasteboardTextRead
{
public:
    // Starts the read; done gets the text on the GUI thread (none: no text, or no answer within the
    // pasteboard's bound), and not at all once the read is cancelled or the context is gone. GUI thread.
    static PasteboardTextRead start(QObject* context,
                                    std::function<void(const std::optional<QString>&)> done,
                                    PasteSource source = PasteSource::clipboard);

    // The read of a paste into a field: insert gets the text, unless there is none or it is empty.
    static void paste(QObject* context, PasteSource source, std::function<void(const QString&)> insert);

    // For good: a read not yet begun asks nothing, and done is not called. Any thread.
    void cancel() const { m_cancelled->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};
