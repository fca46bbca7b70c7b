#include "UpdaterViewModel.h"

#include "platform/Updater.h"

UpdaterViewModel::UpdaterViewModel(QObject* parent)
    : QObject(parent)
{ }

void UpdaterViewModel::setCanCheckForUpdates(bool canCheck)
{
    m_canCheckForUpdates = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}

void UpdaterViewModel::bind(Updater& updater)
{
    connect(&updater, &Updater::canCheckForUpdatesChanged, this, &UpdaterViewModel::setCanCheckForUpdates);
    setCanCheckForUpdates(updater.canCheckForUpdates());
}
