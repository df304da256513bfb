// Kiosk mode of the real program on a bare X server of 1280 × 800, as a corridor screen runs it:
// no window manager, nobody clicks to give it the keyboard. The database file is missing at the
// start and put in place a moment later.
#include "e2esupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

namespace {

const QString WindowTitle = QStringLiteral("แสดงผลการเรียน");
const QRect Screen(0, 0, 1280, 800);
// The 800 × 600 design enlarged to the screen's height.
constexpr double Scale = 800.0 / 600.0;
constexpr int StepTimeoutMs = 20000;
const QString AdminPin = QStringLiteral("246813");
// The settings dialog's 402 × 422, scaled.
const QSize SettingsSize(qRound(402 * Scale), qRound(422 * Scale));

QPoint scaled(QPoint designPoint)
{
    return QPoint(qRound(designPoint.x() * Scale), qRound(designPoint.y() * Scale));
}

QRect scaled(QRect designRect)
{
    return QRect(scaled(designRect.topLeft()), scaled(designRect.bottomRight()));
}

// In the scaled window, 960 design pixels wide: the title strip's buttons, the student's name,
// and the status line under the term boxes.
QPoint titleButton(int designX)
{
    return scaled(QPoint(960 - 260 + designX + 11, 8 + 10));
}
const QRect NameArea = scaled(QRect(18, 80, 320, 20));
// Screen pixels: the line's text, above the term boxes' bottom ornaments.
const QRect StatusArea(16, 728, 800, 20);
// From the last rows of the grids to the window's bottom edge, the whole width.
const QRect BelowTheBoxes(0, 690, 1280, 110);

using E2e::brightPixels;

// The status line's amber text; the grids' borders and texts are grey, white, pale yellow or blue.
int amberPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) >= 200 && qGreen(pixel) >= 140 && qBlue(pixel) <= 130)
                ++count;
        }
    return count;
}

bool execOn(const QString &path, const QString &statement)
{
    bool done = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e-fault"));
        db.setDatabaseName(path);
        done = db.open() && QSqlQuery(db).exec(statement);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("e2e-fault"));
    return done;
}

} // namespace

class TstKioskEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void coversTheScreenWithoutPointer();
    void waitsForTheDatabaseThenFindsCodes();
    void frameButtonsLeaveTheWindowUp();
    void lookupErrorOpensNoWindow();
    void settingsDialogByKeys();

private:
    int visibleWindows();
    bool settingsDialogShown();
    void typeCode(const QString &code);
    // Types code until the header shows a student (the program may still be connecting).
    bool typeUntilShown(const QString &code, QImage &shot);
    QString pointer();

    E2e::Session m_x{
        {Screen.size(),
         StepTimeoutMs,
         StepTimeoutMs,
         QStringLiteral("runtime"),
         {QStringLiteral("SESSION_MANAGER"), QStringLiteral("QT_SCALE_FACTOR"),
          QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"),
          QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"),
          QStringLiteral("DBUS_SESSION_BUS_ADDRESS")}}};
    QStringList m_codes;
    std::unique_ptr<QProcess> m_app;
    bool m_found = false;
};

void TstKioskEndToEnd::initTestCase()
{
    if (!m_x.findTools())
        QSKIP("Xvfb and xdotool are needed (scripts/install-deps installs them)");
    m_x.start();
    if (QTest::currentTestFailed())
        return;

    // The school is made under another name: the program starts without its database file.
    m_x.makeDemoSchool(m_x.filePath(QStringLiteral("stored.sqlite")), m_codes);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_codes.size() >= 3);
    m_x.writeConfig(
        m_x.path(),
        "[Database]\r\nProvider=MSAccess\r\n\r\n[MSAccess]\r\nDatabase File=demo.sqlite\r\n"
        "\r\n[Kiosk]\r\nEnabled=1\r\nRetry Seconds=1\r\n");
    // In kiosk mode the menu asks for the administrator PIN; without one it does nothing.
    QVERIFY(m_x.setAdminPin(AdminPin));

    m_x.launch(m_app, QStringLiteral(RD_DISPLAY_BIN));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!m_x.waitForWindow(WindowTitle, StepTimeoutMs).isEmpty(), "the window did not appear");
}

void TstKioskEndToEnd::cleanupTestCase()
{
    if (m_app) {
        const QString output = E2e::stopForOutput(*m_app);
        QVERIFY2(!output.contains(QLatin1String("Sanitizer")), qPrintable(output));
    }
    m_x.stopXvfb();
}

int TstKioskEndToEnd::visibleWindows()
{
    return int(m_x.search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"), WindowTitle})
                   .size());
}

bool TstKioskEndToEnd::settingsDialogShown()
{
    for (const QString &id :
         m_x.search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"), WindowTitle})) {
        const QSize size = m_x.windowGeometry(id).size();
        if (qAbs(size.width() - SettingsSize.width()) <= 1 &&
            qAbs(size.height() - SettingsSize.height()) <= 1)
            return true;
    }
    return false;
}

// No windowfocus, no click: the keys go wherever the X server sends them.
void TstKioskEndToEnd::typeCode(const QString &code)
{
    m_x.typeLine(code, 30);
}

bool TstKioskEndToEnd::typeUntilShown(const QString &code, QImage &shot)
{
    QElapsedTimer timer;
    timer.start();
    do {
        typeCode(code);
        QThread::msleep(500);
        if (!m_x.grab(shot, QStringLiteral("code-") + code))
            return false;
        if (brightPixels(shot, NameArea) > 100)
            return true;
    } while (timer.elapsed() < StepTimeoutMs);
    return false;
}

