#pragma once

#include <QObject>

class QString;
class QUrl;
class Updater;

// Shows the outcome of each update check in a message box; a newer release's box offers its page.
class UpdateAlert : public QObject
{
    Q_OBJECT
public:
    // Follows the updater for as long as both exist.
    explicit UpdateAlert(Updater& updater, QObject* parent = nullptr);

private:
    static void present(const QString& title, const QString& text, const QUrl& link);
};
