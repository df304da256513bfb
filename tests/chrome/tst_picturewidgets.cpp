/*
 * Checks the picture-based chrome widgets with events sent straight to them and exact pixel
 * colours. PicturePane shows a pixmap once or tiled, can size itself to it and is opaque only when
 * covered. PictureButton shows up and down pictures, treats a key colour as transparent, works in
 * groups that let every button go up, and can take a rounded shape mask. EngravedLabel sizes
 * itself to its text, draws it with a highlight and a shade, and reads like a QLabel to
 * accessibility. TitleDrag moves a window while the mouse drags an attached child, and
 * fitLabelsToText resizes only labels with the autoSizeToText property.
 */
#include "chrome/autosize.h"
#include "chrome/engravedlabel.h"
#include "chrome/picturebutton.h"
#include "chrome/picturepane.h"
#include "chrome/titledrag.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

const QColor Red(200, 30, 30);
const QColor Blue(30, 30, 200);
const QColor Green(30, 160, 30);
const QColor Yellow(220, 220, 40);
// This colour differs from all the others, so a surviving key pixel always shows up in extentOf.
const QColor Olive(128, 128, 0); // the skin's key colour

QPixmap solid(QSize size, const QColor &color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

// Four quadrants of different colours, so that tiling and offsets show.
QPixmap quadrants(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // The halves split at size / 2. A 4x2 picture, for example, has a top row of red, red,
            // blue, blue and a bottom row of green, green, yellow, yellow.
            const bool right = x >= size.width() / 2;
            const bool bottom = y >= size.height() / 2;
            image.setPixelColor(x, y, bottom ? (right ? Yellow : Green) : (right ? Blue : Red));
        }
    }
    return QPixmap::fromImage(image);
}

