#include "ui/VisualEffect.h"

#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/SystemColors.h"

#include <QEvent>
#include <QPainter>

VisualEffect::VisualEffect(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    lower();
}

void VisualEffect::prepareWindow(QWidget* window)
{
    const std::shared_ptr<Workspace> workspace = Platform::services().workspace;
    if (workspace && workspace->isCompositing())
        window->setAttribute(Qt::WA_TranslucentBackground);
}

QColor VisualEffect::backgroundColor() const
{
    QColor background = SystemColors::color(SystemColor::windowBackground);
    if (window()->testAttribute(Qt::WA_TranslucentBackground))
        background.setAlphaF(0.86f);
    return background;
}

bool VisualEffect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        lower();
    }
    return QWidget::eventFilter(watched, event);
}

void VisualEffect::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), backgroundColor());
}
