#pragma once

// The pasteboard's text as the application reads it: off the GUI thread, while the GUI thread's event loop
// keeps turning (the clipboard may be held by this very process's Qt). Header-only.

#include "platform/Pasteboard.h"
#include "support/Deadline.h"

#include <QTest>
#include <atomic>
#include <optional>
#include <thread>

namespace PasteboardText {

inline std::optional<QString> read(const Pasteboard& pasteboard)
{
    std::optional<QString> text;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        text = pasteboard.string();
        done = true;
    });
    // The read ends by its own bound, well within this.
    QTest::qWaitFor([&done] { return done.load(); }, Deadline::desktopStepMs);
    reader.join();
    return text;
}

} // namespace PasteboardText
