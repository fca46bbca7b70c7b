#include "app/SceneWindow.h"

#include "app/UserScreen.h"
#include "platform/FreedMemory.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

SceneWindow::SceneWindow(const QString& title, MakeContent makeContent)
    : QWidget(nullptr, Qt::Window)
    , m_makeContent(std::move(makeContent))
{
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window follows its content's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

SceneWindow::~SceneWindow() = default;

void SceneWindow::present()
{
    if (!m_content) {
        m_content = m_makeContent();
        layout()->addWidget(m_content);
    }
    if (!isVisible())
        placeOnUserScreen();
    show();
    raise();
    activateWindow();
}

void SceneWindow::placeOnUserScreen()
{
    // Left to the window manager, the window was put wherever its size at mapping fitted beside the
    // user's windows, and could reach past the screen's edge once its content had its size.
    layout()->activate();
    const QRect area = UserScreen::availableArea();
    if (!area.isEmpty())
        move(UserScreen::centredTopLeft(frameGeometry().size(), area));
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
    // The close may come from inside the content (the last page's button): it goes once that has returned.
    if (m_content) {
        // Once it is gone, also when the window goes with it.
        connect(m_content, &QObject::destroyed, qApp, &FreedMemory::returnToSystem, Qt::QueuedConnection);
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
}

void SceneWindow::keyPressEvent(QKeyEvent* event)
{
    if (m_closedByKeys && (event->matches(QKeySequence::Cancel) || event->matches(QKeySequence::Close))) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
