#pragma once

#include <cstdlib>
#include <memory>

struct xcb_connection_t;

namespace Xcb {

// A reply or error that xcb allocated for the caller, freed with free() when the pointer goes.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> own(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

// Closes a connection of our own (never Qt's, which Qt closes itself).
struct ConnectionDeleter
{
    void operator()(xcb_connection_t* connection) const;
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

} // namespace Xcb
