/*
 * Exercises the results screen's frame as widgets: its layout at the design size and when
 * stretched, the cut status line, the design texts, dragging and maximising, hover on the title
 * buttons, closing, the clock face and the painting of empty grids. The school is opened once in
 * initTestCase and shared by every test. init builds, shows and waits for a fresh ResultsScreen on
 * that school's session, and cleanup destroys it, so no test sees another's moves, resizes or
 * status. Children are looked up by object name through child(), and positions are compared in the
 * form's own coordinates through rectIn().
 */
#include "chrome/datagrid.h"
#include "chrome/engravedlabel.h"
#include "chrome/picturebutton.h"
#include "chrome/picturepane.h"
#include "data/apperror.h"
#include "data/schooldatabase.h"
#include "display/resultsscreen.h"
#include "results/sessionworker.h"
#include "findcomponent.h"
#include "openschool.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTime>
#include <QTimer>

namespace {

// Gives a widget's rectangle in the coordinates of an ancestor form. The origin is mapped through
// every parent in between and paired with the widget's own size, so a nested panel can be compared
// with an absolute design position.
QRect rectIn(const QWidget *form, const QWidget *widget)
{
    return QRect(widget->mapTo(form, QPoint(0, 0)), widget->size());
}

} // namespace

class TestMainScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void geometryAt800x600();
    void stretchesWhenLarger();
    void statusLineFollowsTheWidth();
    void designTexts();
    void schoolNameFromDataModule();
    void dragSources_data();
    void dragSources();
    void noDragWhileMaximised();
    void maximiseHintSequence();
    void hoverShowsOnlyOneButtonDown();
    void closeEndsTheProgram();
    void clockTick();
    void emptyGridsShowTheirText();

private:
    // Finds a descendant of the current form by object name. T defaults to QWidget so that
    // geometry checks need no cast; a typed lookup is used where the test calls members of that
    // class.
    template <typename T = QWidget> T *child(const char *name) const
    {
        return findComponent<T>(*m_form, name);
    }

    // Created once for the whole run and never reset between tests, so it must outlive every form
    // built on its session.
    std::unique_ptr<OpenSchool> m_school;
    // Rebuilt for every test in init and destroyed in cleanup.
    std::unique_ptr<ResultsScreen> m_form;
};

void TestMainScreen::initTestCase()
{
    m_school = std::make_unique<OpenSchool>();
    // The open error is passed as the failure message, so a school that does not open shows why.
    QVERIFY2(m_school->isValid(), qPrintable(m_school->error()));
}

