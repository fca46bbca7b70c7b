#pragma once

class QColor;
class QWidget;

// Gives a widget that draws its text in the window-text colour (a label) that colour in every state,
// disabled included: rows and badges choose their own grey for the disabled look.
void setTextColor(QWidget* label, const QColor& color);
