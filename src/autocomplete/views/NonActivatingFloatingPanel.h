#pragma once

#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

class OverlayContentView;

// A transparent, click-through window without a title bar that floats above other windows, never takes
// the keyboard and never activates this application. It is only ever hidden, never destroyed by a close.
// Its accessibility identifier is accessibilityIdentifier(identifier), by which the placement finds it.
class NonActivatingFloatingPanel : public QWidget
{
    Q_OBJECT

public:
    NonActivatingFloatingPanel(const QString& identifier, const QRect& contentRect);
    ~NonActivatingFloatingPanel() override;

    // "TavolinAI.<identifier>.panelwindow.axidentifier".
    static QString accessibilityIdentifier(const QString& identifier);

    bool canBecomeKeyWindow() const { return false; }

    // The panel takes the size the view asks for (at least its minimum), but reaches no further down than
    // the bottom of its screen. Without a compositing manager the see-through parts would show black: the
    // panel is then opaque and clipped to the part the view draws on.
    void setContentView(OverlayContentView* view);
    OverlayContentView* contentView() const { return m_contentView; }

    bool isTranslucent() const;
    // The part of the panel shown when it is not translucent.
    QRegion shownRegion() const { return m_shownRegion; }

    void orderFront();
    void orderOut();

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    void contentChanged();
    void fitToContent();
    void updateShownRegion();

    OverlayContentView* m_contentView = nullptr;
    QRegion m_shownRegion;
};
