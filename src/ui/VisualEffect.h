#pragma once

#include <QWidget>

// The window background laid behind a whole view: semi-transparent where a compositing manager can show
// what lies behind the window, the opaque window colour otherwise. It fills its parent and stays there.
class VisualEffect : public QWidget
{
    Q_OBJECT

public:
    explicit VisualEffect(QWidget* parent);

    // Call on a top-level window before it is first shown: with a compositor the window gets an alpha
    // channel, without one it stays opaque.
    static void prepareWindow(QWidget* window);

    // The colour painted, which depends on whether the window is translucent.
    QColor backgroundColor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
