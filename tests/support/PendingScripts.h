#pragma once

// Barriers on the ScriptQueue for tests: copies and pastes run there in the background. Header-only;
// link tav_accessibility.

#include "accessibility/ActiveApp.h"
#include "support/Deadline.h"

#include <QTest>
#include <optional>

namespace PendingScripts {

// Turns the event loop until every copy and paste queued so far is over; false when that takes longer.
inline bool waitUntilOver(int timeoutMs = Deadline::desktopStepMs)
{
    bool over = false;
    QObject context; // gone before `over`: a late call is dropped
    ActiveApp::afterPendingScripts(&context, [&over] { over = true; });
    return QTest::qWaitFor([&over] { return over; }, timeoutMs);
}

// What ActiveApp::getSelectedText gives, waiting for a copy when it makes one; none when it never answers.
inline std::optional<QString> selectedText(int timeoutMs = Deadline::desktopStepMs)
{
    std::optional<QString> answer;
    QObject context;
    ActiveApp::getSelectedText(&context, [&answer](const QString& text) { answer = text; });
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, timeoutMs))
        return std::nullopt;
    return answer;
}

} // namespace PendingScripts