QImage grabbed(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Without the window background that grab() adds, so that transparent pixels stay transparent.
QImage renderedAlone(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

struct Extent
{
    int count = 0;
    QRect bounds;
};

// Only pixels matching all four channels count; the bounds are the union of those pixels, and stay
// empty if none match.
Extent extentOf(const QImage &image, const QColor &color)
{
    Extent extent;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == color.rgba()) {
                ++extent.count;
                extent.bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return extent;
}

// Sends the event straight to the widget, as the window system would after hit-testing.
void sendMouse(QWidget &widget,
               QEvent::Type type,
               QPoint position,
               Qt::MouseButton button = Qt::LeftButton)
{
    // A move reports no changed button but keeps the button held. A release reports the button
    // that changed with none held, and a press reports it in both.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    // Global positions come from mapToGlobal, so the offsets TitleDrag sees between press and move
    // match the local offsets given here.
    QMouseEvent event(type, position, widget.mapToGlobal(position),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, {});
    QApplication::sendEvent(&widget, &event);
}

void click(QWidget &widget, QPoint position, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(widget, QEvent::MouseButtonPress, position, button);
    sendMouse(widget, QEvent::MouseButtonRelease, position, button);
}

// A drag on source, a child of window: the window follows the pointer until the release.
void checkDragsWindow(QWidget &window, QWidget &source)
{
    TitleDrag drag(&window);
    drag.attach(&source);
    // The window is never shown, so pos() reads back exactly what move() set.
    window.move(100, 200);
    sendMouse(source, QEvent::MouseButtonPress, QPoint(2, 3));
    QVERIFY(drag.isDragging());
    sendMouse(source, QEvent::MouseMove, QPoint(5, 4));
    // The pointer went from (2, 3) to (5, 4), a step of (3, 1), so the window goes from (100, 200)
    // to (103, 201).
    QCOMPARE(window.pos(), QPoint(103, 201));
    sendMouse(source, QEvent::MouseButtonRelease, QPoint(6, 1));
    QVERIFY(!drag.isDragging());
    // After the release, moves must no longer carry the window.
    sendMouse(source, QEvent::MouseMove, QPoint(9, 9));
    QCOMPARE(window.pos(), QPoint(103, 201));
}

void sendEnter(QWidget &widget)
{
    // The arguments are the local, scene and global positions of the pointer.
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget.mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(&widget, &event);
}

void sendLeave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

// Rows 0, 1, 2, h-2 and h-1 lose 2, 1, 1, 1 and 2 pixels at each end.
bool inRoundedShape(QSize size, int x, int y)
{
    // For an 8x7 button, rows 0 and 6 keep x from 2 to 5, rows 1, 2 and 5 keep x from 1 to 6, and
    // rows 3 and 4 are full, which matches roundedShapeLiteral.
    int cut = 0;
    if (y == 0 || y == size.height() - 1)
        cut = 2;
    else if (y == 1 || y == 2 || y == size.height() - 2)
        cut = 1;
    return x >= cut && x < size.width() - cut;
}

} // namespace

class TestPictureWidgets : public QObject
{
    Q_OBJECT

private slots:
    void paneTakesItsPictureSize();
    void paneWithoutAutoSizeKeepsItsGeometry();
    void paneDrawsPictureOnceUnscaled();
    void paneTilesPicture();
    void paneIsOpaqueOnlyWhenCovered();
    void paneDragsItsWindow();

    void buttonShowsUpAndDownPictures();
    void buttonShowsDownPictureWhilePressed();
    void buttonKeyColourIsTransparent();
    void buttonGroupReleasesOthers();
    void buttonNotCheckableIsNeverDown();
    void groupLetsAllButtonsUp_data();
    void groupLetsAllButtonsUp();
    void buttonClickTogglesInGroup();
    void arrowKeysClickNothing_data();
    void arrowKeysClickNothing();
    void tabReachesEveryButtonOfAGroup();
    void roundedShapeIsExact_data();
    void roundedShapeIsExact();
    void roundedShapeLiteral();
    void buttonIgnoresClicksOutsideShape();
    void buttonReportsEnterAndLeave();
    void buttonDownWhileHovered();

    void labelSizesToText();
    void labelDrawsEngravedText();
    void labelDragsItsWindow();
    void labelIsReadAsText();

    void dragOnlyWhileAllowed();
    void doubleClickStartsDrag();
    void dragSourceStillGetsItsEvents();

    void markedLabelsFitTheirText();
};

void TestPictureWidgets::paneTakesItsPictureSize()
{
    QWidget parent;
    PicturePane pane(&parent);
    // By default a pane sizes itself to its picture and does not tile it.
    QVERIFY(pane.autoSize());
    QVERIFY(!pane.isTiled());
    pane.setGeometry(3, 4, 50, 60);
    pane.setPicture(solid(QSize(7, 5), Red));
    // Setting the picture resizes the pane to 7x5 but keeps its top-left corner at (3, 4).
    QCOMPARE(pane.geometry(), QRect(3, 4, 7, 5));
    QCOMPARE(pane.sizeHint(), QSize(7, 5));
    QCOMPARE(pane.minimumSizeHint(), QSize(7, 5));
}

void TestPictureWidgets::paneWithoutAutoSizeKeepsItsGeometry()
{
    QWidget parent;
    PicturePane afterPicture(&parent); // the order uic uses: geometry, picture, autoSize
    afterPicture.setGeometry(0, 0, 30, 10);
    afterPicture.setPicture(solid(QSize(2, 3), Red));
    // autoSize is still on when the picture arrives, yet the test requires the 30x10 geometry to
    // survive once autoSize is turned off.
    afterPicture.setAutoSize(false);
    QCOMPARE(afterPicture.size(), QSize(30, 10));

    PicturePane beforePicture(&parent);
    beforePicture.setGeometry(0, 0, 30, 10);
    beforePicture.setAutoSize(false);
    beforePicture.setPicture(solid(QSize(2, 3), Red));
    QCOMPARE(beforePicture.size(), QSize(30, 10));
    // Without autoSize the picture gives no minimum size, so the hint is the invalid (-1, -1).
    QCOMPARE(beforePicture.minimumSizeHint(), QSize(-1, -1));
}

void TestPictureWidgets::paneDrawsPictureOnceUnscaled()
{
    PicturePane pane;
    pane.setAutoSize(false);
    pane.resize(10, 8);
    const QPixmap picture = quadrants(QSize(4, 4));
    pane.setPicture(picture);
    const QImage image = renderedAlone(pane);
    const QImage expected = picture.toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The picture is drawn once at the top left at its own size; every other pixel must
            // stay fully transparent.
            if (x < 4 && y < 4)
                QCOMPARE(image.pixel(x, y), expected.pixel(x, y));
            else
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
        }
    }
}

