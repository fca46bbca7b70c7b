#pragma once

#include "platform/LoginItems.h"

class MemoryLoginItems : public LoginItems
{
public:
    bool isEnabled() const override { return m_enabled; }
    bool setEnabled(bool enabled) override;

    // Makes later setEnabled calls fail and leave the state as it is.
    void setFails(bool fails) { m_fails = fails; }

private:
    bool m_enabled = false;
    bool m_fails = false;
};
