#pragma once

#include <memory>

// A clipboard manager as desktops run one, on an X connection and a thread of its own. It owns
// CLIPBOARD_MANAGER; asked to save the clipboard (ICCCM's SAVE_TARGETS), it takes the formats listed for it
// from the clipboard's owner in one MULTIPLE request, then holds CLIPBOARD with them itself. A hung one
// never answers. Formats up to a request's size (no parts).
class ClipboardManager
{
public:
    enum class Behaviour
    {
        saves,
        neverAnswers,
    };

    explicit ClipboardManager(Behaviour behaviour);
    ~ClipboardManager();
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;

    // Takes CLIPBOARD_MANAGER; false when the server did not give it to us.
    bool own();
    // The window it holds selections with.
    unsigned window() const;

private:
    struct Client;
    std::unique_ptr<Client> m_client;
};
