#pragma once

#include <QColor>
#include <QWidget>

// A fixed square tile with a symbol centred on it. The tile keeps its size whatever the symbol's.
class ImageContainerView : public QWidget
{
    Q_OBJECT

public:
    ImageContainerView(const QString& systemName,
                       qreal imageSize,
                       qreal containerSize,
                       const QColor& color,
                       QWidget* parent = nullptr);

    QString systemName() const { return m_systemName; }
    void setSystemName(const QString& systemName);
    qreal imageSize() const { return m_imageSize; }
    qreal containerSize() const { return m_containerSize; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // Turns the symbol about its vertical axis, in perspective, as a 3-D rotation would.
    void setYAxisRotation(qreal degrees);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemName;
    qreal m_imageSize;
    qreal m_containerSize;
    QColor m_color;
    qreal m_yAxisRotation = 0;
};
