#pragma once

#include <QImage>

class QVideoFrame;

// A decoded video frame as an image, converted on the CPU. Qt's own conversion renders through a GPU
// context; without a GPU that loads a software OpenGL renderer (tens of MiB that stay for the life of the
// process) and stalls the first frame long enough for the player to give up. Only a format this does not
// know goes that way.
namespace VideoFrameImage {

QImage fromFrame(const QVideoFrame& frame);

} // namespace VideoFrameImage
