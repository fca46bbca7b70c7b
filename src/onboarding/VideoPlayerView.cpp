#include "onboarding/VideoPlayerView.h"

#include "onboarding/VideoFrameImage.h"
#include "platform/Log.h"

#include <QFile>
#include <QMediaPlayer>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>

VideoPlayerView::VideoPlayerView(QMediaPlayer* player, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_sink(player->videoSink())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMaximumWidth(500);
    if (!m_sink) {
        m_sink = new QVideoSink(m_player);
        m_player->setVideoSink(m_sink);
    }
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoPlayerView::takeFrame);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        giveUp(text);
    });
    if (m_player->error() != QMediaPlayer::NoError)
        giveUp(m_player->errorString());
}

namespace {

// The backend streams a resource through a pipe that cannot always seek back to the start when the video
// loops: it plays a copy in a private directory of this process instead (removed when it ends).
QUrl videoUrl(const QString& name)
{
    const QString resource = QStringLiteral(":/videos/") + name + QStringLiteral(".mp4");
    static QTemporaryDir copies;
    const QString copy = copies.filePath(name + QStringLiteral(".mp4"));
    if (copies.isValid() && (QFile::exists(copy) || QFile::copy(resource, copy)))
        return QUrl::fromLocalFile(copy);
    return QUrl(QStringLiteral("qrc") + resource);
}

} // namespace

QMediaPlayer* VideoPlayerView::loopingPlayer(const QString& name, QObject* parent)
{
    auto* player = new QMediaPlayer(parent);
    player->setLoops(QMediaPlayer::Infinite);
    // The sink before the source: the backend builds its pipeline for the output it has when the source is
    // set, and fails when the output changes under a pipeline being prepared.
    player->setVideoSink(new QVideoSink(player));
    player->setSource(videoUrl(name));
    return player;
}

void VideoPlayerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_failed)
        m_player->play();
}

void VideoPlayerView::setVisible(bool visible)
{
    QWidget::setVisible(visible && !m_failed);
}

void VideoPlayerView::takeFrame(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return;
    // A pipeline that delivers frames works: a later failure gets tries of its own.
    m_retries = 0;
    m_image = VideoFrameImage::fromFrame(frame);
    update();
}

void VideoPlayerView::giveUp(const QString& reason)
{
    if (m_failed)
        return;
    // A pipeline fails ("Internal data stream error") when the GUI thread takes a frame too late, which happens
    // at the first play of a process and on a busy machine: a few more tries in a row before the page goes on
    // without its video.
    if (m_retries < 3 && !m_player->source().isEmpty()) {
        ++m_retries;
        const QUrl source = m_player->source();
        m_player->setSource(QUrl());
        m_player->setSource(source);
        if (isVisible())
            m_player->play();
        return;
    }
    m_failed = true;
    hide();
    static bool said = false;
    if (!said) {
        said = true;
        Log::warning(lcUi(),
                     QStringLiteral("Onboarding videos cannot be played on this machine (%1); the pages are shown "
                                    "without them. Installing gstreamer1.0-plugins-good adds their codec (VP9).")
                         .arg(reason));
    }
}

void VideoPlayerView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(corners);
    const QSizeF filled = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target(
        (width() - filled.width()) / 2, (height() - filled.height()) / 2, filled.width(), filled.height());
    painter.drawImage(target, m_image);
}
