#pragma once

#include <QRegion>
#include <QWidget>

// The content of an overlay panel, which tells the part it draws on (the rest is see-through) and the
// size it takes in a given width.
class OverlayContentView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // In the view's own coordinates; empty while it shows nothing.
    virtual QRegion drawnRegion() const = 0;

    // The size the view takes when it may be at most `width` wide; content that does not wrap keeps the
    // size it asks for.
    virtual QSize sizeWithin(int width) const
    {
        Q_UNUSED(width);
        return sizeHint();
    }

Q_SIGNALS:
    void drawnRegionChanged();
};
