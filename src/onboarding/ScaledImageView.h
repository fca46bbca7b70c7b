#pragma once

#include <QImage>
#include <QWidget>

// A bundle image that takes the room the layout gives it, scaled to fit keeping its aspect ratio and
// centred, never wider than its maximum width.
class ScaledImageView : public QWidget
{
    Q_OBJECT
public:
    ScaledImageView(const QString& asset, QWidget* parent);

    const QString& asset() const { return m_asset; }
    // Where the image is drawn, in the view's coordinates.
    QRect imageRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString m_asset;
    const QSize m_natural;
};
