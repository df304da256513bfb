/*
 * Checks that ClockWidget shows exactly what ClockFace draws for the same times. Each expected
 * image is built by drawing every tick onto one ClockFace bitmap, taking its overlay and shifting
 * it two pixels down. The widget's time source is replaced with a lambda, so a test decides which
 * time each tick() sees. Other tests check that the widget is blank before its first tick, that a
 * child timer named ClockTimer ticks every 1000 ms between start() and stop(), and that sizeHint()
 * equals the paint box.
 */
#include "chrome/clockface.h"
#include "chrome/clockwidget.h"

#include <QTest>
#include <QTime>
#include <QTimer>

namespace {

// Used as the widget size in every test and as the ClockFace bitmap size, so both images have the
// same dimensions and can be compared with QCOMPARE.
const QSize PaintBox(79, 65);

// Without the window background that grab() adds, so that see-through pixels stay transparent.
QImage renderedAlone(QWidget &widget)
{
    // The image is filled transparent first, so any pixel the widget leaves unpainted keeps alpha
    // 0. It is converted to ARGB32 to match the format expectedClock builds.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// What the clock must show: ClockFace's bitmap two pixels down, its key colour transparent.
QImage expectedClock(const QList<QTime> &ticks)
{
    // Every tick is drawn onto the same bitmap in order, so a later time's hands paint over the
    // earlier ones, as they do in the widget.
    QImage bitmap = ClockFace::createBitmap(PaintBox);
    for (const QTime &time : ticks)
        ClockFace::draw(bitmap, time);
    const QImage overlay = ClockFace::overlay(bitmap);
    QImage expected(PaintBox, QImage::Format_ARGB32);
    expected.fill(Qt::transparent);
    // Each overlay row y lands on row y + 2, so rows 0 and 1 of the expected image stay
    // transparent.
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x)
            expected.setPixel(x, y + 2, overlay.pixel(x, y));
    return expected;
}

} // namespace

class TestClockWidget : public QObject
{
    Q_OBJECT

private slots:
    void blankBeforeFirstTick();
    void showsTimeSourceAsClockFaceDrawsIt_data();
    void showsTimeSourceAsClockFaceDrawsIt();
    void ticksEverySecondOnceStarted();
    void designedSize();
};

void TestClockWidget::blankBeforeFirstTick()
{
    // The widget has no time source and has never ticked, so the test requires alpha 0 at every
    // pixel.
    ClockWidget clock;
    clock.resize(PaintBox);
    const QImage image = renderedAlone(clock);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
}

void TestClockWidget::showsTimeSourceAsClockFaceDrawsIt_data()
{
    QTest::addColumn<QList<QTime>>("ticks");
    QTest::newRow("one tick") << QList<QTime>{QTime(10, 8, 30)};
    QTest::newRow("afternoon") << QList<QTime>{QTime(15, 47, 5)};
    // Each tick paints over the last one's hands.
    QTest::newRow("three ticks") << QList<QTime>{QTime(10, 8, 15), QTime(10, 8, 16),
                                                 QTime(23, 59, 59)};
}

void TestClockWidget::showsTimeSourceAsClockFaceDrawsIt()
{
    QFETCH(QList<QTime>, ticks);
    ClockWidget clock;
    clock.resize(PaintBox);
    int next = 0;
    // The lambda captures next by reference, so each tick() in the loop below gets the entry at
    // the current index.
    clock.setTimeSource([&] { return ticks.at(next); });
    for (next = 0; next < ticks.size(); ++next)
        clock.tick();
    QCOMPARE(renderedAlone(clock), expectedClock(ticks));
}

void TestClockWidget::ticksEverySecondOnceStarted()
{
    ClockWidget clock;
    clock.resize(PaintBox);
    // The timer is found by its object name, so renaming the widget's child timer makes this test
    // fail.
    auto *timer = clock.findChild<QTimer *>(QStringLiteral("ClockTimer"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(!clock.isRunning());

    int asked = 0;
    clock.setTimeSource([&asked] {
        ++asked;
        return QTime(6, 30, 0);
    });
    clock.start();
    QVERIFY(clock.isRunning());
    // QTRY_VERIFY spins the event loop until the timer has asked the source at least once, or
    // until the default timeout expires.
    QTRY_VERIFY(asked > 0);
    // The source always returns 6:30:00, so the widget must match a single draw of that time
    // however many ticks have fired.
    QCOMPARE(renderedAlone(clock), expectedClock({QTime(6, 30, 0)}));
    clock.stop();
    // The test requires stop() to stop the child timer itself, not just to change isRunning().
    QVERIFY(!timer->isActive());
}

void TestClockWidget::designedSize()
{
    ClockWidget clock;
    QCOMPARE(clock.sizeHint(), PaintBox);
}

QTEST_MAIN(TestClockWidget)

#include "tst_clockwidget.moc"
