#pragma once

#include <memory>

// Counts the times CLIPBOARD changes hands (XFixes selection notify) from its construction on, on an X
// connection of its own, without asking the owner anything: a read would be one more request to it.
class ClipboardWatch
{
public:
    ClipboardWatch();
    ~ClipboardWatch();
    ClipboardWatch(const ClipboardWatch&) = delete;
    ClipboardWatch& operator=(const ClipboardWatch&) = delete;

    // Takes what has arrived, without waiting; the number of ownership changes seen so far.
    int changes();
    // Blocks, without turning any event loop, until more than `seen` changes have arrived; false when
    // none has by the deadline.
    bool waitForChangesBeyond(int seen, int timeoutMs);

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
    int m_changes = 0;
};
