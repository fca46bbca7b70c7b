#pragma once

#include "platform/Updater.h"

class MemoryUpdater : public Updater
{
    Q_OBJECT
public:
    using Updater::Updater;

    bool canCheckForUpdates() const override { return m_canCheck; }
    void startUpdater() override { ++m_startCount; }
    void checkForUpdates() override { ++m_checkCount; }

    // Emits canCheckForUpdatesChanged on every assignment, as the update framework reports each value.
    void setCanCheckForUpdates(bool canCheck);

    int startCount() const { return m_startCount; }
    int checkCount() const { return m_checkCount; }

private:
    bool m_canCheck = false;
    int m_startCount = 0;
    int m_checkCount = 0;
};
