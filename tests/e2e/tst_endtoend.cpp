// The real program on a virtual X server: a demo school database, a student code typed on the
// keyboard, the screen read back from its pixels, the idle reset, and the close button.
//
// Xvfb, the results display and xdotool run as child processes; every picture comes from
// x11-grab. Each child is killed when this program ends, however it ends.
#include "e2esupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

const QString WindowTitle = QStringLiteral("แสดงผลการเรียน");
const QSize WindowSize(800, 600);

// Row backgrounds of the transcript grids.
const QRgb EvenRow = qRgb(0x26, 0x28, 0x2D);
const QRgb OddRow = qRgb(0x12, 0x13, 0x17);

// Places in the 800×600 window, in window coordinates.
// A strip of each grid's subject-name column, right of the longest name and left of the credits.
const QRect LeftGridStrip(265, 180, 35, 380);
const QRect RightGridStrip(656, 180, 35, 380);
// Both grids, for telling one page from another.
const QRect GridsArea(14, 180, 772, 380);
// The header band: code and name of the student, curriculum and class, group averages.
const QRect NameArea(18, 80, 320, 20);
const QRect DetailArea(60, 110, 280, 22);
const QRect GradeArea(370, 110, 415, 22);
// The close button: the title strip's right-most 260 pixels hold it at x 228, y 8, 23×21.
const QPoint CloseButtonFromTopRight(-260 + 228 + 23 / 2, 8 + 21 / 2);

constexpr int StepTimeoutMs = 15000;

using E2e::brightPixels;
using E2e::differingPixels;

// The rows of a grid as seen down a strip without text: bands of lines whose pixels are mostly
// the even or the odd row colour, top to bottom.
struct Band
{
    char kind; // 'E' even row colour, 'O' odd row colour
    int top;
    int height;
};

QList<Band> rowBands(const QImage &image, const QRect &strip)
{
    QList<Band> bands;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        int even = 0;
        int odd = 0;
        for (int x = strip.left(); x <= strip.right(); ++x) {
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
            even += pixel == (EvenRow & 0xFFFFFF);
            odd += pixel == (OddRow & 0xFFFFFF);
        }
        const int most = strip.width() * 7 / 10;
        const char kind = even >= most ? 'E' : odd >= most ? 'O' : '-';
        if (kind == '-')
            continue;
        if (!bands.isEmpty() && bands.last().kind == kind &&
            bands.last().top + bands.last().height >= y - 2)
            bands.last().height = y - bands.last().top + 1;
        else
            bands.append({kind, y, 1});
    }
    return bands;
}

QString describe(const QList<Band> &bands)
{
    QStringList parts;
    for (const Band &band : bands)
        parts << QStringLiteral("%1@%2+%3").arg(band.kind).arg(band.top).arg(band.height);
    return parts.isEmpty() ? QStringLiteral("(none)") : parts.join(QLatin1Char(' '));
}

// Grid rows alternate: at least two even and two odd rows of a row's height, one after the
// other from the top row, which is even.
bool alternatingRows(const QList<Band> &bands)
{
    int index = 0;
    while (index < bands.size() && bands[index].kind != 'E')
        ++index;
    int rows = 0;
    char expected = 'E';
    for (; index < bands.size(); ++index) {
        const Band &band = bands[index];
        // The last odd row runs into the empty grid below, which has the odd row colour too.
        if (band.kind != expected || band.height < 14 ||
            (band.height > 40 && !(band.kind == 'O' && index == bands.size() - 1)))
            break;
        ++rows;
        expected = expected == 'E' ? 'O' : 'E';
    }
    return rows >= 4;
}

bool anyEvenRow(const QList<Band> &bands)
{
    for (const Band &band : bands)
        if (band.kind == 'E' && band.height >= 10)
            return true;
    return false;
}

} // namespace

class TstEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void studentCodeShowsTranscripts();
    void sameCodeShowsNextTerms();
    void idleTimeBlanksScreen();
    void closeButtonEndsProgram();

