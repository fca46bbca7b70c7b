#pragma once

#include <QImage>
#include <QtGlobal>

// The icons a window offers in _NET_WM_ICON: for each size its width, its height and width x height
// ARGB pixels, one 32-bit value each. Another program writes them, so nothing in them is trusted.
namespace NetWmIcon {

// Larger sides are refused (and end the list): no application icon needs more.
constexpr quint32 maximumSide = 1024;

// The widest well-formed icon of the list; a null image when there is none. A size that does not fit the
// data ends the list, and the icons before it still count.
QImage largest(const quint32* values, qsizetype count);

} // namespace NetWmIcon
