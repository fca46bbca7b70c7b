#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class QHBoxLayout;

// An outlined badge: its content in a row padded on every side (4 unless given), with a 1-pixel rounded
// outline of radius 3 in the given colour. The hover state is kept but changes nothing drawn.
class RoundedRectangleBorderEffect : public QWidget
{
    Q_OBJECT

public:
    RoundedRectangleBorderEffect(std::optional<bool> hovered,
                                 std::optional<qreal> padding,
                                 const QColor& color,
                                 QWidget* parent = nullptr);

    // The row the content goes into.
    QHBoxLayout* stack() const { return m_stack; }

    std::optional<bool> hovered() const { return m_hovered; }
    qreal padding() const;
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<bool> m_hovered;
    std::optional<qreal> m_padding;
    QColor m_color;
    QHBoxLayout* m_stack;
};
