#include "MemoryUpdater.h"

void MemoryUpdater::setCanCheckForUpdates(bool canCheck)
{
    m_canCheck = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}
