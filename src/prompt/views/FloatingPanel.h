#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

// The window of the prompt panel: frameless, above other windows, without a title or window buttons,
// movable by dragging any background area (it moves itself and keeps the keyboard). It takes the keyboard
// when shown, closes itself when it stops being the active window, and is only hidden by a close (never
// destroyed), so the same panel and content are shown again later. Every close calls onWindowWillClose once.
class FloatingPanel : public QWidget
{
    Q_OBJECT

public:
    FloatingPanel(QWidget* view, const QRect& contentRect, std::function<void()> onWindowWillClose);
    ~FloatingPanel() override;

    QWidget* contentView() const { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closePanel();
    void endDrag();
    static bool keyboardLent();
    static bool hotkeyDown();

    std::function<void()> m_onWindowWillClose;
    QWidget* m_view;
    std::optional<QPoint> m_pressedAt;
    std::optional<QPoint> m_dragOffset;
    bool m_dragging = false;
};