void TestPictureWidgets::paneTilesPicture()
{
    PicturePane pane;
    pane.setAutoSize(false);
    pane.setTiled(true);
    pane.resize(11, 9);
    const QPixmap picture = quadrants(QSize(4, 2));
    pane.setPicture(picture);
    const QImage image = grabbed(pane);
    const QImage expected = picture.toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), expected.pixel(x % 4, y % 2));
    }
}

void TestPictureWidgets::paneIsOpaqueOnlyWhenCovered()
{
    PicturePane pane;
    pane.setAutoSize(false);
    pane.resize(10, 10);
    pane.setPicture(solid(QSize(4, 4), Red));
    // An untiled 4x4 picture covers only part of a 10x10 pane, so the pane must not claim opaque
    // painting.
    QVERIFY(!pane.testAttribute(Qt::WA_OpaquePaintEvent));
    pane.setTiled(true);
    QVERIFY(pane.testAttribute(Qt::WA_OpaquePaintEvent));
    pane.setTiled(false);
    pane.setAutoSize(true);
    // With autoSize on the pane shrinks to its picture, so it is covered again.
    QVERIFY(pane.testAttribute(Qt::WA_OpaquePaintEvent));

    QPixmap translucent(4, 4);
    translucent.fill(Qt::transparent);
    pane.setPicture(translucent);
    // A translucent picture never covers the pane, whatever the size.
    QVERIFY(!pane.testAttribute(Qt::WA_OpaquePaintEvent));
}

void TestPictureWidgets::paneDragsItsWindow()
{
    QWidget window;
    PicturePane pane(&window);
    pane.setPicture(solid(QSize(10, 10), Red));
    checkDragsWindow(window, pane);
}

void TestPictureWidgets::buttonShowsUpAndDownPictures()
{
    PictureButton button;
    button.resize(6, 4);
    button.setPicture(solid(QSize(6, 4), Red));
    button.setPictureDown(solid(QSize(6, 4), Blue));
    button.setCheckable(true);
    // The 6x4 picture fills all 24 pixels of the button.
    QCOMPARE(extentOf(grabbed(button), Red).count, 24);

    button.setChecked(true);
    QVERIFY(button.isChecked());
    QCOMPARE(extentOf(grabbed(button), Blue).count, 24);

    button.release();
    // release() unchecks the button, and the up picture returns.
    QVERIFY(!button.isChecked());
    QCOMPARE(extentOf(grabbed(button), Red).count, 24);
}

void TestPictureWidgets::buttonShowsDownPictureWhilePressed()
{
    PictureButton button;
    button.resize(6, 4);
    button.setPicture(solid(QSize(6, 4), Red));
    button.setPictureDown(solid(QSize(6, 4), Blue));
    QSignalSpy pressed(&button, &PictureButton::pressed);
    QSignalSpy clicked(&button, &PictureButton::clicked);

    sendMouse(button, QEvent::MouseButtonPress, QPoint(3, 2));
    QCOMPARE(pressed.count(), 1);
    // The down picture shows while the button is pressed, even though it is not checkable.
    QCOMPARE(extentOf(grabbed(button), Blue).count, 24);
    sendMouse(button, QEvent::MouseButtonRelease, QPoint(3, 2));
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!button.isDown());
    QVERIFY(!button.isChecked());
    QCOMPARE(extentOf(grabbed(button), Red).count, 24);

    // Released away from the button: no click.
    sendMouse(button, QEvent::MouseButtonPress, QPoint(3, 2));
    // The release lands at x = 30, outside the 6-pixel-wide button, so no click may follow; a
    // right-button click must not count either.
    sendMouse(button, QEvent::MouseButtonRelease, QPoint(30, 2));
    QCOMPARE(clicked.count(), 1);
    click(button, QPoint(3, 2), Qt::RightButton);
    QCOMPARE(clicked.count(), 1);
}

