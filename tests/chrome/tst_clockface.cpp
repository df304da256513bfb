#include "chrome/clockface.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QTest>
#include <QTime>

namespace {

const QSize PaintBox(79, 65);

const QList<QRgb> ClockColours = {ClockFace::KeyColour,        ClockFace::FaceOutlineColour,
                                  ClockFace::FaceFillColour,   ClockFace::DotColour,
                                  ClockFace::MinuteHandColour, ClockFace::HourHandColour,
                                  ClockFace::SecondHandColour};

QImage clockAt(int hour, int minute, int second)
{
    QImage bitmap = ClockFace::createBitmap(PaintBox);
    ClockFace::draw(bitmap, hour, minute, second);
    return bitmap;
}

// The smallest rectangle holding every pixel of the colour inside region; null when none is.
QRect extentOf(const QImage &image, QRgb colour, const QRect &region)
{
    QRect extent;
    const QRect area = region & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) == colour)
                extent |= QRect(x, y, 1, 1);
        }
    }
    return extent;
}

} // namespace

static_assert(ClockFace::bitmapSize(QSize(79, 65)) == QSize(79, 63));
static_assert(ClockFace::TwoPi == 6.283185307);
static_assert(ClockFace::faceBox() == ClockFace::Box{QPoint(9, 0), QPoint(69, 60)});
static_assert(ClockFace::DotCircleRadius == 25);

class TestClockFace : public QObject
{
    Q_OBJECT

private slots:
    void handEnds_data();
    void handEnds();
    void hourHandAtHalfPastSixIsBetweenTheDots();
    void dotBoxes_data();
    void dotBoxes();
    void dotBoxSizes();
    void createBitmap();
    void drawnBitmap_data();
    void drawnBitmap();
    void faceAndDotsCoverGdiEllipsePixels();
    void overlay();
    void redrawLeavesNoTrace();
    void drawFromTime();
};

void TestClockFace::handEnds_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::addColumn<QPoint>("secondEnd");
    QTest::addColumn<QPoint>("minuteEnd");
    QTest::addColumn<QPoint>("hourEnd");

    // Straight up: 30 - 28, 30 - 22, 30 - 15.
    QTest::newRow("00:00:00") << 0 << 0 << 0 << QPoint(39, 2) << QPoint(39, 8) << QPoint(39, 15);
    // 12 * 6.283185307 / 12 is a hair short of a full turn: the sine is a tiny negative, and
    // 38.99999... truncates to 38. The hour is not reduced modulo 12.
    QTest::newRow("12:00:00") << 12 << 0 << 0 << QPoint(39, 2) << QPoint(39, 8) << QPoint(38, 15);
    // A hair short of a quarter turn: x is exactly 54, the cosine a tiny positive, y 29.99999.
    QTest::newRow("03:00:00") << 3 << 0 << 0 << QPoint(39, 2) << QPoint(39, 8) << QPoint(54, 29);
    // A hair short of three quarters: x exactly 39 - 28, y 30.00000... truncates to 30.
    QTest::newRow("00:00:45") << 0 << 0 << 45 << QPoint(11, 30) << QPoint(39, 8) << QPoint(39, 15);
    // Minute hand: a hair short of half a turn, y 30 + 22. Hour hand at 195 degrees:
    // 39 - 15 * 0.2588 = 35.12, 30 + 15 * 0.9659 = 44.49.
    QTest::newRow("06:30:00") << 6 << 30 << 0 << QPoint(39, 2) << QPoint(39, 52) << QPoint(35, 44);
    // 30 degrees: 39 + 7.5 = 46.5, 30 - 12.99 = 17.01; 13 goes round once more to the same.
    QTest::newRow("01:00:00") << 1 << 0 << 0 << QPoint(39, 2) << QPoint(39, 8) << QPoint(46, 17);
    QTest::newRow("13:00:00") << 13 << 0 << 0 << QPoint(39, 2) << QPoint(39, 8) << QPoint(46, 17);
    // 354 degrees: 39 - 28 * 0.1045 = 36.07, 30 - 28 * 0.9945 = 2.15; 39 - 22 * 0.1045 = 36.70,
    // 30 - 22 * 0.9945 = 8.12. Hour hand at 719.5 degrees: 39 - 0.13 = 38.87, 30 - 14.9994.
    QTest::newRow("23:59:59") << 23 << 59 << 59 << QPoint(36, 2) << QPoint(36, 8) << QPoint(38, 15);
    // Hour hand straight down: 30 + 15 exactly, the sine a tiny positive.
    QTest::newRow("06:00:00") << 6 << 0 << 0 << QPoint(39, 2) << QPoint(39, 8) << QPoint(39, 45);
    // A hair short of 270 degrees: 39 - 15 = 24, y 30.00000... truncates to 30.
    QTest::newRow("09:00:00") << 9 << 0 << 0 << QPoint(39, 2) << QPoint(39, 8) << QPoint(24, 30);
    // Second hand straight down at 30 + 28; minute hand at 48 degrees: 39 + 16.35, 30 - 14.72;
    // hour hand at 304 degrees: 39 - 12.44, 30 - 8.39.
    QTest::newRow("10:08:30") << 10 << 8 << 30 << QPoint(39, 58) << QPoint(55, 15)
                              << QPoint(26, 21);
    // Second hand a hair short of 90 degrees: 39 + 28, 29.99999; minute likewise 39 + 22;
    // hour hand at 7.5 degrees: 39 + 1.96, 30 - 14.87.
    QTest::newRow("00:15:15") << 0 << 15 << 15 << QPoint(67, 29) << QPoint(61, 29)
                              << QPoint(40, 15);
}