private:
    void makeDatabase();
    void startDisplay();
    bool grab(QImage &window, const QString &name);
    QString displayOutput();
    bool typeCode();

    E2e::Session m_x{{QSize(1024, 768),
                      StepTimeoutMs,
                      StepTimeoutMs,
                      QStringLiteral("runtime"),
                      {QStringLiteral("SESSION_MANAGER"), QStringLiteral("QT_SCALE_FACTOR"),
                       QStringLiteral("QT_SCREEN_SCALE_FACTORS"),
                       QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR")}}};
    QString m_code;
    QString m_windowId;
    QRect m_window; // screen coordinates
    std::unique_ptr<QProcess> m_app;
    QImage m_firstPage;
    QElapsedTimer m_sinceLastKey;
    bool m_shown = false;
    bool m_paged = false;
};

void TstEndToEnd::initTestCase()
{
    if (!m_x.findTools())
        QSKIP("Xvfb and xdotool are needed (Debian packages xvfb and xdotool; "
              "scripts/install-deps installs them)");
    m_x.start();
    if (QTest::currentTestFailed())
        return;
    makeDatabase();
    if (QTest::currentTestFailed())
        return;
    startDisplay();
}

void TstEndToEnd::cleanupTestCase()
{
    // Still running here means a step failed before the close button: show what it printed.
    if (m_app && m_app->state() != QProcess::NotRunning)
        qInfo().noquote() << "results-display output:\n" << displayOutput();
    E2e::stop(m_app);
    m_x.stopXvfb();
}

// The demo school with 30 students, the screen blanking after 3 idle seconds, and the student
// with the most terms among the demo's sample codes.
void TstEndToEnd::makeDatabase()
{
    const QString path = m_x.filePath(QStringLiteral("demo.sqlite"));
    QStringList codes;
    m_x.makeDemoSchool(path, codes);
    if (QTest::currentTestFailed())
        return;

    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e-setup"));
        db.setDatabaseName(path);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery update(db);
        QVERIFY2(update.exec(QStringLiteral("UPDATE SysMParam SET ParamValue='3' "
                                            "WHERE ParamID=2 AND ParamIndex=1")),
                 qPrintable(update.lastError().text()));
        QCOMPARE(update.numRowsAffected(), 1);

        QSqlQuery terms(db);
        QVERIFY2(
            terms.exec(
                QStringLiteral(
                    "SELECT ComMPerson.PersonCode, "
                    "COUNT(DISTINCT VRegPP1.AcademicYear * 10 + VRegPP1.TermID) "
                    "FROM ComMPerson INNER JOIN VRegPP1 ON VRegPP1.PersonID = ComMPerson.PersonID "
                    "WHERE ComMPerson.PersonCode IN ('%1') GROUP BY ComMPerson.PersonCode "
                    "ORDER BY 2 DESC, 1 LIMIT 1")
                    .arg(codes.join(QStringLiteral("','")))),
            qPrintable(terms.lastError().text()));
        QVERIFY(terms.next());
        m_code = terms.value(0).toString();
        QVERIFY2(terms.value(1).toInt() >= 3,
                 "no sample student with three terms or more: nothing to page to");
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("e2e-setup"));

    m_x.writeConfig(m_x.path(), "[Database]\r\nProvider=MSAccess\r\n\r\n[MSAccess]\r\n"
                                "Database File=demo.sqlite\r\n");
    qInfo().noquote() << "student code" << m_code;
}

void TstEndToEnd::startDisplay()
{
    m_x.launch(m_app, QStringLiteral(RD_DISPLAY_BIN));
    if (QTest::currentTestFailed())
        return;
    m_windowId = m_x.waitForWindow(WindowTitle, 60000);
    QVERIFY2(!m_windowId.isEmpty(), "the window did not appear");

    m_window = m_x.windowGeometry(m_windowId);
    QCOMPARE(m_window.size(), WindowSize);
    QVERIFY2(QRect(0, 0, 1024, 768).contains(m_window), "the window is not on the screen");

    // No window manager: focus the window directly.
    QVERIFY(m_x.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_windowId}));
}

QString TstEndToEnd::displayOutput()
{
    return m_app ? QString::fromLocal8Bit(m_app->readAll()) : QString();
}

// The window's picture, cut out of a grab of the whole screen.
bool TstEndToEnd::grab(QImage &window, const QString &name)
{
    QImage screen;
    if (!m_x.grab(screen, name))
        return false;
    window = screen.copy(m_window);
    return window.size() == WindowSize;
}

bool TstEndToEnd::typeCode()
{
    return m_x.typeLine(m_code, 30);
}

