// Any _NET_WM_ICON value a window may carry: decoding never reads past it, and the icon it gives is one
// the value really holds, pixel for pixel, behind its own width and height, within the size limit.
#include "platform/linux/x11/NetWmIcon.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool holds(const std::vector<quint32>& values, const QImage& icon)
{
    const auto width = quint32(icon.width());
    const auto height = quint32(icon.height());
    const size_t pixels = size_t(width) * height;
    for (size_t at = 0; at + 2 + pixels <= values.size(); ++at) {
        if (values[at] != width || values[at + 1] != height)
            continue;
        bool same = true;
        for (quint32 y = 0; same && y < height; ++y)
            same = std::memcmp(icon.constScanLine(int(y)), &values[at + 2 + size_t(y) * width], width * 4) == 0;
        if (same)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly as long as the property: reading one value too far is a finding.
    std::vector<quint32> values(size / 4);
    if (!values.empty())
        std::memcpy(values.data(), data, values.size() * 4);
    const QImage icon = NetWmIcon::largest(values.data(), qsizetype(values.size()));
    if (icon.isNull())
        return 0;
    if (icon.width() < 1 || icon.height() < 1 || quint32(icon.width()) > NetWmIcon::maximumSide
        || quint32(icon.height()) > NetWmIcon::maximumSide || icon.format() != QImage::Format_ARGB32)
        __builtin_trap();
    if (!holds(values, icon))
        __builtin_trap();
    return 0;
}
