#include "app/SceneWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

SceneWindow::SceneWindow(const QString& title, QWidget* content)
    : QWidget(nullptr, Qt::Window)
    , m_content(content)
{
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window follows its content's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
}

SceneWindow::~SceneWindow() = default;

void SceneWindow::present()
{
    show();
    raise();
    activateWindow();
}

void SceneWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        Q_EMIT shown();
}

void SceneWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    Q_EMIT closed();
}
