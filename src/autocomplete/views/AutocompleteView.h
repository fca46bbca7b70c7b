#pragma once

#include "autocomplete/views/OverlayContentView.h"

#include <QColor>
#include <QString>

class AutocompleteController;
class AutocompleteViewModel;

// The suggestion as grey text in a see-through area as wide and as tall as the text, which wraps at 600
// (or at the width it is given; given too little height, it ends the lines it has room for with an
// ellipsis): the default text while a request loads, the response otherwise. While it exists it hands the
// three autocomplete notifications to its view model.
class AutocompleteView : public OverlayContentView
{
    Q_OBJECT

public:
    static constexpr int kHorizontalPadding = 3;
    // Wider suggestions wrap.
    static constexpr int kMaximumWidth = 600;

    // The view model must outlive the view.
    AutocompleteView(AutocompleteViewModel* vm,
                     QString defaultText,
                     QColor textForegroundColor,
                     QWidget* parent = nullptr);
    ~AutocompleteView() override;

    AutocompleteViewModel* vm() const;
    QString defaultText() const;
    QColor textForegroundColor() const { return m_textForegroundColor; }
    QString shownText() const;
    // The shown text as drawn, wrapped at the view's width: when the view is too short for all of it, the
    // lines that fit, the last of them ending in an ellipsis.
    QString drawnText() const;

    QRegion drawnRegion() const override;
    QSize sizeHint() const override;
    QSize sizeWithin(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textArea() const;
    QRect textRect() const;

    AutocompleteController* m_controller;
    const QColor m_textForegroundColor;
};
