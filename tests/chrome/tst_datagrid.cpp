/*
 * Checks DataGrid, a read-only, non-scrolling table, against a QStandardItemModel transcript. The
 * grid's header size hints supply each column's design width. Before each test, init() puts a
 * fresh grid in a margin-free window and gives it six GridStyles with distinct colours. Because
 * the colours are distinct, counting exact pixel colours in a grab shows whether the header, even
 * rows, odd rows, the focused or unfocused selection, or the empty area painted a pixel. The tests
 * check that columns scale to fill the viewport exactly and that rows shrink so every row fits
 * without a scroll bar. They also check that the grid follows row and header changes in its model,
 * drops a replaced or destroyed model, and is reached by clicks but not by Tab.
 */
#include "chrome/datagrid.h"
#include "chrome/gridstyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

namespace {

// Distinct colours for every part, so that each pixel tells which style painted it.
const QColor HeaderBackground(0x0B, 0x0C, 0x10);
const QColor HeaderStripe(0x40, 0x44, 0x50);
const QColor HeaderText(0xFF, 0xCD, 0x4A);
const QColor EvenBackground(0x26, 0x28, 0x2D);
const QColor EvenText(0xFF, 0xFF, 0xFF);
const QColor OddBackground(0x12, 0x13, 0x17);
const QColor OddText(0xFF, 0xFF, 0xC4);
const QColor SelectionBackground(0xFF, 0xD5, 0x8D);
const QColor SelectionText(0x00, 0x00, 0x00);
// The colour of the selected row while the grid lacks focus; selectionDependsOnFocus tells it
// apart from SelectionBackground.
const QColor InactiveBackground(0x30, 0x60, 0x90);
const QColor InactiveText(0xE0, 0xE0, 0x10);
const QColor EmptyBackground(0x10, 0x20, 0x10);
const QColor EmptyText(0x90, 0xF0, 0x90);

// Only the background and text are set; the picture, font and hasFont fields keep their defaults,
// which only headerStyle changes.
GridStyle style(const QColor &background, const QColor &text)
{
    GridStyle result;
    result.background = background;
    result.text = text;
    return result;
}

// Bold, non-antialiased glyphs give pixels in exactly the style's text colour. Antialiased edges
// would blend into the background and escape countPixels' exact match.
QFont sharpFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Two pixels wide: a stripe, then a transparent column that lets the background through.
QPixmap headerPicture()
{
    // The image is 19 pixels high, the header height that rowAndHeaderHeights expects. Tiled from
    // x = 0, its stripes land on even x and background on odd x, as
    // headerDrawsBackgroundPictureAndCaptions checks.
    QImage image(2, 19, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        image.setPixelColor(0, y, HeaderStripe);
    return QPixmap::fromImage(image);
}

GridStyle headerStyle()
{
    GridStyle header = style(HeaderBackground, HeaderText);
    header.picture = headerPicture();
    // The header gets its own 12-pixel font, flagged by hasFont, while applyTestStyles gives the
    // grid body a 13-pixel one.
    header.font = sharpFont(12);
    header.hasFont = true;
    return header;
}

void applyTestStyles(DataGrid &grid)
{
    grid.setFont(sharpFont(13));
    // The six styles are passed in this order: header, even rows, odd rows, selection, inactive
    // selection and empty area. Every colour check below relies on this mapping.
    grid.setStyles(headerStyle(), style(EvenBackground, EvenText), style(OddBackground, OddText),
                   style(SelectionBackground, SelectionText),
                   style(InactiveBackground, InactiveText), style(EmptyBackground, EmptyText));
}

// A column's caption, its cells' horizontal alignment and its design width. A designWidth of 0
// leaves the header with no size hint.
struct TestColumn
{
    const char *caption;
    Qt::Alignment alignment;
    int designWidth;
};

// The design widths add up to 379, the default width in showGrid, so at that width the columns
// must equal them exactly.
const QList<TestColumn> TranscriptColumns{
    {"Code", Qt::AlignHCenter, 50},
    {"Subject", Qt::AlignLeft, 241},
    {"Credits", Qt::AlignHCenter, 51},
    {"Grade", Qt::AlignHCenter, 37},
};

// A transcript as a model that says how its columns look, as the results screen's model does.
std::unique_ptr<QStandardItemModel>
transcriptModel(int rows, const QList<TestColumn> &columns = TranscriptColumns)
{
    // The model starts with no rows and one column per TestColumn; rows are appended below.
    auto model = std::make_unique<QStandardItemModel>(0, int(columns.size()));
    for (int column = 0; column < columns.size(); ++column) {
        const TestColumn &look = columns.at(column);
        auto *header = new QStandardItem(QString::fromUtf8(look.caption));
        header->setTextAlignment(Qt::AlignCenter);
        // The design width travels as the header item's size hint, with a height of 0.
        if (look.designWidth > 0)
            header->setSizeHint(QSize(look.designWidth, 0));
        model->setHorizontalHeaderItem(column, header);
    }
    for (int row = 0; row < rows; ++row) {
        const QString n = QString::number(row);
        // Only four texts exist, so texts.value() gives an empty string for a fifth or later
        // column and those cells stay blank.
        const QStringList texts{QStringLiteral("C") + n, QStringLiteral("Subject ") + n,
                                QStringLiteral("1.") + n, QStringLiteral("G") + n};
        QList<QStandardItem *> items;
        for (int column = 0; column < columns.size(); ++column) {
            auto *item = new QStandardItem(texts.value(column));
            item->setTextAlignment(columns.at(column).alignment | Qt::AlignVCenter);
            items << item;
        }
        model->appendRow(items);
    }
    return model;
}

// Widths are collected in column order up to the model's column count, so the grid must have a
// model when this is called.
QList<int> columnWidths(const DataGrid &grid)
{
    QList<int> widths;
    for (int column = 0; column < grid.model()->columnCount(); ++column)
        widths.append(grid.columnWidth(column));
    return widths;
}

int sum(const QList<int> &values)
{
    int total = 0;
    for (int value : values)
        total += value;
    return total;
}

int countPixels(const QImage &image, const QRect &area, const QColor &color)
{
    int count = 0;
    // Clipping to the image means a band that runs past an edge counts only the pixels inside it.
    // The match is exact on all four channels, alpha included.
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (image.pixel(x, y) == color.rgba())
                ++count;
        }
    }
    return count;
}

