#pragma once

#include <chrono>

// The whole keyboard kept from the user's applications for a moment. The press of a key the hotkey
// facility takes (HotkeyFacility::grabKey: the Tab accepting a suggestion) begins a hold: from then on
// what the user types reaches no application, so that the paste that key starts goes in ahead of it.
// release() ends the hold, and the keys typed meanwhile reach the application in front in the order typed
// (see HeldKeys). Keys the paste itself types reach the application through the hold (the scripting backend
// knows how). A hold never outlasts its bounds, whatever happens to the paste: the user's keyboard is back
// `takeBound` after the paste's keys went through (an application that does not take the paste), and at
// most `bound` after the press (an insertion that never gets that far); or once the key that began it is
// let go if that is later (its repeats type nothing), but never later than `heldKeyBound`.
class KeyboardHold
{
public:
    static constexpr std::chrono::milliseconds takeBound{1500};
    static constexpr std::chrono::milliseconds bound{5000};
    static constexpr std::chrono::milliseconds heldKeyBound{10000};

    virtual ~KeyboardHold() = default;

    // Ends the hold, also one whose key press is still on its way to us; nothing when none is on. Any thread.
    virtual void release() = 0;
};
