#pragma once

#include <QImage>
#include <QWidget>

class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

// Shows a player's video without controls, filling the view keeping its aspect ratio (what overflows is
// cropped), clipped to corners of 8. Playback starts when the view comes on screen. When the player
// cannot play (no codec for the file on this machine), the view hides and the page goes on without it;
// that is said once in the log.
class VideoPlayerView : public QWidget
{
    Q_OBJECT
public:
    explicit VideoPlayerView(QMediaPlayer* player, QWidget* parent = nullptr);

    QMediaPlayer* player() const { return m_player; }
    QVideoSink* videoSink() const { return m_sink; }
    // The last frame shown; null before the first.
    const QImage& currentImage() const { return m_image; }

    // A player of the bundle's video "<name>.mp4", with its video sink, that loops it for as long as it lives.
    static QMediaPlayer* loopingPlayer(const QString& name, QObject* parent);

    QSize sizeHint() const override { return {500, 300}; }
    // Once the player has failed, the view stays hidden.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void takeFrame(const QVideoFrame& frame);
    void giveUp(const QString& reason);

    QMediaPlayer* m_player;
    QVideoSink* m_sink;
    QImage m_image;
    bool m_failed = false;
    int m_retries = 0;
};