QImage grabbed(QWidget &widget)
{
    // The grab includes the window background. Converting to ARGB32 makes pixel() comparable with
    // QColor::rgba().
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The band of one row in grid coordinates: the header is above the viewport.
QRect rowBand(const DataGrid &grid, int row)
{
    // This is the viewport's origin in grid coordinates, which lies below the 19-pixel header.
    // rowViewportPosition is in viewport coordinates, so the band is translated by this offset.
    const QPoint offset = grid.viewport()->mapTo(&grid, QPoint());
    return QRect(0, grid.rowViewportPosition(row), grid.viewport()->width(), grid.rowHeight(row))
        .translated(offset);
}

QColor rowColorAt(const QImage &image, const DataGrid &grid, int row)
{
    const QRect band = rowBand(grid, row);
    // The sample is the band's leftmost pixel, in column 0 whose code is centred, so it shows the
    // row's background rather than text.
    return image.pixelColor(band.left(), band.center().y());
}

} // namespace

class TestDataGrid : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void isReadOnlyWholeRowGrid();
    void columnsFillViewport_data();
    void columnsFillViewport();
    void manyRowsNeedNoScrollBar();
    void everyRowShows_data();
    void everyRowShows();
    void rowAndHeaderHeights();
    void headerDrawsBackgroundPictureAndCaptions();
    void rowsAlternate();
    void selectionDependsOnFocus();
    void emptyGridSaysSo_data();
    void emptyGridSaysSo();
    void showsTheModelsCaptionsAndAlignment();
    void designWidthsFromTheModel_data();
    void designWidthsFromTheModel();
    void followsModelChanges();
    void forgetsDestroyedModel();
    void tabSkipsGridButClickFocuses();
    void skinColoursAreTheDesigns_data();
    void skinColoursAreTheDesigns();

private:
    // The window owns the grid through its layout, so resetting m_window destroys the grid.
    // cleanup() does this before resetting m_source, so the grid never outlives the model except
    // in forgetsDestroyedModel.
    std::unique_ptr<QWidget> m_window;
    DataGrid *m_grid = nullptr;
    std::unique_ptr<QStandardItemModel> m_source;

    void showGrid(int rows, QSize size = QSize(379, 200));
};

