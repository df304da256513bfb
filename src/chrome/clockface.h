#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>

class QTime;

// The small analog clock of the title strip, as pure drawing logic: a bitmap as wide as the paint
// box and two pixels lower, a dark face with twelve hour dots and three hands, redrawn in full on
// every tick. Black is the key colour: overlay() turns it transparent for the screen.
//
// All coordinates are bitmap pixels, origin top-left, y down. Every computed coordinate is
// truncated toward zero, never rounded.
class ClockFace
{
public:
    // Two corners in the manner of a Windows GDI rectangle: the ellipse or rectangle drawn in it
    // covers topLeft.x() .. bottomRight.x() - 1 and topLeft.y() .. bottomRight.y() - 1.
    struct Box
    {
        QPoint topLeft;
        QPoint bottomRight;

        friend bool operator==(const Box &, const Box &) = default;
    };

    // End points of the three hands; each hand is a line from Centre to its end.
    struct Hands
    {
        QPoint second;
        QPoint minute;
        QPoint hour;

        friend bool operator==(const Hands &, const Hands &) = default;
    };

    static constexpr double Pi = 3.1415926535;
    static constexpr double TwoPi = 2 * Pi;

    static constexpr QPoint Centre{39, 30};
    static constexpr int FaceDiameter = 60;
    static constexpr int FaceRadius = FaceDiameter / 2;
    static constexpr int DotCircleRadius = FaceRadius - 5;
    static constexpr double LargeDotRadius = 2.5; // at 12, 3, 6 and 9 o'clock
    static constexpr double SmallDotRadius = 1.5; // at the other eight hours
    static constexpr int MinuteHandLength = 22;
    static constexpr int MinuteHandWidth = 2;
    static constexpr int HourHandLength = 15;
    static constexpr int HourHandWidth = 2;
    static constexpr int SecondHandLength = 28;
    static constexpr int SecondHandWidth = 1;

    static constexpr QRgb KeyColour = 0xFF000000;
    static constexpr QRgb FaceOutlineColour = 0xFF404143;
    static constexpr QRgb FaceFillColour = 0xFF222325;
    static constexpr QRgb DotColour = 0xFF767779;
    static constexpr QRgb MinuteHandColour = 0xFF5B6CB3;
    static constexpr QRgb HourHandColour = 0xFF818699;
    static constexpr QRgb SecondHandColour = 0xFFFFCD4A;

    // The bitmap for a paint box: as wide as the box and two pixels lower (79x65 gives 79x63).
    static constexpr QSize bitmapSize(QSize paintBoxSize)
    {
        return QSize(paintBoxSize.width() > 0 ? paintBoxSize.width() : 0,
                     paintBoxSize.height() > 2 ? paintBoxSize.height() - 2 : 0);
    }

    // An RGB32 image of bitmapSize(paintBoxSize) filled with the key colour.
    static QImage createBitmap(QSize paintBoxSize);

    // (9,0)-(69,60): the face's diameter-wide square around Centre, top at row 0.
    static constexpr Box faceBox()
    {
        return Box{
            QPoint(Centre.x() - FaceRadius, Centre.y() - FaceRadius),
            QPoint(Centre.x() - FaceRadius + FaceDiameter, Centre.y() - FaceRadius + FaceDiameter)};
    }

    // Angles in radians, clockwise from 12 o'clock. The hour is taken as it comes (0..23), not
    // reduced modulo 12: 13 lands on 1 only through the periodicity of sine and cosine.
    static double secondAngle(int second);
    static double minuteAngle(int minute);
    static double hourAngle(int hour, int minute);

    // (trunc(39 + length * sin(angle)), trunc(30 - length * cos(angle))).
    static QPoint handEnd(double angle, int length);
    static Hands hands(int hour, int minute, int second);

    // Bounding box of hour dot i (0 = 12 o'clock, clockwise, 0..11), computed through single
    // precision as described in clockface.cpp.
    static Box dotBox(int i);

    // Paints the whole clock over bitmap without anti-aliasing: face (which covers the previous
    // tick), hour dots, then the minute, hour and second hands. Pixels outside the face are left
    // as they are (the key colour on a bitmap from createBitmap()).
    static void draw(QImage &bitmap, int hour, int minute, int second);
    static void draw(QImage &bitmap, const QTime &time);

    // An ARGB32 copy in which the key colour is fully transparent and every other pixel opaque.
    static QImage overlay(const QImage &bitmap);
};