void TestMainScreen::init()
{
    m_form = std::make_unique<ResultsScreen>(m_school->session());
    m_form->show();
    // Sizes, positions and grab() images are only meaningful once the window is exposed, so each
    // test starts from there.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestMainScreen::cleanup()
{
    m_form.reset();
}

void TestMainScreen::geometryAt800x600()
{
    QCOMPARE(m_form->size(), QSize(800, 600));
    // Worked: 800 wide minus the 782-wide panel leaves 9 pixels on each side, and the two
    // transcript panels below split 782 into 391 and 391.
    QCOMPARE(rectIn(m_form.get(), child("PanelMain")), QRect(9, 71, 782, 496));
    QCOMPARE(child("PanelTitleMain")->size(), QSize(770, 24));
    QCOMPARE(child("PanelTranscriptLeft")->width(), 391);
    QCOMPARE(child("PanelTranscriptRight")->width(), 391);
    for (const char *name : {"GridTranscript1", "GridTranscript2"}) {
        auto *grid = child<DataGrid>(name);
        QCOMPARE(grid->size(), QSize(379, 386));
        const QList<int> widths{grid->columnWidth(0), grid->columnWidth(1), grid->columnWidth(2),
                                grid->columnWidth(3)};
        // The four widths add up to 379, the grid's whole width: 50 + 241 + 51 + 37.
        QCOMPARE(widths, (QList<int>{50, 241, 51, 37}));
    }
    // The clock box sits 3 pixels into a block that starts at x 540, which is 260 pixels from the
    // right edge of the 800-wide window; the close button at 540 + 228 belongs to the same block.
    QCOMPARE(rectIn(m_form.get(), child("PaintBox")).topLeft(), QPoint(540 + 3, 2));
    // Every picture comes from the resources at its natural size.
    for (const char *name : {"ImgTop1", "ImgTop3", "ImageLogo", "ImgLeft1", "ImgRight3", "ImgBot31",
                             "ImgTitleMainLogo", "ImgTranscriptRightTop1"}) {
        const auto *pane = child<PicturePane>(name);
        QVERIFY2(!pane->picture().isNull(), name);
        QCOMPARE(pane->size(), pane->picture().size());
    }
    QCOMPARE(rectIn(m_form.get(), child("BtnClose")), QRect(540 + 228, 8, 23, 21));
}

void TestMainScreen::stretchesWhenLarger()
{
    QStringList names{"LabelPerson", "LabelDetail",  "LabelCaptionGPA",
                      "LabelGPA",    "LabelThaiGPA", "LabelCaptionOverall",
                      "LabelYear1",  "LabelC1",      "LabelGPA1"};
    QList<QPoint> before;
    for (const QString &name : names)
        before << child(qPrintable(name))->mapTo(m_form.get(), QPoint(0, 0));

    m_form->resize(1920, 1080);
    // QTRY because the panels reach their new size only after the resize has been processed by the
    // layouts.
    QTRY_COMPARE(child("PanelMain")->width(), 1920 - 18);
    // The two term boxes share the width alike.
    QCOMPARE(child("PanelTranscriptLeft")->width(), (1920 - 18) / 2);
    QCOMPARE(child("PanelTranscriptRight")->width(), (1920 - 18) / 2);
    // Worked: at 1920 wide the right-hand block starts at 1920 - 260 = 1660, so the close button
    // keeps its offset of 228 from it and sits at x 1888.
    QCOMPARE(rectIn(m_form.get(), child("BtnClose")).topLeft(), QPoint(1920 - 260 + 228, 8));
    // The header and average labels must keep their absolute positions: only the panels and grids
    // take the extra room.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(child(qPrintable(names.at(i)))->mapTo(m_form.get(), QPoint(0, 0)), before.at(i));
    for (const char *name : {"GridTranscript1", "GridTranscript2"}) {
        auto *grid = child<DataGrid>(name);
        const int total = grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2) +
                          grid->columnWidth(3);
        // The columns must fill the viewport exactly, leaving no gap and needing no horizontal
        // scroll.
        QCOMPARE(total, grid->viewport()->width());
        // The second column takes the extra width, so it must grow past twice its design width of
        // 241.
        QVERIFY2(grid->columnWidth(1) > 241 * 2, name);
    }
}

// A long reason is cut to the width; a wider window shows more of it.
void TestMainScreen::statusLineFollowsTheWidth()
{
    // The phrase carries a trailing space, so the repeated text ends in a space. status() is
    // expected to return it trimmed, while the label shows a shorter, cut copy.
    const QString reason = QStringLiteral("ไม่พบไฟล์ฐานข้อมูล ").repeated(20);
    m_form->setStatus(reason);
    auto *status = child<QLabel>("LabelStatus");
    QTRY_VERIFY(status->isVisible());
    const QString narrow = status->text();
    QVERIFY(narrow.size() < reason.size());

    m_form->resize(1920, 600);
    // QTRY because the label is cut again only after the resize is processed.
    QTRY_VERIFY(status->text().size() > narrow.size());
    QCOMPARE(m_form->status(), reason.trimmed());
}