void TstEndToEnd::studentCodeShowsTranscripts()
{
    QImage shot;
    QVERIFY(grab(shot, QStringLiteral("start")));
    // Before the first code the header shows the labels' own placeholder captions, so only the
    // grids tell the state here.
    QVERIFY2(!anyEvenRow(rowBands(shot, LeftGridStrip)), "the grid has rows before any code");

    QVERIFY(typeCode());
    QList<Band> left;
    QList<Band> right;
    QElapsedTimer timer;
    timer.start();
    do {
        QThread::msleep(300);
        QVERIFY(grab(shot, QStringLiteral("student")));
        left = rowBands(shot, LeftGridStrip);
        right = rowBands(shot, RightGridStrip);
    } while (!(alternatingRows(left) && alternatingRows(right)) && timer.elapsed() < StepTimeoutMs);
    QVERIFY2(alternatingRows(left), qPrintable(QStringLiteral("left grid: ") + describe(left)));
    QVERIFY2(alternatingRows(right), qPrintable(QStringLiteral("right grid: ") + describe(right)));
    qInfo().noquote() << "left grid rows:" << describe(left);

    // The header band shows the student: text where it was empty before.
    QVERIFY2(brightPixels(shot, NameArea) > 100, "no code and name in the header");
    QVERIFY2(brightPixels(shot, DetailArea) > 100, "no curriculum and class in the header");
    QVERIFY2(brightPixels(shot, GradeArea) > 50, "no group averages in the header");
    m_firstPage = shot;
    m_shown = true;
}

void TstEndToEnd::sameCodeShowsNextTerms()
{
    if (!m_shown)
        QSKIP("the student was not shown");
    QVERIFY(typeCode());
    m_sinceLastKey.start();
    QImage shot;
    QElapsedTimer timer;
    timer.start();
    int changed = 0;
    do {
        QThread::msleep(300);
        QVERIFY(grab(shot, QStringLiteral("next-terms")));
        changed = differingPixels(m_firstPage, shot, GridsArea);
    } while (changed < 500 && timer.elapsed() < StepTimeoutMs);
    QVERIFY2(changed >= 500,
             qPrintable(QStringLiteral("the grids did not change (%1 pixels)").arg(changed)));
    QVERIFY(alternatingRows(rowBands(shot, LeftGridStrip)));
    QVERIFY(brightPixels(shot, NameArea) > 100);
    m_paged = true;
}

void TstEndToEnd::idleTimeBlanksScreen()
{
    if (!m_paged)
        QSKIP("the student was not shown");
    // Screen-off time 3 s, counted in whole seconds of a free-running timer: blank after more
    // than 4 and at most 5 seconds without a key.
    QImage shot;
    bool blank = false;
    do {
        QThread::msleep(250);
        QVERIFY(grab(shot, QStringLiteral("idle")));
        blank = !anyEvenRow(rowBands(shot, LeftGridStrip)) &&
                !anyEvenRow(rowBands(shot, RightGridStrip)) && brightPixels(shot, NameArea) == 0;
    } while (!blank && m_sinceLastKey.elapsed() < 20000);
    const qint64 elapsed = m_sinceLastKey.elapsed();
    QVERIFY2(blank, "the screen was not blanked");
    qInfo() << "blank" << elapsed << "ms after the last key";
    QVERIFY2(elapsed >= 3800, qPrintable(QStringLiteral("blank too early: %1 ms").arg(elapsed)));
    QVERIFY2(elapsed <= 10000, qPrintable(QStringLiteral("blank too late: %1 ms").arg(elapsed)));
    QCOMPARE(brightPixels(shot, DetailArea), 0);
    QCOMPARE(brightPixels(shot, GradeArea), 0);
}

void TstEndToEnd::closeButtonEndsProgram()
{
    QVERIFY(m_app && m_app->state() == QProcess::Running);
    const QPoint target = QPoint(m_window.right() + 1, m_window.top()) + CloseButtonFromTopRight;
    QVERIFY(m_x.click(target));
    QVERIFY2(m_app->waitForFinished(StepTimeoutMs), "the program did not end");
    const QString output = displayOutput();
    QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_app->exitCode() == 0,
             qPrintable(QStringLiteral("exit code %1\n%2").arg(m_app->exitCode()).arg(output)));
    QVERIFY2(!output.contains(QLatin1String("Sanitizer")), qPrintable(output));
}

QTEST_GUILESS_MAIN(TstEndToEnd)
#include "tst_endtoend.moc"
