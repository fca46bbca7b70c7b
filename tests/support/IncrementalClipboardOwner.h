#pragma once

#include <QByteArray>
#include <memory>

// Another X client holding CLIPBOARD with one format, which it hands over in parts of a fixed size
// (ICCCM's INCR) whatever its size, as a toolkit with a small request size does. On an X connection and
// a thread of its own; holds the clipboard from own() until another client takes it or it goes.
class IncrementalClipboardOwner
{
public:
    IncrementalClipboardOwner(const QByteArray& target, const QByteArray& data, int partBytes);
    ~IncrementalClipboardOwner();
    IncrementalClipboardOwner(const IncrementalClipboardOwner&) = delete;
    IncrementalClipboardOwner& operator=(const IncrementalClipboardOwner&) = delete;

    // Takes the clipboard; false when the server did not give it to us.
    bool own();

private:
    struct Client;
    std::unique_ptr<Client> m_client;
};