void TestPictureWidgets::buttonKeyColourIsTransparent()
{
    QWidget parent;
    parent.resize(6, 4);
    // The parent fills its background with green, which shows through wherever the button's pixels
    // are transparent.
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, Green);
    parent.setPalette(palette);

    const auto keyedPicture = [](const QColor &color) {
        QPixmap pixmap = solid(QSize(6, 4), color);
        QPainter painter(&pixmap);
        // The left two columns take the key colour, so they must show the parent's green.
        painter.fillRect(0, 0, 2, 4, Olive);
        return pixmap;
    };
    PictureButton button(&parent);
    button.setGeometry(0, 0, 6, 4);
    button.setPicture(keyedPicture(Red));
    button.setPictureDown(keyedPicture(Blue));
    button.setKeyColor(Olive);
    button.setCheckable(true);

    QImage image = grabbed(parent);
    QCOMPARE(extentOf(image, Green).bounds, QRect(0, 0, 2, 4));
    QCOMPARE(extentOf(image, Red).bounds, QRect(2, 0, 4, 4));
    QCOMPARE(extentOf(image, Olive).count, 0);

    button.setChecked(true);
    image = grabbed(parent);
    QCOMPARE(extentOf(image, Green).bounds, QRect(0, 0, 2, 4));
    QCOMPARE(extentOf(image, Blue).bounds, QRect(2, 0, 4, 4));

    // An invalid QColor turns keying off, so the olive pixels are drawn as they are.
    button.setKeyColor(QColor());
    QCOMPARE(extentOf(grabbed(parent), Olive).bounds, QRect(0, 0, 2, 4));
}

void TestPictureWidgets::buttonGroupReleasesOthers()
{
    QWidget first;
    QWidget second;
    PictureButton a(&first);
    PictureButton b(&first);
    PictureButton otherGroup(&first);
    PictureButton otherParent(&second);
    for (PictureButton *button : {&a, &b, &otherGroup, &otherParent})
        button->setCheckable(true);
    QObject groups;
    // All three groups share one parent object. otherGroup sits beside a and b on the same widget
    // but in its own group, so only a is released when b is checked.
    PictureButton::newGroup(&groups, {&a, &b});
    PictureButton::newGroup(&groups, {&otherGroup});
    PictureButton::newGroup(&groups, {&otherParent});

    a.setChecked(true);
    otherGroup.setChecked(true);
    otherParent.setChecked(true);
    QVERIFY(a.isChecked());

    b.setChecked(true);
    QVERIFY(b.isChecked());
    QVERIFY(!a.isChecked());
    QVERIFY(otherGroup.isChecked());
    QVERIFY(otherParent.isChecked());
}

void TestPictureWidgets::buttonNotCheckableIsNeverDown()
{
    PictureButton button;
    QVERIFY(!button.isCheckable());
    // While the button is not checkable, neither setChecked nor a click may check it; making it
    // uncheckable later also unchecks it.
    button.setChecked(true);
    QVERIFY(!button.isChecked());
    click(button, QPoint(0, 0));
    QVERIFY(!button.isChecked());

    button.setCheckable(true);
    button.setChecked(true);
    QVERIFY(button.isChecked());
    button.setCheckable(false);
    QVERIFY(!button.isChecked());
}

// The skin's groups let all buttons up, and so does release() in Qt's exclusive group, which
// would keep its checked button down.
void TestPictureWidgets::groupLetsAllButtonsUp_data()
{
    QTest::addColumn<bool>("exclusive");
    QTest::newRow("the skin's group") << false;
    QTest::newRow("an exclusive group") << true;
}

