#pragma once

#include <QByteArray>
#include <QList>
#include <memory>
#include <optional>

// Another X client holding CLIPBOARD with its formats, each handed over in parts of a fixed size (ICCCM's
// INCR) whatever its size, as a toolkit with a small request size does. On an X connection and a thread of
// its own; holds the clipboard from own() until another client takes it or it goes, and goes on with the
// transfers it has begun after losing it. It can also misbehave as a hostile or hung program does.
class IncrementalClipboardOwner
{
public:
    struct Format
    {
        QByteArray target;
        QByteArray data;
        // The size announced at the start, when it is not the data's (an announcement is only a lower bound).
        std::optional<quint32> announced = std::nullopt;
    };

    IncrementalClipboardOwner(const QByteArray& target, const QByteArray& data, int partBytes);
    IncrementalClipboardOwner(const QList<Format>& formats, int partBytes);
    ~IncrementalClipboardOwner();
    IncrementalClipboardOwner(const IncrementalClipboardOwner&) = delete;
    IncrementalClipboardOwner& operator=(const IncrementalClipboardOwner&) = delete;

    // Once half of the target's data has gone to a requestor, sends no further part until resume(), as a
    // program stopped mid-transfer. Before own().
    void stallMidway(const QByteArray& target);
    // Goes on with every transfer stalled midway.
    void resume();
    // Starts the data again each time it has all gone and never sends the empty part that ends a transfer:
    // a requestor that does not stop by itself takes it for ever. Before own().
    void floodEndlessly();

    // Takes the clipboard; false when the server did not give it to us.
    bool own();
    // The window the clipboard is held with.
    quint32 window() const;

private:
    struct Client;
    std::unique_ptr<Client> m_client;
};
