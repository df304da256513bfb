#pragma once

#include <QImage>
#include <QTime>
#include <QWidget>

#include <functional>

class QTimer;

// The analog clock of the title strip: redraws its face from the time source once a second and
// paints it two pixels down, the key colour see-through. Nothing shows before the first tick.
class ClockWidget : public QWidget
{
    Q_OBJECT

public:
    using TimeSource = std::function<QTime()>;

    explicit ClockWidget(QWidget *parent = nullptr);

    // Tests set the time the clock shows; the default is the current time.
    void setTimeSource(TimeSource now);
    void start();
    void stop();
    bool isRunning() const;
    // Draws the time the source gives now; the timer calls it every second.
    void tick();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer;
    TimeSource m_now;
    QImage m_bitmap; // ClockFace's drawing surface, kept between ticks
    QImage m_shown;  // m_bitmap with the key colour transparent
};
