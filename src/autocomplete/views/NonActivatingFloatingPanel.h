#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <optional>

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

    // The panel takes the size the view asks for (at least its minimum). Without a compositing manager the
    // see-through parts would show black: the panel is then opaque and clipped to the part the view draws on.
    void setContentView(OverlayContentView* view);
    OverlayContentView* contentView() const { return m_contentView; }

    bool isTranslucent() const;
    // The part of the panel shown when it is not translucent.
    QRegion shownRegion() const { return m_shownRegion; }

    // At the caret (top-left screen coordinates) and wholly on its screen, there and as the view's size
    // changes later: placed as OverlayPlacement says. lineHeight: from the caret down to the bottom of its
    // line; without it, the line is taken as high as one of the view's own.
    void placeAt(const QPoint& caret, std::optional<int> lineHeight = std::nullopt);

    void orderFront();
    void orderOut();

private:
    void contentChanged();
    void fitToContent();
    void updateShownRegion();

    OverlayContentView* m_contentView = nullptr;
    QRegion m_shownRegion;
    std::optional<QPoint> m_caret;
    std::optional<int> m_lineHeight;
};
