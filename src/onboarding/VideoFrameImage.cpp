#include "onboarding/VideoFrameImage.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <algorithm>

namespace {

// Fixed-point YCbCr to RGB coefficients (scaled by 1 << 16), for the frame's colour space and range.
struct Coefficients
{
    int yScale;
    int yOffset;
    int crToR;
    int cbToG;
    int crToG;
    int cbToB;
};

Coefficients coefficientsOf(const QVideoFrameFormat& format)
{
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    const bool bt709 = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
    // Kr, Kb of BT.709 or BT.601; chroma spans 224 steps in limited range, 255 in full range.
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    const double kg = 1.0 - kr - kb;
    const double yScale = full ? 1.0 : 255.0 / 219.0;
    const double cScale = full ? 1.0 : 255.0 / 224.0;
    const auto fixed = [](double value) { return int(value * 65536.0 + (value < 0 ? -0.5 : 0.5)); };
    return {fixed(yScale),
            full ? 0 : 16,
            fixed(2.0 * (1.0 - kr) * cScale),
            fixed(-2.0 * (1.0 - kb) * kb / kg * cScale),
            fixed(-2.0 * (1.0 - kr) * kr / kg * cScale),
            fixed(2.0 * (1.0 - kb) * cScale)};
}

inline uchar clamped(int value)
{
    return uchar(std::clamp(value >> 16, 0, 255));
}

// Planes: Y at full size; Cb and Cr at half width and height, each cStep bytes from one sample to the next
// (1 in planar formats, 2 where they are interleaved).
QImage fromYCbCr420(const QVideoFrame& frame, const uchar* cb, const uchar* cr, int cStride, int cStep)
{
    const Coefficients k = coefficientsOf(frame.surfaceFormat());
    QImage image(frame.width(), frame.height(), QImage::Format_RGB32);
    const uchar* luma = frame.bits(0);
    const int lumaStride = frame.bytesPerLine(0);
    for (int y = 0; y < image.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uchar* yRow = luma + y * lumaStride;
        const uchar* cbRow = cb + (y / 2) * cStride;
        const uchar* crRow = cr + (y / 2) * cStride;
        for (int x = 0; x < image.width(); ++x) {
            const int l = (yRow[x] - k.yOffset) * k.yScale;
            const int u = cbRow[(x / 2) * cStep] - 128;
            const int v = crRow[(x / 2) * cStep] - 128;
            out[x] = qRgb(clamped(l + k.crToR * v), clamped(l + k.cbToG * u + k.crToG * v), clamped(l + k.cbToB * u));
        }
    }
    return image;
}

// Empty for a format not converted here.
QImage converted(const QVideoFrame& mapped)
{
    const QVideoFrameFormat::PixelFormat format = mapped.pixelFormat();
    const QImage::Format direct = QVideoFrameFormat::imageFormatFromPixelFormat(format);
    if (direct != QImage::Format_Invalid)
        return QImage(mapped.bits(0), mapped.width(), mapped.height(), mapped.bytesPerLine(0), direct).copy();
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
        return fromYCbCr420(mapped, mapped.bits(1), mapped.bits(2), mapped.bytesPerLine(1), 1);
    case QVideoFrameFormat::Format_YV12:
        return fromYCbCr420(mapped, mapped.bits(2), mapped.bits(1), mapped.bytesPerLine(1), 1);
    case QVideoFrameFormat::Format_NV12:
        return fromYCbCr420(mapped, mapped.bits(1), mapped.bits(1) + 1, mapped.bytesPerLine(1), 2);
    case QVideoFrameFormat::Format_NV21:
        return fromYCbCr420(mapped, mapped.bits(1) + 1, mapped.bits(1), mapped.bytesPerLine(1), 2);
    default:
        return {};
    }
}

} // namespace

namespace VideoFrameImage {

QImage fromFrame(const QVideoFrame& frame)
{
    QVideoFrame mapped(frame);
    if (!mapped.isValid() || !mapped.map(QVideoFrame::ReadOnly))
        return {};
    QImage image = converted(mapped);
    mapped.unmap();
    return image.isNull() ? frame.toImage() : image;
}

} // namespace VideoFrameImage
