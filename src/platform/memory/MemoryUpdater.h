#pragma once

#include "platform/Updater.h"

// A test answers each check by emitting one of the outcome signals.
class MemoryUpdater : public Updater
{
    Q_OBJECT
public:
    using Updater::Updater;

    bool canCheckForUpdates() const override { return m_canCheck; }
    void startUpdater() override { }
    void checkForUpdates() override { ++m_checks; }

    // Emits canCheckForUpdatesChanged on every assignment, as the update framework reports each value.
    void setCanCheckForUpdates(bool canCheck);
    // How many checks were asked for.
    int checks() const { return m_checks; }

private:
    bool m_canCheck = false;
    int m_checks = 0;
};
