#pragma once

#include <QRect>

// The screen the user works on: the one that holds the frontmost application's window, else the primary
// one. Our windows open there.
namespace UserScreen {

// That screen's area without panels and docks; empty without any screen.
QRect availableArea();

// Where a window of this size sits centred in the area, its top edge kept inside it.
QPoint centredTopLeft(const QSize& size, const QRect& area);

} // namespace UserScreen
