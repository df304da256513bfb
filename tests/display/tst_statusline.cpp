// The status line under the term boxes at a fractional scale (4/3, the kiosk's on a 1280 × 800
// screen): whatever it showed is gone from the screen once it is hidden, every device pixel.
#include "display/resultsscreen.h"
#include "eventcounter.h"
#include "imagecompare.h"
#include "openschool.h"

#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QtMath>

#include <memory>

using ImageCompare::differingPixels;

class TestStatusLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hiddenLineLeavesNothing_data();
    void hiddenLineLeavesNothing();

private:
    // The window as the screen shows it now, in device pixels.
    static QImage shown(QWidget &window);

    std::unique_ptr<OpenSchool> m_school;
};

void TestStatusLine::initTestCase()
{
    QVERIFY(qAbs(QGuiApplication::primaryScreen()->devicePixelRatio() - 4.0 / 3.0) < 1e-6);
    m_school = std::make_unique<OpenSchool>();
    QVERIFY2(m_school->isValid(), qPrintable(m_school->error()));
}

// The backing store's image: what the window shows, stale pixels included. (QWidget::grab()
// would paint the widgets afresh.)
QImage TestStatusLine::shown(QWidget &window)
{
    QPaintDevice *device = window.backingStore()->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return {};
    // A copy of its own: the backing store paints on in the same pixels.
    return static_cast<QImage *>(device)->convertToFormat(QImage::Format_RGB32).copy();
}

void TestStatusLine::hiddenLineLeavesNothing_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("height");
    // Thai vowels below the line and Latin letters with descenders reach its lowest pixels.
    const QString messages[] = {QStringLiteral("no such table: ComMPerson"),
                                QStringLiteral("ไม่พบรหัสนักเรียนนี้ ข้อมูล gjpqy")};
    for (const int height : {600, 601, 602})
        for (const QString &message : messages)
            QTest::addRow("%d, %s", height, qPrintable(message)) << message << height;
}

void TestStatusLine::hiddenLineLeavesNothing()
{
    QFETCH(QString, message);
    QFETCH(int, height);
    ResultsScreen screen(m_school->session());
    // The kiosk's window on a 1280 × 800 screen, and a few pixels more: each lands the strips
    // under the term boxes on another fraction of a device pixel.
    screen.setKiosk(true);
    screen.setGeometry(0, 0, 960, height);
    auto *line = screen.findChild<QLabel *>(QStringLiteral("LabelStatus"));
    QVERIFY(line);
    // The strip under the left term box: it moves down when the line goes.
    EventCounter stripPaints(QEvent::Paint);
    EventCounter linePaints(QEvent::Paint);
    auto *strip = screen.findChild<QWidget *>(QStringLiteral("ImgTranscriptLeftBottom2"));
    QVERIFY(strip);
    strip->installEventFilter(&stripPaints);
    line->installEventFilter(&linePaints);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QTRY_VERIFY(stripPaints.count > 0);
    const QImage before = shown(screen);
    QCOMPARE(before.size(), QSize(1280, qRound(height * 4.0 / 3.0)));
    screen.showFailure(message);
    QTRY_VERIFY(linePaints.count > 0);
    QVERIFY(line->isVisible());
    // From a little above the line to the window's bottom edge, in device pixels; the clock
    // in the title strip goes on ticking.
    const int top = qFloor((line->mapTo(&screen, QPoint(0, 0)).y() - 20) * 4.0 / 3.0);
    const QRect below(0, top, before.width(), before.height() - top);
    QVERIFY2(differingPixels(shown(screen), before, below) > 100, "the line was not shown");

    // Once its place is painted again, the screen under the boxes is as it was before.
    const int paintsWithLine = stripPaints.count;
    screen.setStatus(QString());
    QTRY_VERIFY(stripPaints.count > paintsWithLine);
    QVERIFY(!line->isVisible());
    const QImage after = shown(screen);
    const int differing = differingPixels(after, before, below);
    if (differing != 0) {
        after.save(QDir::temp().filePath(QStringLiteral("tst_statusline-after.png")));
        before.save(QDir::temp().filePath(QStringLiteral("tst_statusline-before.png")));
    }
    QCOMPARE(differing, 0);
}

int main(int argc, char *argv[])
{
    // Before the application object: Qt reads its scale factor only then.
    qputenv("QT_SCALE_FACTOR", "1.33333333333");
    QApplication app(argc, argv);
    TestStatusLine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statusline.moc"
