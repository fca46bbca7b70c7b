#pragma once

#include <QRegion>
#include <QWidget>

// The content of an overlay panel, which tells the part it draws on (the rest is see-through).
class OverlayContentView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // In the view's own coordinates; empty while it shows nothing.
    virtual QRegion drawnRegion() const = 0;

Q_SIGNALS:
    void drawnRegionChanged();
};