void TestClockFace::handEnds()
{
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);
    QFETCH(QPoint, secondEnd);
    QFETCH(QPoint, minuteEnd);
    QFETCH(QPoint, hourEnd);

    const ClockFace::Hands ends = ClockFace::hands(hour, minute, second);
    QCOMPARE(ends.second, secondEnd);
    QCOMPARE(ends.minute, minuteEnd);
    QCOMPARE(ends.hour, hourEnd);
    QCOMPARE(ClockFace::handEnd(ClockFace::secondAngle(second), ClockFace::SecondHandLength),
             secondEnd);
}

void TestClockFace::hourHandAtHalfPastSixIsBetweenTheDots()
{
    const double sixDot = 6 * (ClockFace::TwoPi / 12);
    const double sevenDot = 7 * (ClockFace::TwoPi / 12);
    QVERIFY(qAbs(ClockFace::hourAngle(6, 30) - (sixDot + sevenDot) / 2) < 1e-12);
}

void TestClockFace::dotBoxes_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QPoint>("bottomRight");

    // (39, 5) +- 2.5.
    QTest::newRow("12 o'clock") << 0 << QPoint(36, 2) << QPoint(41, 7);
    // The float angle lies just past a quarter turn: (64, 30.0000019) +- 2.5.
    QTest::newRow("3 o'clock") << 3 << QPoint(61, 27) << QPoint(66, 32);
    // Just past half a turn: (38.999996, 55) +- 2.5.
    QTest::newRow("6 o'clock") << 6 << QPoint(36, 52) << QPoint(41, 57);
    // (14, 30) +- 2.5.
    QTest::newRow("9 o'clock") << 9 << QPoint(11, 27) << QPoint(16, 32);
    // Through float the centre is exactly (51.5, 8.349365); in double it would be 51.4999999997
    // and the box would start at x 49.
    QTest::newRow("1 o'clock") << 1 << QPoint(50, 6) << QPoint(53, 9);
    // (60.650635, 17.5) +- 1.5; in double y would be 17.4999999994, giving rows 15..18.
    QTest::newRow("2 o'clock") << 2 << QPoint(59, 16) << QPoint(62, 19);
    // (26.5, 51.650635) +- 1.5.
    QTest::newRow("7 o'clock") << 7 << QPoint(25, 50) << QPoint(28, 53);
    // (17.349363, 42.499996) +- 1.5.
    QTest::newRow("8 o'clock") << 8 << QPoint(15, 40) << QPoint(18, 43);
    // (26.499996, 8.349367) +- 1.5: one pixel left of its mirror image at 1 o'clock.
    QTest::newRow("11 o'clock") << 11 << QPoint(24, 6) << QPoint(27, 9);
}

void TestClockFace::dotBoxes()
{
    QFETCH(int, i);
    QFETCH(QPoint, topLeft);
    QFETCH(QPoint, bottomRight);

    const ClockFace::Box box = ClockFace::dotBox(i);
    QCOMPARE(box.topLeft, topLeft);
    QCOMPARE(box.bottomRight, bottomRight);
}

void TestClockFace::dotBoxSizes()
{
    const ClockFace::Box face = ClockFace::faceBox();
    for (int i = 0; i < 12; ++i) {
        const ClockFace::Box box = ClockFace::dotBox(i);
        const int size = i % 3 == 0 ? 5 : 3;
        QCOMPARE(box.bottomRight - box.topLeft, QPoint(size, size));
        QVERIFY(box.topLeft.x() > face.topLeft.x() && box.bottomRight.x() < face.bottomRight.x());
        QVERIFY(box.topLeft.y() > face.topLeft.y() && box.bottomRight.y() < face.bottomRight.y());
    }
}

