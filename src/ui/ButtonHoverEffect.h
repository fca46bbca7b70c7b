#pragma once

#include <QWidget>
#include <optional>

class QHBoxLayout;

// The hover highlight of a button label: its content in a row padded by 5, 20 high. No background until
// the pointer first enters; then a rounded fill while the pointer is over it, a clear one after it left.
class ButtonHoverEffect : public QWidget
{
    Q_OBJECT

public:
    explicit ButtonHoverEffect(std::optional<bool> hovered = std::nullopt, QWidget* parent = nullptr);

    QHBoxLayout* stack() const { return m_stack; }
    std::optional<bool> hovered() const { return m_hovered; }

    // The fill behind the content: none (invalid) while hover is unset.
    QColor backgroundColor() const;

    static constexpr int kPadding = 5;
    static constexpr int kHeight = 20;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<bool> m_hovered;
    QHBoxLayout* m_stack;
};
