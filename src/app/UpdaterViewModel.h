#pragma once

#include <QObject>

class Updater;

// Mirrors whether the updater can start an update check now.
class UpdaterViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool canCheckForUpdates READ canCheckForUpdates WRITE setCanCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    explicit UpdaterViewModel(QObject* parent = nullptr);

    // False until the updater first reports.
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    // Announces every assignment.
    void setCanCheckForUpdates(bool canCheck);

    // Takes the updater's current value at once and every later one, for as long as both exist.
    void bind(Updater& updater);

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    bool m_canCheckForUpdates = false;
};
