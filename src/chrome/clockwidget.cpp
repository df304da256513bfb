#include "chrome/clockwidget.h"

#include "chrome/clockface.h"

#include <QPainter>
#include <QTimer>

namespace {

// The paint box the clock was designed for.
constexpr QSize DesignedSize(79, 65);
// The face's bitmap is two pixels lower than the widget and sits at its bottom.
constexpr QPoint BitmapOffset(0, 2);

} // namespace

ClockWidget::ClockWidget(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_now([] { return QTime::currentTime(); })
{
    m_timer->setObjectName(QStringLiteral("ClockTimer"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &ClockWidget::tick);
}

void ClockWidget::setTimeSource(TimeSource now)
{
    m_now = std::move(now);
}

void ClockWidget::start()
{
    m_timer->start();
}

void ClockWidget::stop()
{
    m_timer->stop();
}

bool ClockWidget::isRunning() const
{
    return m_timer->isActive();
}

void ClockWidget::tick()
{
    if (m_bitmap.size() != ClockFace::bitmapSize(size()))
        m_bitmap = ClockFace::createBitmap(size());
    ClockFace::draw(m_bitmap, m_now());
    m_shown = ClockFace::overlay(m_bitmap);
    update();
}

QSize ClockWidget::sizeHint() const
{
    return DesignedSize;
}

void ClockWidget::paintEvent(QPaintEvent *)
{
    if (m_shown.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(BitmapOffset, m_shown);
}