void TestDataGrid::init()
{
    m_window = std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(m_window.get());
    // With zero margins the grid is exactly as wide as the window, which columnsFillViewport
    // compares.
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new DataGrid;
    layout->addWidget(m_grid);
    applyTestStyles(*m_grid);
}

void TestDataGrid::cleanup()
{
    m_window.reset();
    m_grid = nullptr;
    m_source.reset();
}

void TestDataGrid::showGrid(int rows, QSize size)
{
    m_source = transcriptModel(rows);
    // The model is set before the window is shown, so the first layout already has the columns.
    m_grid->setModel(m_source.get());
    m_window->resize(size);
    m_window->show();
    // Waiting for exposure makes geometry and grabs reflect a real layout.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestDataGrid::isReadOnlyWholeRowGrid()
{
    // The window is not shown: every property checked here must come from the grid itself.
    m_source = transcriptModel(1);
    m_grid->setModel(m_source.get());
    QCOMPARE(m_grid->frameShape(), QFrame::NoFrame);
    QVERIFY(!m_grid->showGrid());
    QVERIFY(m_grid->verticalHeader()->isHidden());
    QCOMPARE(m_grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(m_grid->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(m_grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!m_grid->isSortingEnabled());
    // ClickFocus is what lets a click focus the grid while Tab skips it, as
    // tabSkipsGridButClickFocuses checks.
    QCOMPARE(m_grid->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(m_grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(m_grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const QHeaderView *header = m_grid->horizontalHeader();
    QVERIFY(!header->sectionsMovable());
    QVERIFY(!header->sectionsClickable());
    for (int section = 0; section < header->count(); ++section)
        QCOMPARE(header->sectionResizeMode(section), QHeaderView::Fixed);
    QCOMPARE(header->count(), 4);
}

void TestDataGrid::columnsFillViewport_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("design width") << 379;
    QTest::newRow("wider") << 1000;
    QTest::newRow("narrower") << 200;
    QTest::newRow("odd") << 601;
}

void TestDataGrid::columnsFillViewport()
{
    QFETCH(int, width);
    showGrid(3, QSize(width, 200));
    QCOMPARE(m_grid->width(), width);
    QCOMPARE(m_grid->viewport()->width(), width);
    const QList<int> widths = columnWidths(*m_grid);
    QCOMPARE(sum(widths), width);
    const QList<int> designs{50, 241, 51, 37};
    // Only the design width must match exactly; at other widths each column must be within one
    // pixel of its proportional share while the total stays exact. For example, at 1000 the
    // subject column's share is 1000 * 241 / 379, about 635.9, so 635 or 636 passes.
    if (width == 379)
        QCOMPARE(widths, designs);
    for (int column = 0; column < designs.size(); ++column) {
        const double exact = double(width) * designs.at(column) / 379;
        QVERIFY2(qAbs(widths.at(column) - exact) <= 1.0, qPrintable(QString::number(column)));
    }

    // QTRY is needed because the grid re-lays its columns only after the resize reaches it through
    // the event loop.
    m_window->resize(width + 21, 200);
    QTRY_COMPARE(sum(columnWidths(*m_grid)), width + 21);
}

// Nobody at a kiosk can scroll: the columns keep the whole width, whatever the rows.
void TestDataGrid::manyRowsNeedNoScrollBar()
{
    // A hundred rows in a 120-pixel-high window force rows far below their natural height.
    showGrid(100, QSize(379, 120));
    QVERIFY(!m_grid->verticalScrollBar()->isVisible());
    QCOMPARE(m_grid->viewport()->width(), 379);
    QCOMPARE(columnWidths(*m_grid), (QList<int>{50, 241, 51, 37}));
    const int last = m_grid->model()->rowCount() - 1;
    // The bottom of the last row must still lie inside the viewport.
    QVERIFY(m_grid->rowViewportPosition(last) + m_grid->rowHeight(last) <=
            m_grid->viewport()->height());

    // Two rows remain; they fit at natural height, so heights recover while columns keep their
    // design widths.
    m_source->removeRows(2, 98);
    QCOMPARE(m_grid->rowHeight(1), m_grid->naturalRowHeight());
    QCOMPARE(columnWidths(*m_grid), (QList<int>{50, 241, 51, 37}));
}

void TestDataGrid::everyRowShows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("legible");

    // The height of a transcript box on the results screen: 16 rows fit at the natural height.
    const int screenBox = 19 + 367;
    QTest::newRow("16 subjects") << 16 << screenBox << true;
    QTest::newRow("20 subjects") << 20 << screenBox << true;
    QTest::newRow("30 subjects") << 30 << screenBox << true;
    // Below the legible minimum the rows still all show, smaller.
    QTest::newRow("30 subjects, smaller box") << 30 << screenBox * 3 / 4 << false;
    // This leaves about 3.7 pixels of viewport per row, far below legible.
    QTest::newRow("100 subjects") << 100 << screenBox << false;
}

// Rows 17 and up of a long term were below a scroll bar. Every row now lies inside the
// viewport, with a font that still fits its row.
void TestDataGrid::everyRowShows()
{
    QFETCH(int, rows);
    QFETCH(int, height);
    QFETCH(bool, legible);
    // The window starts at the height of 16 rows of 22 pixels under the header, then resizes to
    // the case's height.
    showGrid(rows, QSize(379, 19 + 16 * 22));
    m_window->resize(379, height);
    QTRY_COMPARE(m_grid->height(), height);

    QVERIFY(!m_grid->verticalScrollBar()->isVisible());
    // A maximum of 0 means there is nothing to scroll to, not only that the bar is hidden.
    QTRY_COMPARE(m_grid->verticalScrollBar()->maximum(), 0);
    const QRect viewport = m_grid->viewport()->rect();
    for (int row = 0; row < rows; ++row) {
        // Both visualRect and viewport()->rect() are in viewport coordinates, so contains()
        // compares like with like.
        const QRect cell = m_grid->visualRect(m_grid->model()->index(row, 1));
        QVERIFY2(viewport.contains(cell), qPrintable(QString::number(row)));
        if (legible)
            QVERIFY2(cell.height() >= DataGrid::MinLegibleRowHeight,
                     qPrintable(QString::number(cell.height())));
    }
    // Rows may shrink but never grow past their natural height.
    QVERIFY(m_grid->rowHeight(0) <= m_grid->naturalRowHeight());
    // The text shrinks with the row: each row shows ink of its own.
    const QImage image = grabbed(*m_grid);
    for (int row = 0; row < rows; ++row) {
        // Row 0 is even; no row is selected, so each band must show its parity's text colour.
        const QColor ink = row % 2 == 0 ? EvenText : OddText;
        QVERIFY2(countPixels(image, rowBand(*m_grid, row), ink) > 0,
                 qPrintable(QString::number(row)));
    }
}

void TestDataGrid::rowAndHeaderHeights()
{
    showGrid(3);
    // The header is 19 pixels high, the same as headerPicture.
    QCOMPARE(m_grid->horizontalHeader()->height(), 19);
    // The natural row height is the font's line height plus 4. It must be recomputed when setFont
    // changes the font.
    QCOMPARE(m_grid->rowHeight(0), QFontMetrics(m_grid->font()).height() + 4);
    QFont bigger = sharpFont(24);
    m_grid->setFont(bigger);
    QCOMPARE(m_grid->rowHeight(2), QFontMetrics(bigger).height() + 4);
}

void TestDataGrid::headerDrawsBackgroundPictureAndCaptions()
{
    showGrid(3);
    const QImage image = grabbed(*m_grid);
    const QRect header(0, 0, m_grid->width(), 19);
    // The picture's stripes start at the left edge and repeat every two pixels.
    for (int x : {0, 1, m_grid->width() - 2, m_grid->width() - 1}) {
        for (int y : {0, 1, 17, 18})
            QCOMPARE(image.pixelColor(x, y), x % 2 == 0 ? HeaderStripe : HeaderBackground);
    }
    QVERIFY(countPixels(image, header, HeaderText) > 20);
    // The band just below the header holds row 0, which must show no header-coloured ink, so
    // captions stay inside the header.
    QCOMPARE(countPixels(image, header.translated(0, 19), HeaderText), 0);

    // Each caption is centred over its column.
    for (int column = 0; column < 4; ++column) {
        const int left = m_grid->columnViewportPosition(column);
        const int width = m_grid->columnWidth(column);
        const QRect leftHalf(left, 0, width / 2, 19);
        // For an odd width the right half takes the extra pixel; for example, 241 splits into 120
        // and 121.
        const QRect rightHalf(left + width / 2, 0, width - width / 2, 19);
        const int leftInk = countPixels(image, leftHalf, HeaderText);
        const int rightInk = countPixels(image, rightHalf, HeaderText);
        QVERIFY(leftInk > 0 && rightInk > 0);
    }
}

void TestDataGrid::rowsAlternate()
{
    showGrid(3);
    const QImage image = grabbed(*m_grid);
    QCOMPARE(rowColorAt(image, *m_grid, 0), EvenBackground);
    QCOMPARE(rowColorAt(image, *m_grid, 1), OddBackground);
    QCOMPARE(rowColorAt(image, *m_grid, 2), EvenBackground);
    QVERIFY(countPixels(image, rowBand(*m_grid, 0), EvenText) > 10);
    QVERIFY(countPixels(image, rowBand(*m_grid, 1), OddText) > 10);
    // An odd row's text must be OddText only, never the even rows' colour.
    QCOMPARE(countPixels(image, rowBand(*m_grid, 1), EvenText), 0);
    QVERIFY(countPixels(image, rowBand(*m_grid, 2), EvenText) > 10);

    // The empty area below the last row, and the grid's bottom-right pixel, must be painted with
    // the empty style's background.
    const QRect below = rowBand(*m_grid, 2).translated(0, m_grid->rowHeight(2));
    QCOMPARE(image.pixelColor(below.center()), EmptyBackground);
    QCOMPARE(image.pixelColor(m_grid->width() - 1, m_grid->height() - 1), EmptyBackground);
}

void TestDataGrid::selectionDependsOnFocus()
{
    showGrid(3);
    // The window has not been activated, so the grid has no focus and the selected row must use
    // the inactive style.
    m_grid->selectRow(1);
    QVERIFY(!m_grid->hasFocus());
    QImage image = grabbed(*m_grid);
    QCOMPARE(rowColorAt(image, *m_grid, 1), InactiveBackground);
    QVERIFY(countPixels(image, rowBand(*m_grid, 1), InactiveText) > 10);
    QCOMPARE(rowColorAt(image, *m_grid, 0), EvenBackground);

    // Focus reported by hasFocus needs an active window, so activation is awaited before setFocus.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_grid->setFocus();
    QTRY_VERIFY(m_grid->hasFocus());
    image = grabbed(*m_grid);
    QCOMPARE(rowColorAt(image, *m_grid, 1), SelectionBackground);
    QVERIFY(countPixels(image, rowBand(*m_grid, 1), SelectionText) > 10);
    QCOMPARE(rowColorAt(image, *m_grid, 2), EvenBackground);
    // Once the grid has focus, the inactive background must not appear anywhere.
    QCOMPARE(countPixels(image, image.rect(), InactiveBackground), 0);
}

void TestDataGrid::emptyGridSaysSo_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("withSource"); // a model at all
    QTest::newRow("no model") << 0 << false;
    QTest::newRow("no rows") << 0 << true;
    QTest::newRow("one row") << 1 << true;
}

void TestDataGrid::emptyGridSaysSo()
{
    QFETCH(int, rows);
    QFETCH(bool, withSource);
    showGrid(rows);
    // The model is removed after showing, so the grid must paint with no model at all while
    // m_source is still alive.
    if (!withSource)
        m_grid->setModel(nullptr);
    const QImage image = grabbed(*m_grid);
    // With no rows the product is 0, so the band starts just under the header and is 40 pixels
    // high.
    const QRect empty(0, 19 + rows * m_grid->rowHeight(0), m_grid->width(), 40);
    const int ink = countPixels(image, image.rect(), EmptyText);
    if (rows > 0) {
        // Once there is a row, the empty text must not appear anywhere.
        QCOMPARE(ink, 0);
        return;
    }
    QVERIFY(ink > 20);
    // All of the empty text must lie inside the band, drawn on the empty background.
    QCOMPARE(countPixels(image, empty, EmptyText), ink);
    QVERIFY(countPixels(image, empty, EmptyBackground) > ink);
    // Centred: as much text left of the middle as right of it, give or take a glyph.
    const int middle = m_grid->width() / 2;
    const int left = countPixels(image, QRect(0, 19, middle, 40), EmptyText);
    // The test passes when the left half holds between 3/8 and 5/8 of the ink.
    QVERIFY(qAbs(2 * left - ink) < ink / 4);
    QCOMPARE(DataGrid::emptyText(), QStringLiteral("<No data to display>"));
}

// Captions, their alignment and each cell's alignment come from the model.
void TestDataGrid::showsTheModelsCaptionsAndAlignment()
{
    showGrid(2);
    QCOMPARE(m_grid->model(), m_source.get());
    QCOMPARE(m_grid->horizontalHeader()->count(), 4);
    QImage image = grabbed(*m_grid);
    // A row of -1 selects the header band. The ink colour follows the row: header text, or the
    // even or odd rows' text.
    const auto inkIn = [&](const QImage &picture, int column, int row, bool leftHalf) {
        const int left = m_grid->columnViewportPosition(column);
        const int width = m_grid->columnWidth(column);
        const QRect band =
            row < 0 ? QRect(left, 0, width, 19)
                    : QRect(left, rowBand(*m_grid, row).top(), width, m_grid->rowHeight(row));
        const QRect half =
            leftHalf ? QRect(band.left(), band.top(), width / 2, band.height())
                     : QRect(band.left() + width / 2, band.top(), width - width / 2, band.height());
        const QColor ink = row < 0 ? HeaderText : (row % 2 == 0 ? EvenText : OddText);
        return countPixels(picture, half, ink);
    };
    // The left-aligned subject name stays in the left half of its wide column; the centred
    // code has ink on both sides of its middle.
    QVERIFY(inkIn(image, 1, 0, true) > 0);
    // The subject text in the 241-pixel column leaves no ink right of its middle.
    QCOMPARE(inkIn(image, 1, 0, false), 0);
    QVERIFY(inkIn(image, 0, 0, true) > 0 && inkIn(image, 0, 0, false) > 0);

    // A caption the model aligns left is drawn on the left; the caption text is the model's.
    m_source->horizontalHeaderItem(1)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    image = grabbed(*m_grid);
    QVERIFY(inkIn(image, 1, -1, true) > 0);
    QCOMPARE(inkIn(image, 1, -1, false), 0);
    const int before = countPixels(image, QRect(0, 0, m_grid->width(), 19), HeaderText);
    // Clearing the model's caption removes its ink, which shows the header text comes from the
    // model.
    m_source->horizontalHeaderItem(1)->setText(QString());
    image = grabbed(*m_grid);
    QVERIFY(countPixels(image, QRect(0, 0, m_grid->width(), 19), HeaderText) < before);
    QCOMPARE(inkIn(image, 1, -1, true), 0);
}

// Design widths are the header size hints; a model without them gets equal columns, and a model
// with more columns shows them all.
void TestDataGrid::designWidthsFromTheModel_data()
{
    QTest::addColumn<QList<int>>("designs");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("the transcript's") << QList<int>{50, 241, 51, 37} << QList<int>{50, 241, 51, 37};
    // With no hints the columns share the width equally; the three 95s and the one 94 still add up
    // to 379.
    QTest::newRow("none") << QList<int>{0, 0, 0, 0} << QList<int>{95, 95, 94, 95};
    QTest::newRow("a fifth column")
        << QList<int>{50, 241, 51, 37, 379} << QList<int>{25, 121, 25, 19, 189};
}

void TestDataGrid::designWidthsFromTheModel()
{
    QFETCH(QList<int>, designs);
    QFETCH(QList<int>, expected);
    QList<TestColumn> columns;
    for (int i = 0; i < designs.size(); ++i)
        columns.append({"X", Qt::AlignLeft, designs.at(i)});
    m_source = transcriptModel(2, columns);
    m_grid->setModel(m_source.get());
    m_window->resize(379, 200);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(columnWidths(*m_grid), expected);
    QCOMPARE(sum(columnWidths(*m_grid)), 379);
}

void TestDataGrid::followsModelChanges()
{
    showGrid(2);
    // Rows are cleared through the model, and the grid must see the change.
    m_source->setRowCount(0);
    QCOMPARE(m_grid->model()->rowCount(), 0);

    for (int row = 0; row < 3; ++row)
        m_source->appendRow({new QStandardItem(QStringLiteral("X%1").arg(row))});
    // Three rows fit easily, so the last one must have the natural height.
    QCOMPARE(m_grid->rowHeight(2), m_grid->naturalRowHeight());

    m_source->insertRow(0, {new QStandardItem(QStringLiteral("X-"))});
    QCOMPARE(m_grid->model()->rowCount(), 4);
    QCOMPARE(m_grid->rowHeight(3), m_grid->naturalRowHeight());

    // Many rows share the height at once, and fewer get their natural height back.
    for (int row = 0; row < 60; ++row)
        m_source->appendRow({new QStandardItem(QStringLiteral("Y%1").arg(row))});
    // Sixty-four rows in a 200-pixel window must share the height.
    QVERIFY(m_grid->rowHeight(0) < m_grid->naturalRowHeight());
    // This removes the 60 appended rows and leaves 4.
    m_source->removeRows(2, 60);
    QCOMPARE(m_grid->model()->rowCount(), 4);
    QCOMPARE(m_grid->rowHeight(0), m_grid->naturalRowHeight());

    m_source->setRowCount(0);
    QCOMPARE(m_grid->model()->rowCount(), 0);
    // With no rows the columns must return to their design widths, which may happen only after the
    // event loop runs.
    QTRY_COMPARE(columnWidths(*m_grid), (QList<int>{50, 241, 51, 37}));

    // Another model: the old one no longer moves the grid.
    auto other = transcriptModel(1);
    m_grid->setModel(other.get());
    for (int row = 0; row < 60; ++row)
        m_source->appendRow({new QStandardItem(QStringLiteral("Z%1").arg(row))});
    QCOMPARE(m_grid->rowHeight(0), m_grid->naturalRowHeight());
    // The grid goes back to m_source before `other` is destroyed at the end of this function.
    m_grid->setModel(m_source.get());
}

void TestDataGrid::forgetsDestroyedModel()
{
    showGrid(2);
    QCOMPARE(m_grid->model()->rowCount(), 2);
    // Destroying the model must leave the grid with a null model that still paints.
    m_source.reset();
    QCOMPARE(m_grid->model(), nullptr);
    QVERIFY(!grabbed(*m_grid).isNull());
}

void TestDataGrid::tabSkipsGridButClickFocuses()
{
    // The layout below makes the window own both line edits; the tab chain runs before, grid,
    // after.
    auto *before = new QLineEdit;
    auto *after = new QLineEdit;
    m_window->layout()->addWidget(after);
    static_cast<QHBoxLayout *>(m_window->layout())->insertWidget(0, before);
    QWidget::setTabOrder(before, m_grid);
    QWidget::setTabOrder(m_grid, after);
    // At 600 pixels wide, the two line edits fit beside the grid.
    showGrid(3, QSize(600, 200));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());

    QTest::keyClick(before, Qt::Key_Tab);
    // A Tab from the first line edit must skip the ClickFocus grid.
    QTRY_VERIFY(after->hasFocus());
    QVERIFY(!m_grid->hasFocus());

    const QPoint cell = m_grid->visualRect(m_grid->model()->index(1, 1)).center();
    // visualRect is in viewport coordinates, so the click goes to the viewport at the centre of
    // row 1, column 1.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cell);
    QTRY_VERIFY(m_grid->hasFocus());
    // With whole-row, single selection, the click selects exactly row 1.
    QCOMPARE(m_grid->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(m_grid->selectionModel()->selectedRows().constFirst().row(), 1);
}

// The skin's colours are the design's Windows colour values, 0x00BBGGRR.
void TestDataGrid::skinColoursAreTheDesigns_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("tcolor");
    QTest::newRow("header background") << SkinColours::GridHeaderBackground << 1051659;
    QTest::newRow("header text") << SkinColours::GridHeaderText << 4902399;
    QTest::newRow("selection") << SkinColours::GridSelectionBackground << 9295359;
    QTest::newRow("selection text") << SkinColours::GridSelectionText << 0;
    QTest::newRow("even rows") << SkinColours::GridEvenBackground << 2959398;
    QTest::newRow("even text") << SkinColours::GridEvenText << 0xFFFFFF;
    QTest::newRow("odd rows") << SkinColours::GridOddBackground << 1512210;
    QTest::newRow("odd text") << SkinColours::GridOddText << 12910591;
}

void TestDataGrid::skinColoursAreTheDesigns()
{
    QFETCH(QColor, colour);
    QFETCH(int, tcolor);
    // The integer is split into bytes: the low byte is red, the next is green and the third is
    // blue.
    QCOMPARE(colour, QColor(tcolor & 0xFF, tcolor >> 8 & 0xFF, tcolor >> 16 & 0xFF));
}

QTEST_MAIN(TestDataGrid)

#include "tst_datagrid.moc"