QString TstKioskEndToEnd::pointer()
{
#ifdef RD_CURSOR_BIN
    QString output;
    m_x.run(QStringLiteral(RD_CURSOR_BIN), {}, &output);
    return output.trimmed();
#else
    return QString();
#endif
}

void TstKioskEndToEnd::coversTheScreenWithoutPointer()
{
    QString found;
    QVERIFY(m_x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), WindowTitle},
                        &found));
    const QString id = found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    QString geometry;
    QVERIFY(m_x.xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id},
                        &geometry));
    for (const auto &[key, value] : {std::pair{"X", 0}, {"Y", 0}, {"WIDTH", 1280}, {"HEIGHT", 800}})
        QVERIFY2(geometry.contains(QStringLiteral("%1=%2\n").arg(QLatin1String(key)).arg(value)),
                 qPrintable(geometry));
#ifndef RD_CURSOR_BIN
    QSKIP("x11-cursor was not built (libxfixes-dev)");
#endif
    QVERIFY(m_x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                         QStringLiteral("640"), QStringLiteral("400")}));
    QCOMPARE(pointer(), QStringLiteral("blank"));
}

void TstKioskEndToEnd::waitsForTheDatabaseThenFindsCodes()
{
    QImage shot;
    QVERIFY(m_x.grab(shot, QStringLiteral("waiting")));
    QVERIFY2(amberPixels(shot, StatusArea) > 50, "no status line while the database is missing");
    QVERIFY(QFile::copy(m_x.filePath(QStringLiteral("stored.sqlite")),
                        m_x.filePath(QStringLiteral("demo.sqlite"))));
    QVERIFY2(typeUntilShown(m_codes.at(0), shot), "the typed code was never shown");
    QCOMPARE(amberPixels(shot, StatusArea), 0);
    QCOMPARE(visibleWindows(), 1);
    m_found = true;
}

void TstKioskEndToEnd::frameButtonsLeaveTheWindowUp()
{
    for (const int designX : {176, 202, 228}) // maximise, minimise, close
        QVERIFY(m_x.click(titleButton(designX)));
    QThread::msleep(500);
    QCOMPARE(m_app->state(), QProcess::Running);
    QCOMPARE(visibleWindows(), 1);
    coversTheScreenWithoutPointer();
}

void TstKioskEndToEnd::lookupErrorOpensNoWindow()
{
    if (!m_found)
        QSKIP("the database never opened");
    const QString path = m_x.filePath(QStringLiteral("demo.sqlite"));
    QVERIFY(execOn(path, QStringLiteral("ALTER TABLE ComMPerson RENAME TO Gone")));
    typeCode(m_codes.at(1));
    QImage shot;
    QElapsedTimer timer;
    timer.start();
    do {
        QThread::msleep(300);
        QVERIFY(m_x.grab(shot, QStringLiteral("failure")));
    } while (amberPixels(shot, StatusArea) == 0 && timer.elapsed() < StepTimeoutMs);
    QVERIFY2(amberPixels(shot, StatusArea) > 50, "the failure is not on the status line");
    QCOMPARE(visibleWindows(), 1);

    QVERIFY(execOn(path, QStringLiteral("ALTER TABLE Gone RENAME TO ComMPerson")));
    QVERIFY(typeUntilShown(m_codes.at(2), shot));
    // Nothing of the line stays behind, neither where it was nor below it: at the fractional
    // scale (4/3 here) no device row under the term boxes is left unpainted.
    QCOMPARE(amberPixels(shot, StatusArea), 0);
    QCOMPARE(amberPixels(shot, BelowTheBoxes), 0);
}

void TstKioskEndToEnd::settingsDialogByKeys()
{
    const auto waitFor = [](const std::function<bool()> &condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < StepTimeoutMs)
            QThread::msleep(200);
        return condition();
    };
    // The menu, the PIN typed with no focus help, then the settings dialog.
    bool pointerOverPrompt = true;
    const auto openSettings = [&] {
        if (!m_x.click(titleButton(150)) || !waitFor([this] { return visibleWindows() == 2; }))
            return false;
#ifdef RD_CURSOR_BIN
        pointerOverPrompt = pointerOverPrompt && waitFor([this] {
                                return pointer().startsWith(QLatin1String("visible"));
                            });
#endif
        m_x.xdotool({QStringLiteral("type"), AdminPin});
        m_x.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        return waitFor([this] { return settingsDialogShown(); });
    };
    QVERIFY2(openSettings(), "the settings dialog did not open");
    QVERIFY2(pointerOverPrompt, "no pointer over the PIN prompt");
#ifdef RD_CURSOR_BIN
    QVERIFY2(pointer().startsWith(QLatin1String("visible")), "no pointer over the dialog");
#endif
    QVERIFY(m_x.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QVERIFY2(waitFor([this] { return visibleWindows() == 1; }), "Escape left the dialog open");
    {
        QFile config(m_x.filePath(QStringLiteral("Config.ini")));
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY2(!config.readAll().contains("MSSQL"), "Escape saved the settings");
    }

    QVERIFY2(openSettings(), "the settings dialog did not open again");
    QVERIFY(m_x.xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY2(waitFor([this] { return visibleWindows() == 1; }), "Enter left the dialog open");
    QFile config(m_x.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray saved = config.readAll();
    QVERIFY2(saved.contains("[MSSQL]") && saved.contains("Enabled=1"), saved.constData());
    // Back to the screen: the pointer hidden, the keyboard there.
#ifdef RD_CURSOR_BIN
    QTRY_COMPARE(pointer(), QStringLiteral("blank"));
#endif
    QImage shot;
    QVERIFY(typeUntilShown(m_codes.at(0), shot));
}

QTEST_GUILESS_MAIN(TstKioskEndToEnd)
#include "tst_kioskendtoend.moc"
