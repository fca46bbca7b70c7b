#pragma once

#include <QString>
#include <glib.h>

// Receives the GError a GLib call reports through its last argument, and frees it when it goes.
class GErrorSlot
{
public:
    GErrorSlot() = default;
    ~GErrorSlot()
    {
        if (m_error)
            g_error_free(m_error);
    }
    GErrorSlot(const GErrorSlot&) = delete;
    GErrorSlot& operator=(const GErrorSlot&) = delete;

    GError** out() { return &m_error; }
    bool failed() const { return m_error != nullptr; }
    // Empty when the call did not fail.
    QString message() const { return m_error ? QString::fromUtf8(m_error->message) : QString(); }

private:
    GError* m_error = nullptr;
};
