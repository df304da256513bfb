#include "chrome/clockface.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QTime>

#include <cmath>

namespace {

// Qt's ellipse covering the same pixels as a Windows GDI Ellipse(left, top, right, bottom), whose
// right and bottom edges are exclusive: GDI covers left .. right - 1 and top .. bottom - 1.
// Without anti-aliasing and with a 1-pixel pen, QPainter::drawEllipse(QRect(x, y, w, h)) covers
// x .. x + w and y .. y + h, so the width and height passed to Qt are one less than GDI's.
// Face (9,0)-(69,60) becomes QRect(9, 0, 59, 59): x 9..68, y 0..59.
QRect gdiEllipseRect(const ClockFace::Box &box)
{
    return QRect(box.topLeft.x(), box.topLeft.y(), box.bottomRight.x() - box.topLeft.x() - 1,
                 box.bottomRight.y() - box.topLeft.y() - 1);
}

// Hands use square caps: a 1-pixel line then covers both of its end pixels whatever its
// direction (Qt's flat cap leaves out one end pixel, and which one depends on the direction),
// and the 2-pixel hands reach about a pixel past their end points, much like GDI's round caps.
void drawHand(QPainter &painter, QPoint end, int width, QRgb colour)
{
    QPen pen(QColor::fromRgb(colour));
    pen.setWidth(width);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.drawLine(ClockFace::Centre, end);
}

} // namespace

QImage ClockFace::createBitmap(QSize paintBoxSize)
{
    QImage bitmap(bitmapSize(paintBoxSize), QImage::Format_RGB32);
    // Same as a rectangle (0,0)-(w,h) in black pen and brush: it covers the whole bitmap.
    bitmap.fill(KeyColour);
    return bitmap;
}

double ClockFace::secondAngle(int second)
{
    return second * TwoPi / 60;
}

double ClockFace::minuteAngle(int minute)
{
    return minute * TwoPi / 60;
}

double ClockFace::hourAngle(int hour, int minute)
{
    return hour * TwoPi / 12 + minuteAngle(minute) / 12;
}

QPoint ClockFace::handEnd(double angle, int length)
{
    const double x = Centre.x() + length * std::sin(angle);
    const double y = Centre.y() - length * std::cos(angle);
    return QPoint(static_cast<int>(x), static_cast<int>(y));
}

ClockFace::Hands ClockFace::hands(int hour, int minute, int second)
{
    return Hands{handEnd(secondAngle(second), SecondHandLength),
                 handEnd(minuteAngle(minute), MinuteHandLength),
                 handEnd(hourAngle(hour, minute), HourHandLength)};
}

// The dot positions go through single precision, in this exact sequence:
//   1. angle = i * (TwoPi / 12) in double, stored into a float;
//   2. the float angle is promoted to double, sin and cos are taken in double, and
//      39 + 25 * sin and 30 - 25 * cos are computed in double and each stored into a float;
//   3. the float centre is promoted to double, the radius d (2.5 or 1.5, a double) is subtracted
//      and added in double, and each result is truncated toward zero.
// Done entirely in double, dots 1, 2, 4 and 8 would land one pixel elsewhere.
ClockFace::Box ClockFace::dotBox(int i)
{
    const float angle = static_cast<float>(i * (TwoPi / 12));
    const float x =
        static_cast<float>(Centre.x() + DotCircleRadius * std::sin(static_cast<double>(angle)));
    const float y =
        static_cast<float>(Centre.y() - DotCircleRadius * std::cos(static_cast<double>(angle)));
    const double d = i % 3 == 0 ? LargeDotRadius : SmallDotRadius;
    const double cx = x;
    const double cy = y;
    return Box{QPoint(static_cast<int>(cx - d), static_cast<int>(cy - d)),
               QPoint(static_cast<int>(cx + d), static_cast<int>(cy + d))};
}

void ClockFace::draw(QImage &bitmap, int hour, int minute, int second)
{
    if (bitmap.isNull())
        return;

    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The face's fill paints over the previous tick's hands.
    QPen outline(QColor::fromRgb(FaceOutlineColour));
    outline.setWidth(1);
    painter.setPen(outline);
    painter.setBrush(QColor::fromRgb(FaceFillColour));
    painter.drawEllipse(gdiEllipseRect(faceBox()));

    const QColor dotColour = QColor::fromRgb(DotColour);
    QPen dotPen(dotColour);
    dotPen.setWidth(1);
    painter.setPen(dotPen);
    painter.setBrush(dotColour);
    for (int i = 0; i < 12; ++i)
        painter.drawEllipse(gdiEllipseRect(dotBox(i)));

    const Hands ends = hands(hour, minute, second);
    drawHand(painter, ends.minute, MinuteHandWidth, MinuteHandColour);
    drawHand(painter, ends.hour, HourHandWidth, HourHandColour);
    drawHand(painter, ends.second, SecondHandWidth, SecondHandColour);
}

void ClockFace::draw(QImage &bitmap, const QTime &time)
{
    draw(bitmap, time.hour(), time.minute(), time.second());
}

QImage ClockFace::overlay(const QImage &bitmap)
{
    QImage result = bitmap.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            line[x] = (line[x] & 0x00FFFFFF) == (KeyColour & 0x00FFFFFF) ? qRgba(0, 0, 0, 0)
                                                                         : (line[x] | 0xFF000000);
    }
    return result;
}
