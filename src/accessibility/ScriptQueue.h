#pragma once

#include <QObject>
#include <functional>

// The System Events scripts and the pasteboard work around them, one sequence at a time and in the order
// they were queued, each on a worker thread of its own: a sequence blocks for its script's delays and
// waits, and reaches the pasteboard through GuiThread in short steps. The GUI thread thus never waits for
// a script, nor runs an event loop of its own meanwhile.
namespace ScriptQueue {

// What a sequence leaves to do on the GUI thread once it is over (may be empty).
using FinalStep = std::function<void()>;

// Queues the sequence; it runs on the worker, and the final step it returns runs on the GUI thread as the
// sequence's end (so afterQueued sees it over exactly when that step has run). Any thread.
void enqueue(std::function<FinalStep()> sequence);

// Runs next on the GUI thread once every sequence queued before has ended: before returning when none
// is queued, otherwise later from the event loop, and not at all when the context is gone by then.
// GUI thread only.
void afterQueued(QObject* context, std::function<void()> next);

// The application is quitting: no sequence is taken any more, the queued ones are dropped, the running one
// stops before its next keystroke (a paste its application has not taken is withdrawn) and its reads from
// other applications end at once, and the worker has ended when this returns. GUI thread, once the event
// loop has stopped, before the platform goes.
void shutDown();

} // namespace ScriptQueue
