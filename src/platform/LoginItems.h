#pragma once

// Launch at login for this application (the "Launch at login" toggle).
class LoginItems
{
public:
    virtual ~LoginItems() = default;

    // Whether the application is registered to start when the user logs in.
    virtual bool isEnabled() const = 0;
    // Registers (true) or unregisters (false) the application; false when that could not be done,
    // in which case isEnabled() still tells the truth.
    virtual bool setEnabled(bool enabled) = 0;
};
