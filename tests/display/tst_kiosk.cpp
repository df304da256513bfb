// Kiosk mode of the results screen: the window covers the screen and stays up, its frame buttons
// do nothing, the pointer is hidden unless a dialog is open, the keyboard comes back to it, and
// the content scales with the screen.
#include "chrome/picturebutton.h"
#include "data/schooldatabase.h"
#include "display/kioskguard.h"
#include "display/kioskscale.h"
#include "display/resultsscreen.h"
#include "eventcounter.h"
#include "findcomponent.h"
#include "openschool.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QWindow>

class TestKiosk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void coversTheScreen();
    void closeIsRefused_data();
    void closeIsRefused();
    void frameButtonsDoNothing_data();
    void frameButtonsDoNothing();
    void cannotBeDragged();
    void pointerHiddenExceptUnderDialogs();
    void takesTheKeyboardBack();
    void keyboardReturnsAfterDialog();
    void statusLine();
    void noSizeGrip();
    void scaleFactor_data();
    void scaleFactor();
    void scaledLayout_data();
    void scaledLayout();
    void newFactorForANewScreen_data();
    void newFactorForANewScreen();

private:
    template <typename T = QWidget> T *child(const char *name) const
    {
        return findComponent<T>(*m_form, name);
    }

    std::unique_ptr<OpenSchool> m_school;
    std::unique_ptr<ResultsScreen> m_form;
};

void TestKiosk::initTestCase()
{
    m_school = std::make_unique<OpenSchool>();
    QVERIFY2(m_school->isValid(), qPrintable(m_school->error()));
}

void TestKiosk::init()
{
    QVERIFY(!QGuiApplication::overrideCursor());
    m_form = std::make_unique<ResultsScreen>(m_school->session());
    new KioskGuard(m_form.get());
    // Hidden before the first frame.
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTRY_VERIFY(m_form->isActiveWindow());
}

void TestKiosk::cleanup()
{
    m_form.reset();
    // The guard gives the pointer back with the window.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestKiosk::coversTheScreen()
{
    QVERIFY(m_form->isKiosk());
    QVERIFY(m_form->windowState() & Qt::WindowFullScreen);
    QCOMPARE(m_form->geometry(), QGuiApplication::primaryScreen()->geometry());
}

void TestKiosk::closeIsRefused_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("widget close") << "widget";
    QTest::newRow("window system close (Alt+F4)") << "window";
}

void TestKiosk::closeIsRefused()
{
    QFETCH(QString, how);
    const bool closed =
        how == QLatin1String("widget") ? m_form->close() : m_form->windowHandle()->close();
    QVERIFY(!closed);
    QVERIFY(m_form->isVisible());
}

void TestKiosk::frameButtonsDoNothing_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::newRow("minimise") << QByteArray("BtnMin");
    QTest::newRow("maximise") << QByteArray("BtnMax");
    QTest::newRow("close") << QByteArray("BtnClose");
}

void TestKiosk::frameButtonsDoNothing()
{
    QFETCH(QByteArray, button);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    auto *target = child<PictureButton>(button.constData());
    QVERIFY(target->isVisible());
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    QCoreApplication::processEvents();
    QVERIFY(m_form->isVisible());
    QVERIFY(!m_form->isMinimized());
    QVERIFY(!m_form->isMaximizedByButton());
    QCOMPARE(m_form->geometry(), screen);
}

void TestKiosk::cannotBeDragged()
{
    const QPoint start = m_form->pos();
    QWidget *title = child("ImgTop2");
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(title, QPoint(40, 40));
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(m_form->pos(), start);
}

