#include "ui/TextColor.h"

#include <QPalette>
#include <QWidget>

void setTextColor(QWidget* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