void TestMainScreen::designTexts()
{
    QCOMPARE(child<QLabel>("LabelPerson")->text(), QStringLiteral("Student"));
    QCOMPARE(child<QLabel>("LabelDetail")->text(), QStringLiteral("Detail"));
    for (const char *name : {"LabelYear1", "LabelYear2"})
        QCOMPARE(child<QLabel>(name)->text(), QStringLiteral("Year"));
    for (const char *name : {"LabelThaiGPA", "LabelMathGPA", "LabelScienceGPA", "LabelSocialGPA",
                             "LabelHealthGPA", "LabelArtGPA", "LabelJobGPA", "LabelEngGPA",
                             "LabelGPA", "LabelC1", "LabelGPA1", "LabelC2", "LabelGPA2"})
        QCOMPARE(child<QLabel>(name)->text(), QStringLiteral("0"));
    QCOMPARE(child<QLabel>("LabelCaptionSocial")->text(), QStringLiteral("สังคม"));
    QCOMPARE(child<EngravedLabel>("LabelTitle")->text(), QStringLiteral("แสดงผลการเรียน"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("แสดงผลการเรียน"));
}

// The name comes from the session whenever it reads the school record.
void TestMainScreen::schoolNameFromDataModule()
{
    // The name must not be there before the session is opened; otherwise the comparison after
    // open() would prove nothing.
    QVERIFY(child<EngravedLabel>("LabelSchoolName")->text() != m_school->schoolName());
    m_school->session().open();
    // QTRY because the name reaches the label only after the session has read the school record,
    // which can happen after open() returns.
    QTRY_COMPARE(child<EngravedLabel>("LabelSchoolName")->text(), m_school->schoolName());
    QCOMPARE(m_school->schoolName(), QStringLiteral("โรงเรียนบ้านสวนวิทยาคม"));
}

void TestMainScreen::dragSources_data()
{
    // Each row names a widget and whether a right-button drag on it moves the window. The title
    // pictures, the logo, the school name, the title and the clock move it; the borders, the
    // button border and the main panel do not.
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("moves");
    for (const char *name : {"ImgTop1", "ImgTop2", "ImageLogo", "LabelSchoolName", "LabelTitle",
                             "ImgTop3", "ImgTop21", "PaintBox"})
        QTest::newRow(name) << name << true;
    for (const char *name : {"ImgTopS1", "ImgTopS2", "ImgBtnBorder", "ImgLeft1", "ImgLeft2",
                             "ImgRight3", "ImgBot1", "ImgBot2", "ImgBot31", "PanelMain"})
        QTest::newRow(name) << name << false;
}

void TestMainScreen::dragSources()
{
    QFETCH(QString, source);
    QFETCH(bool, moves);
    QWidget *widget = child(qPrintable(source));
    const QPoint start = m_form->pos();
    const QPoint grab(2, 2);
    // The drag runs from (2, 2) to 30 right and 12 down. A moving source must shift the window by
    // exactly that offset, and any other source must leave it where it was.
    QTest::mousePress(widget, Qt::RightButton, {}, grab);
    QTest::mouseMove(widget, grab + QPoint(30, 12));
    QTest::mouseRelease(widget, Qt::RightButton, {}, grab + QPoint(30, 12));
    QCOMPARE(m_form->pos(), moves ? start + QPoint(30, 12) : start);
}

void TestMainScreen::noDragWhileMaximised()
{
    // Maximised through the same call the maximise button uses, so isMaximizedByButton must be
    // true afterwards.
    m_form->toggleMaximized();
    QVERIFY(m_form->isMaximizedByButton());
    const QPoint start = m_form->pos();
    QWidget *title = child("ImgTop2");
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(title, QPoint(40, 40));
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(40, 40));
    // While maximised, the drag from (2, 2) to (40, 40) on the title picture must leave the window
    // in place.
    QCOMPARE(m_form->pos(), start);

    m_form->toggleMaximized();
    const QPoint restored = m_form->pos();
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(title, QPoint(12, 7));
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(12, 7));
    // After restoring, the same picture drags again: from (2, 2) to (12, 7) moves the window by
    // (10, 5).
    QCOMPARE(m_form->pos(), restored + QPoint(10, 5));
}

