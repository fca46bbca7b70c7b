#include "ui/ThreeBounceAnimation.h"

#include "ui/DotView.h"

#include <QEasingCurve>
#include <QTimer>
#include <QVariantAnimation>

namespace {

constexpr qreal kSmall = 0.2;
constexpr qreal kFull = 1.0;
constexpr int kStepMs = 400;
constexpr int kDelayMs = 200;

} // namespace

ThreeBounceAnimation::ThreeBounceAnimation(bool animate, QWidget* parent)
    : QWidget(parent)
    , m_animate(animate)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int i = 0; i < 3; ++i) {
        m_dots.append(new DotView(m_animate ? kFull : kSmall, 0, this));
        auto* animation = new QVariantAnimation(this);
        // One forward and one reversed ease-in-ease-out step per loop, forever.
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(2 * kStepMs);
        animation->setLoopCount(-1);
        DotView* dot = m_dots.last();
        connect(animation, &QVariantAnimation::valueChanged, dot, [dot](const QVariant& value) {
            const qreal progress = value.toReal();
            const qreal leg = progress < 0.5 ? progress * 2 : (1 - progress) * 2;
            const qreal eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(leg);
            dot->setScale(kSmall + (kFull - kSmall) * eased);
        });
        m_animations.append(animation);
    }
    layoutDots();
}

ThreeBounceAnimation::~ThreeBounceAnimation() = default;

qreal ThreeBounceAnimation::dotSize() const
{
    return 0.25 * qMin(width(), height());
}

qreal ThreeBounceAnimation::spacing() const
{
    const qreal d = qMin(width(), height());
    return (d - 3 * dotSize()) * 0.5;
}

QRectF ThreeBounceAnimation::frameRect() const
{
    const qreal d = qMin(width(), height());
    return {(width() - d) / 2, (height() - d) / 2, d, d};
}

void ThreeBounceAnimation::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutDots();
}

void ThreeBounceAnimation::layoutDots()
{
    const qreal s = dotSize();
    const QRectF frame = frameRect();
    const qreal rowWidth = 3 * s + 2 * spacing();
    const qreal left = frame.left() + (frame.width() - rowWidth) / 2;
    for (int i = 0; i < m_dots.size(); ++i) {
        const qreal x = left + i * (s + spacing());
        const QRectF dotRect(x, frame.center().y() - s / 2, s, s);
        m_dots[i]->setSize(s);
        m_dots[i]->setGeometry(dotRect.toAlignedRect());
    }
}

void ThreeBounceAnimation::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_animate = !m_animate;
    if (m_animate)
        start();
    else
        stop();
}

void ThreeBounceAnimation::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hidden counts as removed: the next appearance starts again from the small dots.
    stop();
    m_animate = false;
}

void ThreeBounceAnimation::start()
{
    for (int i = 0; i < m_animations.size(); ++i) {
        QVariantAnimation* animation = m_animations[i];
        QTimer::singleShot(kDelayMs * i, animation, [this, animation] {
            if (m_animate)
                animation->start();
        });
    }
}

void ThreeBounceAnimation::stop()
{
    for (QVariantAnimation* animation : std::as_const(m_animations))
        animation->stop();
    for (DotView* dot : std::as_const(m_dots))
        dot->setScale(kSmall);
}
