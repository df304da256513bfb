// Kiosk mode on bare X servers of every common shape: the window is exactly the screen, and the
// header's last grade, the right grid's last column and the student's name are all on it.
#include "e2esupport.h"

#include <QImage>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {

const QString WindowTitle = QStringLiteral("แสดงผลการเรียน");
constexpr int StepTimeoutMs = 20000;

using E2e::brightPixels;

} // namespace

class TstKioskScreens : public QObject
{
    Q_OBJECT

private slots:
    void fitsTheScreen_data();
    void fitsTheScreen();
};

void TstKioskScreens::fitsTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    // Seven shapes, portrait 1080x1920 and ultrawide 2560x1080 among them; for 1080x1920 the
    // factor is max(1, min(1.35, 3.2)) = 1.35.
    for (const QSize size :
         {QSize(800, 600), QSize(1280, 1024), QSize(1366, 768), QSize(1920, 1080),
          QSize(2560, 1080), QSize(1080, 1920), QSize(3840, 2160)})
        QTest::addRow("%dx%d", size.width(), size.height()) << size;
}

void TstKioskScreens::fitsTheScreen()
{
    QFETCH(QSize, screen);
    // Each row starts its own X server at that row's size, so no state carries over from the row
    // before.
    E2e::Session x{
        {screen,
         StepTimeoutMs,
         StepTimeoutMs,
         QStringLiteral("runtime"),
         {QStringLiteral("SESSION_MANAGER"), QStringLiteral("QT_SCALE_FACTOR"),
          QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"),
          QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"),
          QStringLiteral("DBUS_SESSION_BUS_ADDRESS")}}};
    if (!x.findTools())
        QSKIP("Xvfb and xdotool are needed (scripts/install-deps installs them)");
    x.start();
    if (QTest::currentTestFailed())
        return;
    QStringList codes;
    x.makeDemoSchool(x.filePath(QStringLiteral("demo.sqlite")), codes);
    if (QTest::currentTestFailed())
        return;
    x.writeConfig(x.path(), "[Database]\r\nProvider=MSAccess\r\n\r\n[MSAccess]\r\n"
                            "Database File=demo.sqlite\r\n\r\n[Kiosk]\r\nEnabled=1\r\n");
    std::unique_ptr<QProcess> app;
    x.launch(app, QStringLiteral(RD_DISPLAY_BIN));
    if (QTest::currentTestFailed())
        return;
    const QString id = x.waitForWindow(WindowTitle, StepTimeoutMs);
    QVERIFY2(!id.isEmpty(), "the window did not appear");
    // The window must sit at the origin and match the screen exactly; the comparison is retried
    // until the timeout.
    QTRY_COMPARE_WITH_TIMEOUT(x.windowGeometry(id), QRect(QPoint(0, 0), screen), StepTimeoutMs);

    // Where the design's places land: enlarged by the smaller of the two ratios.
    const double factor = qMax(1.0, qMin(screen.width() / 800.0, screen.height() / 600.0));
    // The screen width in design pixels, so that places tied to the right edge follow it:
    // 2560x1080 gives factor 1.8 and width qRound(1422.2) = 1422.
    const int width = qRound(screen.width() / factor);
    // Each coordinate is rounded on its own, so a scaled rectangle's far edge can be a pixel off
    // from scaling its corners.
    const auto at = [factor](QRect design) {
        return QRect(qRound(design.x() * factor), qRound(design.y() * factor),
                     qRound(design.width() * factor), qRound(design.height() * factor));
    };
    const QRect name = at(QRect(18, 80, 320, 20));
    const QRect overallCaption = at(QRect(739, 82, 40, 14)); // "รวม"
    const QRect overallValue = at(QRect(741, 110, 40, 14));
    // 50 design pixels in from the right edge: at 2560x1080 this is x = qRound(1372 × 1.8) = 2470,
    // 59 wide, ending at 2529, inside the 2560 screen.
    const QRect lastGradeHeader = at(QRect(width - 50, 172, 33, 15)); // "เกรด", right grid

    QImage shot;
    QVERIFY2(x.waitFor(shot, QStringLiteral("student"),
                       [&](const QImage &image) {
                           // The predicate runs on each new grab; while the name area is still
                           // dark, the code is typed again, so a keystroke that came too early is
                           // not fatal.
                           if (brightPixels(image, name) > 100)
                               return true;
                           x.typeLine(codes.at(0), 20);
                           return false;
                       }),
             "the typed code was never shown");
    // These checks look at the grab that satisfied the predicate, the one showing the student.
    QVERIFY2(brightPixels(shot, overallCaption) > 10, "no overall caption");
    QVERIFY2(brightPixels(shot, overallValue) > 10, "no overall grade");
    QVERIFY2(brightPixels(shot, lastGradeHeader) > 10, "no grade column on the right");

    app->terminate();
    QVERIFY(app->waitForFinished(StepTimeoutMs));
    // The output is read only after the process has ended, so any sanitizer report is in it.
    const QString output = QString::fromLocal8Bit(app->readAll());
    QVERIFY2(!output.contains(QLatin1String("Sanitizer")), qPrintable(output));
}

QTEST_GUILESS_MAIN(TstKioskScreens)
#include "tst_kioskscreens.moc"