void TestKiosk::pointerHiddenExceptUnderDialogs()
{
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    auto *dialog = new QDialog(m_form.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
    dialog->close();
    QTRY_VERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
}

// Another program's window (a plain window, none of our widgets) takes the keyboard.
void TestKiosk::takesTheKeyboardBack()
{
    EventCounter counter(QEvent::WindowDeactivate);
    m_form->installEventFilter(&counter);
    QWindow other;
    other.resize(100, 100);
    other.show();
    other.requestActivate();
    QTRY_VERIFY(counter.count > 0);
    QTRY_VERIFY(m_form->isActiveWindow());
    QCOMPARE(QGuiApplication::focusWindow(), m_form->windowHandle());
}

void TestKiosk::keyboardReturnsAfterDialog()
{
    auto *dialog = new QDialog(m_form.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QTRY_VERIFY(dialog->isActiveWindow());
    dialog->close();
    QTRY_VERIFY(m_form->isActiveWindow());
}

void TestKiosk::statusLine()
{
    auto *status = child<QLabel>("LabelStatus");
    QVERIFY(!status->isVisible());
    m_form->showFailure(QStringLiteral("no such table:\nComMPerson"));
    QCOMPARE(m_form->status(), QStringLiteral("อ่านข้อมูลไม่สำเร็จ: no such table: ComMPerson"));
    QVERIFY(status->isVisible());
    QCOMPARE(status->text(), m_form->status());
    // Below the term boxes, across the content.
    QVERIFY(status->mapTo(m_form.get(), QPoint(0, 0)).y() >
            child("PanelTranscript")->mapTo(m_form.get(), QPoint(0, 0)).y());
    m_form->setStatus(QString());
    QVERIFY(!status->isVisible());
}

// The bottom strip's right ornament is the plain bar: nothing that looks like a size grip.
void TestKiosk::noSizeGrip()
{
    QWidget *ornament = child("ImgBot31");
    const QImage shown = ornament->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage bar = QImage(QStringLiteral(":/skin/main-bottom-middle.png"))
                           .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(109, 33));
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differing += shown.pixel(x, y) != bar.pixel(x % bar.width(), y) ? 1 : 0;
    QCOMPARE(differing, 0);
    // Outside the kiosk the ornament keeps its design.
    m_form->setFrameLocked(false);
    QVERIFY(ornament->grab().toImage().convertToFormat(QImage::Format_RGB32) != shown);
}

void TestKiosk::scaleFactor_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("nominal"); // the smaller of width / 800 and height / 600
    QTest::newRow("800 × 600") << QSize(800, 600) << 1.0;
    QTest::newRow("1024 × 600") << QSize(1024, 600) << 1.0;
    QTest::newRow("smaller than the design") << QSize(640, 480) << 1.0;
    QTest::newRow("1280 × 800 (16:10)") << QSize(1280, 800) << 800.0 / 600.0;
    QTest::newRow("1280 × 1024 (5:4)") << QSize(1280, 1024) << 1.6;
    QTest::newRow("1366 × 768") << QSize(1366, 768) << 1.28;
    QTest::newRow("1920 × 1080") << QSize(1920, 1080) << 1.8;
    QTest::newRow("2560 × 1080 (21:9)") << QSize(2560, 1080) << 1.8;
    QTest::newRow("1080 × 1920 (portrait)") << QSize(1080, 1920) << 1.35;
    QTest::newRow("3840 × 2160") << QSize(3840, 2160) << 3.6;
}

// Enlarged as far as both directions allow, and a whole number of scaled pixels covers exactly
// the screen: Qt rounds scaled sizes to device pixels (1067 × 1.8 would be 1921).
void TestKiosk::scaleFactor()
{
    QFETCH(QSize, screen);
    QFETCH(double, nominal);
    const KioskScale::Fit fit = KioskScale::fitFor(screen);
    QVERIFY2(qAbs(fit.factor - nominal) < nominal / 1000, qPrintable(QString::number(fit.factor)));
    QCOMPARE(KioskScale::factorFor(screen), fit.factor);
    if (nominal == 1.0) {
        QCOMPARE(fit.factor, 1.0);
        return;
    }
    QCOMPARE(fit.scaledSize * fit.factor, screen);
    QVERIFY(fit.scaledSize.width() >= 800 && fit.scaledSize.height() >= 600);
    // What Qt makes of the screen at that factor is the same size again.
    QCOMPARE((QSizeF(screen) / fit.factor).toSize(), fit.scaledSize);
}