void TestClockFace::createBitmap()
{
    const QImage bitmap = ClockFace::createBitmap(PaintBox);
    QCOMPARE(bitmap.size(), QSize(79, 63));
    QCOMPARE(bitmap.format(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x)
            QCOMPARE(bitmap.pixel(x, y), ClockFace::KeyColour);
    }
}

void TestClockFace::drawnBitmap_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");

    // All three hands stay out of the lower middle, where (39, 45) is.
    QTest::newRow("10:08:15") << 10 << 8 << 15;
    QTest::newRow("02:10:10") << 2 << 10 << 10;
    QTest::newRow("00:00:00") << 0 << 0 << 0;
    QTest::newRow("09:50:50") << 9 << 50 << 50;
}

void TestClockFace::drawnBitmap()
{
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);

    const QImage bitmap = clockAt(hour, minute, second);
    QCOMPARE(bitmap.size(), QSize(79, 63));

    QCOMPARE(bitmap.pixel(39, 45), ClockFace::FaceFillColour);
    const ClockFace::Hands ends = ClockFace::hands(hour, minute, second);
    QCOMPARE(bitmap.pixel(ends.second), ClockFace::SecondHandColour);
    QCOMPARE(bitmap.pixel(2, 2), ClockFace::KeyColour);
    QCOMPARE(bitmap.pixel(75, 60), ClockFace::KeyColour);

    // Outside the face's pixels (x 9..68, y 0..59) everything stays black, and without
    // anti-aliasing every pixel is one of the clock's seven colours.
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb pixel = bitmap.pixel(x, y);
            if (x < 9 || x > 68 || y > 59)
                QCOMPARE(pixel, ClockFace::KeyColour);
            if (!ClockColours.contains(pixel))
                QFAIL(qPrintable(QStringLiteral("Pixel (%1, %2) has the foreign colour #%3")
                                     .arg(x)
                                     .arg(y)
                                     .arg(pixel, 8, 16, QLatin1Char('0'))));
        }
    }
}

void TestClockFace::faceAndDotsCoverGdiEllipsePixels()
{
    // 04:40:20 leaves the 12 and 3 o'clock dots clear of the hands.
    const QImage bitmap = clockAt(4, 40, 20);
    QCOMPARE(extentOf(bitmap, ClockFace::FaceOutlineColour, bitmap.rect()), QRect(9, 0, 60, 60));

    // Dot boxes (36,2)-(41,7) and (61,27)-(66,32), right and bottom exclusive.
    QCOMPARE(extentOf(bitmap, ClockFace::DotColour, QRect(30, 0, 16, 12)), QRect(36, 2, 5, 5));
    QCOMPARE(extentOf(bitmap, ClockFace::DotColour, QRect(56, 22, 16, 16)), QRect(61, 27, 5, 5));
    // Small dot at 1 o'clock, (50,6)-(53,9).
    QCOMPARE(extentOf(bitmap, ClockFace::DotColour, QRect(46, 2, 10, 10)), QRect(50, 6, 3, 3));
}

void TestClockFace::overlay()
{
    const QImage bitmap = clockAt(10, 8, 15);
    const QImage overlay = ClockFace::overlay(bitmap);
    QCOMPARE(overlay.format(), QImage::Format_ARGB32);
    QCOMPARE(overlay.size(), bitmap.size());

    QCOMPARE(qAlpha(overlay.pixel(2, 2)), 0);
    QCOMPARE(overlay.pixel(39, 45), ClockFace::FaceFillColour);
    QCOMPARE(qAlpha(overlay.pixel(39, 45)), 255);

    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb source = bitmap.pixel(x, y);
            const QRgb shown = overlay.pixel(x, y);
            if (source == ClockFace::KeyColour)
                QCOMPARE(shown, qRgba(0, 0, 0, 0));
            else
                QCOMPARE(shown, source);
        }
    }
}

void TestClockFace::redrawLeavesNoTrace()
{
    QImage bitmap = clockAt(10, 8, 15);
    const QPoint previousSecondEnd = ClockFace::hands(10, 8, 15).second;
    QCOMPARE(bitmap.pixel(previousSecondEnd), ClockFace::SecondHandColour);

    ClockFace::draw(bitmap, 10, 8, 45);
    QCOMPARE(bitmap.pixel(previousSecondEnd), ClockFace::FaceFillColour);
    QCOMPARE(bitmap, clockAt(10, 8, 45));
}

void TestClockFace::drawFromTime()
{
    QImage bitmap = ClockFace::createBitmap(PaintBox);
    ClockFace::draw(bitmap, QTime(10, 8, 30));
    QCOMPARE(bitmap, clockAt(10, 8, 30));
}

QTEST_GUILESS_MAIN(TestClockFace)

#include "tst_clockface.moc"
