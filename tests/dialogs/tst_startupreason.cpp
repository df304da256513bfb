// The reason the database could not be opened at start-up shows whole in the settings dialog,
// its path included: wrapped above the buttons, in a smaller font when it is long.

#include "dialogs/databasesettingsdialog.h"
#include "openschool.h"
#include "widgetstestmain.h"

#include <QLabel>
#include <QTest>

// Holds one data-driven test, so every reason row goes through the same layout checks.
class TestStartupReason : public QObject
{
    Q_OBJECT

private slots:
    void wholeReasonShows_data();
    void wholeReasonShows();
};

// The rows cover a short path, a long path with several non-Latin folder names, a backslash path
// with spaces and brackets, and a reason with an embedded newline.
void TestStartupReason::wholeReasonShows_data()
{
    QTest::addColumn<QString>("reason");
    const QString deepFolder =
        QStringLiteral("/home/kiosk/results-display/ฐานข้อมูลสำรอง/ภาคเรียนที่ 2 ปีการศึกษา 2569/"
                       "สำเนาประจำคืน/QUIMADB-school-copy.mdb");
    QTest::newRow("missing file") << QStringLiteral(
        "ไม่พบไฟล์ฐานข้อมูล /home/kiosk/results-display/QUIMADB.mdb");
    QTest::newRow("deep path") << QStringLiteral("ไม่พบไฟล์ฐานข้อมูล ") + deepFolder;
    QTest::newRow("Windows path") << QStringLiteral(
        "ไม่พบไฟล์ฐานข้อมูล C:\\Program Files (x86)\\School\\Results\\Data\\"
        "QUIMADB-2569-term2-copy.mdb");
    QTest::newRow("bad Config.ini and a server's answer")
        << QStringLiteral("อ่านไฟล์ /home/kiosk/results-display/Config.ini ไม่ได้: ไม่ใช่ไฟล์ปกติ "
                          "จึงใช้ค่าเริ่มต้น: [unixODBC][FreeTDS][SQL Server]Unable to connect: "
                          "Adaptive Server is unavailable or does not exist\n"
                          "[unixODBC][FreeTDS][SQL Server]Unable to connect to data source");
}

void TestStartupReason::wholeReasonShows()
{
    QFETCH(QString, reason);
    // A database must open before the dialog can have a session, and the failure message gives the
    // reason when it does not.
    OpenSchool school;
    QVERIFY2(school.isValid(), qPrintable(school.error()));
    DatabaseSettingsDialog dialog(school.session());
    // The reason is set before the dialog is shown, so the geometry measured after exposure
    // already accounts for its text.
    dialog.setFailure(reason);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto *label = dialog.findChild<QLabel *>(QStringLiteral("LabelFailure"));
    QVERIFY(label && label->isVisible());
    // The copy keeps the fetched reason unchanged, since replace() edits in place.
    const QString oneLine = QString(reason).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Zero-width spaces in the label are removed before comparing, so break points added inside a
    // long path do not count as a difference.
    QCOMPARE(label->text().remove(QChar(0x200B)), oneLine);
    QVERIFY(label->wordWrap());
    // The whole text fits the label, which stays inside the dialog, below the options and
    // clear of the buttons.
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
             qPrintable(QStringLiteral("%1 px of text in %2 px at %3 px")
                            .arg(label->heightForWidth(label->width()))
                            .arg(label->height())
                            .arg(label->font().pixelSize())));
    // Shrinking the font to fit has a floor: the test fails once the label would need a pixel size
    // below 7.
    QVERIFY(label->font().pixelSize() >= 7);
    const QRect area = label->geometry();
    // geometry() is in parent coordinates, so containment in the parent's rect means no part of
    // the label is clipped.
    QVERIFY(label->parentWidget()->rect().contains(area));
    QVERIFY(area.top() >
            dialog.findChild<QWidget *>(QStringLiteral("ShapeOptions"))->geometry().bottom());
    for (const char *button : {"BtnOk", "BtnCancel"})
        QVERIFY2(!area.intersects(dialog.findChild<QWidget *>(QLatin1String(button))->geometry()),
                 button);
    // The tooltip repeats the full one-line reason.
    QCOMPARE(label->toolTip(), oneLine);
}

RD_WIDGETS_TEST_MAIN(TestStartupReason)

#include "tst_startupreason.moc"