void TestPictureWidgets::groupLetsAllButtonsUp()
{
    QFETCH(bool, exclusive);
    QWidget parent;
    PictureButton a(&parent);
    PictureButton b(&parent);
    a.setCheckable(true);
    b.setCheckable(true);
    QButtonGroup *group = PictureButton::newGroup(&parent, {&a, &b});
    // Whichever exclusivity is set after newGroup, checking b releases a and b.release() leaves no
    // button checked. The group's flag must stay as it was set.
    group->setExclusive(exclusive);
    a.setChecked(true);
    b.setChecked(true);
    QVERIFY(!a.isChecked());
    b.release();
    QVERIFY(!a.isChecked());
    QVERIFY(!b.isChecked());
    QCOMPARE(group->exclusive(), exclusive);
    QCOMPARE(group->checkedButton(), nullptr);
}

void TestPictureWidgets::buttonClickTogglesInGroup()
{
    QWidget parent;
    PictureButton a(&parent);
    PictureButton b(&parent);
    for (PictureButton *button : {&a, &b}) {
        button->setGeometry(0, 0, 10, 10);
        button->setCheckable(true);
    }
    PictureButton::newGroup(&parent, {&a, &b});
    click(a, QPoint(5, 5));
    QVERIFY(a.isChecked());
    click(b, QPoint(5, 5));
    QVERIFY(b.isChecked());
    QVERIFY(!a.isChecked());
    // Clicking the checked button lets it up, leaving the group with no checked button.
    click(b, QPoint(5, 5));
    QVERIFY(!b.isChecked());
    QVERIFY(!a.isChecked());
}

// An arrow key on a focused button of a group neither moves the focus nor clicks the other one.
void TestPictureWidgets::arrowKeysClickNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("left") << int(Qt::Key_Left);
    QTest::newRow("right") << int(Qt::Key_Right);
    QTest::newRow("up") << int(Qt::Key_Up);
    QTest::newRow("down") << int(Qt::Key_Down);
}

