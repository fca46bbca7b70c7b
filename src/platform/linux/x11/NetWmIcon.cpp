#include "platform/linux/x11/NetWmIcon.h"

#include <cstring>

QImage NetWmIcon::largest(const quint32* values, qsizetype count)
{
    QImage best;
    qsizetype at = 0;
    while (count - at >= 2) {
        const quint32 width = values[at];
        const quint32 height = values[at + 1];
        if (width == 0 || height == 0 || width > maximumSide || height > maximumSide)
            break;
        const qsizetype pixels = qsizetype(width) * qsizetype(height);
        if (pixels > count - at - 2)
            break;
        const quint32* first = values + at + 2;
        if (int(width) > best.width()) {
            QImage image(int(width), int(height), QImage::Format_ARGB32);
            if (image.isNull())
                break;
            for (quint32 y = 0; y < height; ++y)
                std::memcpy(image.scanLine(int(y)), first + qsizetype(y) * width, width * sizeof(quint32));
            best = image;
        }
        at += 2 + pixels;
    }
    return best;
}
