#include "app/UpdateAlert.h"

#include "platform/Platform.h"
#include "platform/Updater.h"
#include "platform/Workspace.h"

#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

UpdateAlert::UpdateAlert(Updater& updater, QObject* parent)
    : QObject(parent)
{
    connect(&updater,
            &Updater::updateAvailable,
            this,
            [](const QString& version, const QString& currentVersion, const QUrl& link) {
                present(QStringLiteral("Update available"),
                        QStringLiteral("Version %1 is available; you have %2.").arg(version, currentVersion),
                        link);
            });
    connect(&updater, &Updater::upToDate, this, [](const QString& currentVersion) {
        present(QStringLiteral("You're up to date"),
                QStringLiteral("Version %1 is the newest version available.").arg(currentVersion),
                {});
    });
    connect(&updater, &Updater::checkFailed, this, [](const QString& reason) {
        present(QStringLiteral("Update check failed"), reason, {});
    });
}

void UpdateAlert::present(const QString& title, const QString& text, const QUrl& link)
{
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Close);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (link.isValid()) {
        QPushButton* open = box->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
        connect(open, &QPushButton::clicked, box, [link] {
            if (Workspace* workspace = Platform::services().workspace.get())
                workspace->openURL(link);
        });
    }
    box->open();
}