void TestPictureWidgets::arrowKeysClickNothing()
{
    QFETCH(int, key);
    QWidget window;
    PictureButton ok(&window);
    PictureButton cancel(&window);
    for (PictureButton *button : {&ok, &cancel}) {
        button->setCheckable(true);
        // StrongFocus lets the buttons take keyboard focus for the key presses below.
        button->setFocusPolicy(Qt::StrongFocus);
    }
    PictureButton::newGroup(&window, {&ok, &cancel});
    ok.setGeometry(0, 0, 10, 10);
    cancel.setGeometry(20, 0, 10, 10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window must be active before setFocus can give hasFocus.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ok.setFocus();
    QTRY_VERIFY(ok.hasFocus());
    // Checking ok first means an arrow key that moved the check to cancel would show.
    ok.setChecked(true);
    QSignalSpy okClicked(&ok, &PictureButton::clicked);
    QSignalSpy cancelClicked(&cancel, &PictureButton::clicked);
    QTest::keyClick(&ok, Qt::Key(key));
    QVERIFY(ok.hasFocus());
    QCOMPARE(okClicked.count(), 0);
    QCOMPARE(cancelClicked.count(), 0);
    QVERIFY(ok.isChecked());

    // Space still clicks, so the key presses do reach the focused button.
    QTest::keyClick(&ok, Qt::Key_Space);
    QCOMPARE(okClicked.count(), 1);
}

// Unlike radio buttons, every button of a group stays a Tab stop.
void TestPictureWidgets::tabReachesEveryButtonOfAGroup()
{
    QWidget window;
    PictureButton ok(&window);
    PictureButton cancel(&window);
    for (PictureButton *button : {&ok, &cancel}) {
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
    }
    PictureButton::newGroup(&window, {&ok, &cancel});
    ok.setGeometry(0, 0, 10, 10);
    cancel.setGeometry(20, 0, 10, 10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ok.setFocus();
    QTRY_VERIFY(ok.hasFocus());
    // With only two buttons in the window, Tab goes to cancel and then back to ok.
    QTest::keyClick(&ok, Qt::Key_Tab);
    QTRY_VERIFY(cancel.hasFocus());
    QTest::keyClick(&cancel, Qt::Key_Tab);
    QTRY_VERIFY(ok.hasFocus());
}

void TestPictureWidgets::roundedShapeIsExact_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("title button 23x21") << QSize(23, 21);
    QTest::newRow("small 6x6") << QSize(6, 6);
    QTest::newRow("wide 40x8") << QSize(40, 8);
}

void TestPictureWidgets::roundedShapeIsExact()
{
    QFETCH(QSize, size);
    const QRegion shape = PictureButton::roundedShape(size);
    QCOMPARE(shape.boundingRect(), QRect(QPoint(), size));
    // The scan runs one pixel past each edge, so the region must not reach outside the button. An
    // exact bounding rectangle also needs at least one full-width row, which heights 6, 8 and 21
    // all have.
    for (int y = -1; y <= size.height(); ++y) {
        for (int x = -1; x <= size.width(); ++x) {
            const bool inside = x >= 0 && y >= 0 && x < size.width() && y < size.height();
            QVERIFY2(shape.contains(QPoint(x, y)) == (inside && inRoundedShape(size, x, y)),
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
}

void TestPictureWidgets::roundedShapeLiteral()
{
    QRegion expected;
    // These are the rows of inRoundedShape for an 8x7 button, written out.
    expected += QRect(2, 0, 4, 1);
    expected += QRect(1, 1, 6, 2);
    expected += QRect(0, 3, 8, 2);
    expected += QRect(1, 5, 6, 1);
    expected += QRect(2, 6, 4, 1);
    QCOMPARE(PictureButton::roundedShape(QSize(8, 7)), expected);
}

void TestPictureWidgets::buttonIgnoresClicksOutsideShape()
{
    PictureButton button;
    button.resize(23, 21);
    const QRegion shape = PictureButton::roundedShape(button.size());
    button.setShapeMask(shape);
    // setShapeMask also sets the widget mask, so clicks outside the shape do not reach the button.
    QCOMPARE(button.shapeMask(), shape);
    QCOMPARE(button.mask(), shape);
    QSignalSpy pressed(&button, &PictureButton::pressed);
    QSignalSpy clicked(&button, &PictureButton::clicked);

    // By inRoundedShape these four points lie outside a 23x21 shape; (2, 0) below is the first
    // inside point on the top row.
    for (const QPoint corner : {QPoint(0, 0), QPoint(1, 0), QPoint(22, 20), QPoint(0, 19)})
        click(button, corner);
    QCOMPARE(pressed.count(), 0);
    QCOMPARE(clicked.count(), 0);

    click(button, QPoint(2, 0));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(clicked.count(), 1);

    // An empty region clears the mask, so the whole rectangle takes clicks again.
    button.setShapeMask(QRegion());
    QVERIFY(button.mask().isEmpty());
    click(button, QPoint(0, 0));
    QCOMPARE(clicked.count(), 2);
}

void TestPictureWidgets::buttonReportsEnterAndLeave()
{
    PictureButton button;
    button.resize(10, 10);
    QSignalSpy entered(&button, &PictureButton::entered);
    QSignalSpy left(&button, &PictureButton::left);
    sendEnter(button);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(left.count(), 0);
    sendLeave(button);
    QCOMPARE(left.count(), 1);
}

void TestPictureWidgets::labelSizesToText()
{
    QWidget parent;
    EngravedLabel label(&parent);
    QFont font = label.font();
    font.setPixelSize(20);
    label.setFont(font);
    // The label moves first and must keep its position while its size follows the text.
    label.move(5, 7);
    label.setText(QStringLiteral("Hello"));
    const QFontMetrics metrics(font);
    QCOMPARE(label.pos(), QPoint(5, 7));
    // The label must be at least the text's advance and line height, with at most 4 pixels to
    // spare in each direction.
    QVERIFY(label.width() >= metrics.horizontalAdvance(QStringLiteral("Hello")));
    QVERIFY(label.width() <= metrics.horizontalAdvance(QStringLiteral("Hello")) + 4);
    QVERIFY(label.height() >= metrics.height());
    QVERIFY(label.height() <= metrics.height() + 4);
    QCOMPARE(label.sizeHint(), label.size());

    const QSize before = label.size();
    label.setText(QStringLiteral("Hello, world"));
    QVERIFY(label.width() > before.width());
    // Longer text widens the label without changing its height.
    QCOMPARE(label.height(), before.height());

    font.setPixelSize(40);
    label.setFont(font);
    QVERIFY(label.height() >= QFontMetrics(font).height());
    QCOMPARE(label.pos(), QPoint(5, 7));
}

void TestPictureWidgets::labelDrawsEngravedText()
{
    EngravedLabel label;
    QFont font = label.font();
    font.setPixelSize(30);
    font.setBold(true);
    // Bold, non-antialiased text gives pixels in exactly the three colours, so extentOf finds
    // them.
    font.setStyleStrategy(QFont::NoAntialias);
    label.setFont(font);
    label.setText(QStringLiteral("HI"));
    label.setTextColor(Red);
    label.setHighlightColor(Green);
    label.setShadeColor(Blue);
    QCOMPARE(label.textColor(), Red);

    const QImage image = renderedAlone(label);
    const Extent text = extentOf(image, Red);
    const Extent highlight = extentOf(image, Green);
    const Extent shade = extentOf(image, Blue);
    QVERIFY(text.count > 0);
    QVERIFY(highlight.count > 0);
    QVERIFY(shade.count > 0);
    // Lit from the top left: the highlight shows right and below, the shade left and above.
    QCOMPARE(highlight.bounds, text.bounds.translated(1, 1));
    QCOMPARE(shade.bounds, text.bounds.translated(-1, -1));
    // Both offset copies lie inside the label, so its size leaves a pixel of room on each side of
    // the text.
    QVERIFY(QRect(QPoint(), label.size()).contains(shade.bounds | highlight.bounds));
    // The bottom-left pixel stays transparent, so the label fills no background.
    QCOMPARE(qAlpha(image.pixel(0, image.height() - 1)), 0);
}

void TestPictureWidgets::buttonDownWhileHovered()
{
    QWidget parent;
    PictureButton hovered(&parent);
    PictureButton plain(&parent);
    for (PictureButton *button : {&hovered, &plain})
        button->setCheckable(true);
    PictureButton::newGroup(&parent, {&hovered, &plain});
    // Only the button with the flag goes down on hover and up again on leave; the other button in
    // the group ignores hover.
    hovered.setDownWhileHovered(true);
    QVERIFY(hovered.isDownWhileHovered());
    QVERIFY(!plain.isDownWhileHovered());

    sendEnter(hovered);
    QVERIFY(hovered.isChecked());
    sendLeave(hovered);
    QVERIFY(!hovered.isChecked());
    sendEnter(plain);
    QVERIFY(!plain.isChecked());

    hovered.setDownWhileHovered(false);
    // With the flag cleared, hovering no longer checks the button.
    sendEnter(hovered);
    QVERIFY(!hovered.isChecked());

    // A button the skin cannot hold down shows nothing on hover.
    PictureButton unheld(&parent);
    unheld.setDownWhileHovered(true);
    sendEnter(unheld);
    QVERIFY(!unheld.isChecked());
}

void TestPictureWidgets::labelDragsItsWindow()
{
    QWidget window;
    EngravedLabel label(&window);
    label.setText(QStringLiteral("School name"));
    checkDragsWindow(window, label);
}

// Screen readers learn of it what they learn of a QLabel with the same text.
void TestPictureWidgets::labelIsReadAsText()
{
    QWidget window;
    EngravedLabel label(&window);
    QLabel reference(&window);
    label.setText(QStringLiteral("แสดงผลการเรียน"));
    reference.setText(label.text());
    // The label is compared with a QLabel showing the same text: both must have the same role and
    // name.
    QAccessibleInterface *engraved = QAccessible::queryAccessibleInterface(&label);
    QAccessibleInterface *plain = QAccessible::queryAccessibleInterface(&reference);
    QVERIFY(engraved);
    QVERIFY(plain);
    QCOMPARE(engraved->role(), plain->role());
    QCOMPARE(engraved->role(), QAccessible::StaticText);
    QCOMPARE(engraved->text(QAccessible::Name), plain->text(QAccessible::Name));
    QCOMPARE(engraved->text(QAccessible::Name), QStringLiteral("แสดงผลการเรียน"));
    QCOMPARE(engraved->object(), &label);

    label.setText(QStringLiteral("โรงเรียนบ้านสวน"));
    // The accessible name follows later text changes, and an explicit accessible name replaces the
    // text.
    QCOMPARE(engraved->text(QAccessible::Name), QStringLiteral("โรงเรียนบ้านสวน"));
    label.setAccessibleName(QStringLiteral("School"));
    QCOMPARE(engraved->text(QAccessible::Name), QStringLiteral("School"));
}

void TestPictureWidgets::dragOnlyWhileAllowed()
{
    QWidget window;
    PicturePane pane(&window);
    TitleDrag drag(&window);
    drag.attach(&pane);
    bool allowed = false;
    // The lambda reads allowed by reference, so setting it to true takes effect from the next
    // press.
    drag.setAllowed([&allowed] { return allowed; });
    window.move(10, 10);
    sendMouse(pane, QEvent::MouseButtonPress, QPoint(2, 2));
    sendMouse(pane, QEvent::MouseMove, QPoint(12, 7));
    sendMouse(pane, QEvent::MouseButtonRelease, QPoint(12, 7));
    QCOMPARE(window.pos(), QPoint(10, 10));

    allowed = true;
    sendMouse(pane, QEvent::MouseButtonPress, QPoint(2, 2));
    sendMouse(pane, QEvent::MouseMove, QPoint(12, 7));
    // The pointer moved from (2, 2) to (12, 7), a step of (10, 5), so the window goes from (10,
    // 10) to (20, 15).
    QCOMPARE(window.pos(), QPoint(20, 15));
}

// A widget takes a double click for a second press: the second click of a quick pair grabs too.
void TestPictureWidgets::doubleClickStartsDrag()
{
    QWidget window;
    PicturePane pane(&window);
    TitleDrag drag(&window);
    drag.attach(&pane);
    window.move(0, 0);
    sendMouse(pane, QEvent::MouseButtonDblClick, QPoint(4, 4));
    sendMouse(pane, QEvent::MouseMove, QPoint(7, 9));
    // The double click starts the drag like a press, so the step of (3, 5) moves the window to (3,
    // 5).
    QCOMPARE(window.pos(), QPoint(3, 5));
}

// The filter only watches: a drag source keeps its own handling of the mouse.
void TestPictureWidgets::dragSourceStillGetsItsEvents()
{
    QWidget window;
    PictureButton button(&window);
    button.resize(10, 10);
    TitleDrag drag(&window);
    drag.attach(&button);
    QSignalSpy clicked(&button, &PictureButton::clicked);
    click(button, QPoint(5, 5));
    // The click must still reach the button while the drag filter watches it.
    QCOMPARE(clicked.count(), 1);
}

void TestPictureWidgets::markedLabelsFitTheirText()
{
    QWidget root;
    QWidget box(&root);
    auto *marked = new QLabel(QStringLiteral("ประเภทฐานข้อมูล"), &box);
    auto *plain = new QLabel(QStringLiteral("ชื่อแฟ้มข้อมูล"), &box);
    // Only the marked label may be resized; fitLabelsToText must find it as a grandchild of root,
    // through box.
    marked->setProperty("autoSizeToText", true);
    for (QLabel *label : {marked, plain})
        label->setGeometry(7, 9, 10, 16);

    fitLabelsToText(&root);
    // The marked label takes its size hint and keeps its (7, 9) position; the plain label keeps
    // its geometry.
    QCOMPARE(marked->geometry(), QRect(QPoint(7, 9), marked->sizeHint()));
    QVERIFY(marked->width() > 10);
    QCOMPARE(plain->geometry(), QRect(7, 9, 10, 16));

    marked->setText(QStringLiteral("ประเภท"));
    // fitLabelToText fits a single marked label to its new, shorter text, but it leaves a label
    // without the property as it was.
    fitLabelToText(marked);
    QCOMPARE(marked->size(), marked->sizeHint());
    fitLabelToText(plain);
    QCOMPARE(plain->size(), QSize(10, 16));
}

QTEST_MAIN(TestPictureWidgets)

#include "tst_picturewidgets.moc"
