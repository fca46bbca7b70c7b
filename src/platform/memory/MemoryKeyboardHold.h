#pragma once

#include "platform/KeyboardHold.h"

#include <mutex>

// A hold as a test plays it: begin() is the press of a taken key; release() ends the hold that is on.
// Thread-safe.
class MemoryKeyboardHold : public KeyboardHold
{
public:
    void begin();
    void release() override;

    bool isHolding() const;
    // How many holds release() has ended.
    int released() const;

private:
    mutable std::mutex m_mutex;
    bool m_holding = false;
    int m_released = 0;
};