// The screen as the scaled program sees it: the header at its designed height, every caption and
// value inside the window, the width shared by the two term boxes, the height given to the grids.
void TestKiosk::scaledLayout_data()
{
    scaleFactor_data();
}

void TestKiosk::scaledLayout()
{
    QFETCH(QSize, screen);
    const QSize logical = KioskScale::fitFor(screen).scaledSize;
    if (logical.width() < 800 || logical.height() < 600)
        QSKIP("smaller than the design");
    m_form->setGeometry(QRect(QPoint(0, 0), logical));
    QTRY_COMPARE(m_form->size(), logical);
    QTRY_COMPARE(child("PanelMain")->width(), logical.width() - 18);
    const int left = child("PanelTranscriptLeft")->width();
    const int right = child("PanelTranscriptRight")->width();
    QVERIFY2(qAbs(left - right) <= 1, qPrintable(QStringLiteral("%1 and %2").arg(left).arg(right)));
    QCOMPARE(left + right, logical.width() - 18);
    // The header keeps its designed height: everything is enlarged alike, nothing stretched.
    QCOMPARE(child("PanelTitle")->height(), 68);
    // Whatever height the design did not use goes to the grids.
    const int extraHeight = logical.height() - 600;
    QCOMPARE(child("GridTranscript1")->height(), 386 + extraHeight);
    QCOMPARE(child("GridTranscript2")->height(), 386 + extraHeight);
    const QRect window = m_form->rect();
    for (QLabel *label : m_form->findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        const QRect placed(label->mapTo(m_form.get(), QPoint(0, 0)), label->size());
        QVERIFY2(window.contains(placed), qPrintable(label->objectName()));
    }
    for (const char *name : {"GridTranscript1", "GridTranscript2"}) {
        auto *grid = child<QAbstractItemView>(name);
        const auto *view = qobject_cast<QTableView *>(grid);
        QVERIFY(view);
        for (int column = 0; column < 4; ++column) {
            const int x = view->columnViewportPosition(column) + view->columnWidth(column);
            QVERIFY2(view->viewport()->mapTo(m_form.get(), QPoint(x - 1, 0)).x() < window.width(),
                     name);
        }
    }
}

void TestKiosk::newFactorForANewScreen_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("own"); // chosen by the kiosk, not the user's
    QTest::addColumn<QSize>("fitted");
    QTest::addColumn<QSize>("now");
    QTest::addColumn<bool>("needed");
    const double fullHd = KioskScale::factorFor(QSize(1920, 1080));
    const QSize fullHdScaled = KioskScale::fitFor(QSize(1920, 1080)).scaledSize;
    QTest::newRow("the same size") << fullHd << true << fullHdScaled << fullHdScaled << false;
    QTest::newRow("1920 × 1080 to 1366 × 768")
        << fullHd << true << fullHdScaled << (QSizeF(1366, 768) / fullHd).toSize() << true;
    QTest::newRow("the user's factor stays")
        << 1.8 << false << QSize(1067, 600) << (QSizeF(1366, 768) / 1.8).toSize() << false;
    QTest::newRow("the user's factor of 1 stays")
        << 1.0 << false << QSize(800, 600) << QSize(1920, 1080) << false;
    QTest::newRow("800 × 600 to 1024 × 600, still 1")
        << 1.0 << true << QSize(800, 600) << QSize(1024, 600) << false;
    QTest::newRow("800 × 600 to 1920 × 1080")
        << 1.0 << true << QSize(800, 600) << QSize(1920, 1080) << true;
    QTest::newRow("no screen") << fullHd << true << fullHdScaled << QSize() << false;
}

// Qt takes a factor only when the program starts: a new one means a new start.
void TestKiosk::newFactorForANewScreen()
{
    QFETCH(double, factor);
    QFETCH(bool, own);
    QFETCH(QSize, fitted);
    QFETCH(QSize, now);
    QFETCH(bool, needed);
    QCOMPARE(KioskScale::needsNewFactor({factor, own}, fitted, now), needed);
}

QTEST_MAIN(TestKiosk)
#include "tst_kiosk.moc"
