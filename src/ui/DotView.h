#pragma once

#include <QWidget>

// One dot of the loading indicator: a violet circle scaled about its centre inside a fixed size-by-size
// frame, so that pulsing never moves its neighbours.
class DotView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale)

public:
    DotView(qreal scale, qreal size, QWidget* parent = nullptr);

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    qreal size() const { return m_size; }
    void setSize(qreal size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_scale;
    qreal m_size;
};
