#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

class DotView;
class QVariantAnimation;

// The three-dot loading indicator: dots a quarter of the smaller side wide, an eighth apart, the row
// centred in a square of that side. Once on screen each dot pulses between 0.2 and 1.0 of its size,
// 0.2 s after its left neighbour.
class ThreeBounceAnimation : public QWidget
{
    Q_OBJECT

public:
    explicit ThreeBounceAnimation(bool animate = false, QWidget* parent = nullptr);
    ~ThreeBounceAnimation() override;

    bool animate() const { return m_animate; }
    QList<DotView*> dots() const { return m_dots; }

    // The geometry for the current size.
    qreal dotSize() const;
    qreal spacing() const;
    QRectF frameRect() const;

    QSize sizeHint() const override { return {20, 20}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layoutDots();
    void start();
    void stop();

    bool m_animate;
    QList<DotView*> m_dots;
    QList<QVariantAnimation*> m_animations;
};
