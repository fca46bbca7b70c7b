#pragma once

#include "platform/Updater.h"

class MemoryUpdater : public Updater
{
    Q_OBJECT
public:
    using Updater::Updater;

    bool canCheckForUpdates() const override { return m_canCheck; }
    void startUpdater() override { }
    void checkForUpdates() override { }

    // Emits canCheckForUpdatesChanged on every assignment, as the update framework reports each value.
    void setCanCheckForUpdates(bool canCheck);

private:
    bool m_canCheck = false;
};
