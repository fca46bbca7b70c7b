#include "prompt/views/FloatingPanel.h"

#include "platform/HotkeyFacility.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/VisualEffect.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

FloatingPanel::FloatingPanel(QWidget* view, const QRect& contentRect, std::function<void()> onWindowWillClose)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_onWindowWillClose(std::move(onWindowWillClose))
    , m_view(view)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    VisualEffect::prepareWindow(this);
    setGeometry(contentRect);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_view)
        layout->addWidget(m_view);
    // The keyboard lent to the user's window for a copy keystroke leaves the panel open; a panel that
    // could not take it back closes as it would have then.
    if (Workspace* workspace = Platform::services().workspace.get()) {
        connect(workspace, &Workspace::keyboardLoanEnded, this, [this](bool confirmed) {
            if (!confirmed && isVisible() && !isActiveWindow())
                close();
        });
    }
}

FloatingPanel::~FloatingPanel() = default;

void FloatingPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // An accepted close makes Qt destroy the native window, and every show would then make it anew (and
    // the window manager take it on as a new window): the close is answered here, before that.
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
    raise();
    activateWindow();
}

void FloatingPanel::closeEvent(QCloseEvent* event)
{
    event->accept();
    closePanel();
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != windowHandle() || event->type() != QEvent::Close)
        return QWidget::eventFilter(watched, event);
    // A hidden panel has closed already: it is not reported twice.
    event->accept();
    if (isVisible()) {
        hide();
        closePanel();
    }
    return true;
}

void FloatingPanel::closePanel()
{
    endDrag();
    if (m_onWindowWillClose)
        m_onWindowWillClose();
}

void FloatingPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Losing the active-window status closes the panel, as resigning main does on the Mac; not while our
    // hotkey's grab holds the keyboard, whose release then closes it (closed now, the release would open it
    // again).
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !keyboardLent()
        && !hotkeyDown())
        close();
}

bool FloatingPanel::keyboardLent()
{
    const Workspace* workspace = Platform::services().workspace.get();
    return workspace && workspace->isKeyboardLent();
}

bool FloatingPanel::hotkeyDown()
{
    const HotkeyFacility* hotkeys = Platform::services().hotkeys.get();
    return hotkeys && hotkeys->isHotkeyDown();
}

void FloatingPanel::mousePressEvent(QMouseEvent* event)
{
    // Only presses that no enabled child took arrive here: the background, or a control that is disabled
    // (the prompt field once an answer is shown). The panel moves itself: the window manager's move
    // would take the keyboard away from the panel as soon as it began, even for a plain click, and the
    // panel closes when it loses the keyboard.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    m_pressedAt = event->globalPosition().toPoint();
    // Where in the panel it was grabbed, from the event itself: Qt's record of the panel's position can lag
    // behind the window manager's.
    m_dragOffset = event->position().toPoint();
    m_dragging = false;
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragOffset || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPoint pointer = event->globalPosition().toPoint();
    // A click that trembles a little is not a drag.
    if (!m_dragging && (pointer - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    move(pointer - *m_dragOffset);
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent* event)
{
    endDrag();
    QWidget::mouseReleaseEvent(event);
}

void FloatingPanel::endDrag()
{
    m_dragOffset.reset();
    m_pressedAt.reset();
    m_dragging = false;
}
