#pragma once

#include <QAbstractButton>

class ButtonHoverEffect;
class QHBoxLayout;

// A button without bezel: what it shows is its label row, which carries the hover highlight. It takes no
// keyboard focus, so clicking it leaves the focus where the user had it.
class PlainButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PlainButton(QWidget* parent = nullptr);

    ButtonHoverEffect* hoverEffect() const { return m_hover; }
    // Where the label's pieces go, left to right.
    QHBoxLayout* labelStack() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ButtonHoverEffect* m_hover;
};