void TestMainScreen::maximiseHintSequence()
{
    auto *button = child<PictureButton>("BtnMax");
    const QRect normal = m_form->geometry();
    // The test expects the first tool tip to stay after the first toggle, the other text to show
    // after the second and the first to return after the third. Meanwhile the geometry goes to the
    // whole screen and back to the rectangle it had before.
    QCOMPARE(button->toolTip(), QStringLiteral("เต็มหน้าจอ"));

    m_form->toggleMaximized();
    QCOMPARE(button->toolTip(), QStringLiteral("เต็มหน้าจอ"));
    QCOMPARE(m_form->geometry(), m_form->screen()->geometry());

    m_form->toggleMaximized();
    QCOMPARE(button->toolTip(), QStringLiteral("ขนาดต้นฉบับ"));
    QCOMPARE(m_form->geometry(), normal);

    m_form->toggleMaximized();
    QCOMPARE(button->toolTip(), QStringLiteral("เต็มหน้าจอ"));
}

void TestMainScreen::hoverShowsOnlyOneButtonDown()
{
    auto *menu = child<PictureButton>("BtnMenu");
    auto *max = child<PictureButton>("BtnMax");
    // The same point serves as local, window and screen position; only the entry itself matters to
    // the button.
    QEnterEvent enterMenu(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(menu, &enterMenu);
    QVERIFY(menu->isChecked());
    // Straight onto the neighbour: its enter can arrive before the old button's leave.
    QEnterEvent enterMax(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(max, &enterMax);
    QVERIFY(max->isChecked());
    QVERIFY(!menu->isChecked());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(max, &leave);
    // Leaving the one button that is down releases it, so no button stays down.
    QVERIFY(!max->isChecked());
}

void TestMainScreen::closeEndsTheProgram()
{
    bool hung = false;
    // The click is queued with a zero timer so that it runs inside the event loop that exec()
    // starts below. A click sent before exec() would have no loop to end.
    QTimer::singleShot(0, m_form.get(), [this] {
        QTest::mouseClick(child("BtnClose"), Qt::LeftButton, {}, QPoint(10, 10));
    });
    // A watchdog: if the close button has not ended the loop after ten seconds, the flag is set
    // and the loop is quit, so the test fails instead of hanging.
    QTimer::singleShot(10000, qApp, [&hung] {
        hung = true;
        QCoreApplication::quit();
    });
    // The loop must end with exit code 0, the code a normal quit gives.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!hung);
    QVERIFY(!m_form->isVisible());
}

void TestMainScreen::clockTick()
{
    QWidget *paintBox = child("PaintBox");
    // Taken before the clock is drawn, so that it supplies the background colours the corners are
    // compared with below.
    const QImage before = paintBox->grab().toImage();
    // The clock reads the time through this function, so a fixed time fixes where the hands are
    // drawn.
    m_form->setClockTime([] { return QTime(10, 8, 30); });
    // Drawn at once by a direct call, without waiting for the clock's own tick.
    m_form->updateClock();
    const QImage after = paintBox->grab().toImage();

    // Inside the face: its fill (lower right of the centre, away from the hands).
    QCOMPARE(after.pixelColor(50, 2 + 42), QColor(0x22, 0x23, 0x25));
    // Outside the face the title background shows through the black key colour.
    for (const QPoint outside : {QPoint(1, 5), QPoint(77, 60), QPoint(3, 64)}) {
        QCOMPARE(after.pixelColor(outside), before.pixelColor(outside));
        QVERIFY(after.pixelColor(outside) != QColor(Qt::black));
    }
}

void TestMainScreen::emptyGridsShowTheirText()
{
    auto *grid = child<DataGrid>("GridTranscript1");
    const QImage image = grid->grab().toImage();
    // The header is drawn over the dark picture; the empty area is near black with pale
    // yellow text somewhere near its top.
    QCOMPARE(image.pixelColor(grid->width() / 2, 200), QColor(0x12, 0x13, 0x17));
    // Rows 19 to 59 just below the header are scanned across the full width. Pixels lighter than
    // 160 are counted as text, and more than 20 of them are required, which leaves room for fonts
    // that differ between machines.
    int textPixels = 0;
    for (int y = 19; y < 60; ++y)
        for (int x = 0; x < image.width(); ++x)
            textPixels += image.pixelColor(x, y).lightness() > 160; // pale yellow text
    QVERIFY(textPixels > 20);
}

QTEST_MAIN(TestMainScreen)
#include "tst_mainscreen.moc"
