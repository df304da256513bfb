#include "chrome/datagrid.h"

#include "chrome/textelider.h"

#include <QAbstractItemModel>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace {

constexpr int DefaultHeaderHeight = 19;
constexpr int RowPadding = 4;
constexpr int CellMargin = 2;
constexpr int EmptyTextTop = 4;

// Column edges are rounded, not widths: the widths add up to the total exactly and are the
// design widths when the total is the design total.
QList<int> proportionalWidths(const QList<int> &designWidths, int total)
{
    qint64 designTotal = 0;
    for (int width : designWidths)
        designTotal += qMax(width, 0);
    const bool equal = designTotal == 0;
    if (equal)
        designTotal = designWidths.size();
    QList<int> widths;
    qint64 designEdge = 0;
    int previousEdge = 0;
    for (int width : designWidths) {
        designEdge += equal ? 1 : qMax(width, 0);
        const int edge = int((2 * designEdge * total + designTotal) / (2 * designTotal));
        widths.append(edge - previousEdge);
        previousEdge = edge;
    }
    return widths;
}

QColor colorOr(const QColor &color, const QColor &fallback)
{
    return color.isValid() ? color : fallback;
}

} // namespace

// Background, tiled picture and the model's captions, centred unless the model says otherwise;
// no sections to click, drag or resize.
class DataGrid::Header : public QHeaderView
{
public:
    explicit Header(QWidget *parent);

    void setHeaderStyle(const GridStyle &style);
    // The height is fixed: measuring every caption's contents again after each reset of the rows
    // would only find what setFixedHeight decided.
    QSize sizeHint() const override { return QSize(length(), height()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Everything the picture of the header depends on.
    QString paintState() const;
    void paintHeader(QPainter &painter) const;
    int captionAlignment(int section) const;
    // The header may still count the sections of a model that has just gone.
    int sectionsShown() const { return model() ? count() : 0; }

    GridStyle m_style;
    // The header is painted again with every change of the rows, and the same picture would
    // come out: it is kept, and drawn afresh only when its state changes.
    QPixmap m_painted;
    QString m_paintedState;
};

DataGrid::Header::Header(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(0);
    setSectionsMovable(false);
    setSectionsClickable(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignCenter);
    setFixedHeight(DefaultHeaderHeight);
}

void DataGrid::Header::setHeaderStyle(const GridStyle &style)
{
    m_style = style;
    setFixedHeight(m_style.picture.isNull()
                       ? DefaultHeaderHeight
                       : qRound(m_style.picture.deviceIndependentSize().height()));
    viewport()->update();
}

QString DataGrid::Header::paintState() const
{
    QString state = QStringLiteral("%1x%2@%3;%4;%5;%6;%7;%8")
                        .arg(viewport()->width())
                        .arg(viewport()->height())
                        .arg(viewport()->devicePixelRatioF())
                        .arg(height())
                        .arg((m_style.hasFont ? m_style.font : font()).key())
                        .arg(colorOr(m_style.background, palette().color(QPalette::Button)).rgba())
                        .arg(colorOr(m_style.text, palette().color(QPalette::ButtonText)).rgba())
                        .arg(m_style.picture.cacheKey());
    for (int section = 0; section < sectionsShown(); ++section) {
        if (isSectionHidden(section))
            continue;
        state += QStringLiteral(";%1,%2,")
                     .arg(sectionViewportPosition(section))
                     .arg(sectionSize(section));
        state += QString::number(captionAlignment(section)) + QLatin1Char(',');
        state += model()->headerData(section, orientation()).toString();
    }
    return state;
}

int DataGrid::Header::captionAlignment(int section) const
{
    const QVariant alignment = model()->headerData(section, orientation(), Qt::TextAlignmentRole);
    return alignment.isValid() ? alignment.toInt() : int(Qt::AlignCenter);
}

void DataGrid::Header::paintHeader(QPainter &painter) const
{
    const QRect area = viewport()->rect();
    painter.fillRect(area, colorOr(m_style.background, palette().color(QPalette::Button)));
    if (!m_style.picture.isNull())
        painter.drawTiledPixmap(area, m_style.picture);
    painter.setFont(m_style.hasFont ? m_style.font : font());
    painter.setPen(colorOr(m_style.text, palette().color(QPalette::ButtonText)));
    for (int section = 0; section < sectionsShown(); ++section) {
        if (isSectionHidden(section))
            continue;
        const QRect cell(sectionViewportPosition(section), 0, sectionSize(section), height());
        const QString caption = model()->headerData(section, orientation()).toString();
        painter.drawText(cell, captionAlignment(section) | Qt::TextSingleLine, caption);
    }
}

void DataGrid::Header::paintEvent(QPaintEvent *)
{
    const QString state = paintState();
    if (m_painted.isNull() || state != m_paintedState) {
        const qreal ratio = viewport()->devicePixelRatioF();
        QPixmap picture(viewport()->size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paintHeader(painter);
        painter.end();
        m_painted = picture;
        m_paintedState = state;
    }
    QPainter(viewport()).drawPixmap(0, 0, m_painted);
}

// Paints whole cells: row colours by parity, selection by focus, one line of text per cell.
// Shaping a text (Thai above all) costs many times what drawing its glyphs does, and a grid
// shows the same few texts again and again: each text is elided and shaped once per font and
// width, and kept.
class DataGrid::RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setStyles(const GridStyle &even,
                   const GridStyle &odd,
                   const GridStyle &selection,
                   const GridStyle &inactive);
    int lineHeight(const QFont &viewFont) const;
    // Rows shorter than their text need a smaller font: each font is made to fit this height.
    // 0 leaves the fonts as they are.
    void setTextHeight(int pixels);

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    struct TextKey
    {
        QString text;
        QFont font;
        int width;
        bool operator==(const TextKey &other) const
        {
            return width == other.width && text == other.text && font == other.font;
        }
        friend size_t qHash(const TextKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.font, key.width);
        }
    };
    // Enough for every text of a school's transcripts; a grid that shows more starts over.
    static constexpr qsizetype MaxShapedTexts = 4096;

    const GridStyle &styleFor(const QStyleOptionViewItem &option, int row) const;
    const QStaticText &shaped(const QString &text, const QFont &font, int width) const;
    QFont fitted(const QFont &font) const;

    GridStyle m_even;
    GridStyle m_odd;
    GridStyle m_selection;
    GridStyle m_inactive;
    mutable QHash<TextKey, QStaticText> m_shaped;
    int m_textHeight = 0;
    mutable QHash<QFont, QFont> m_fitted;
};

void DataGrid::RowDelegate::setStyles(const GridStyle &even,
                                      const GridStyle &odd,
                                      const GridStyle &selection,
                                      const GridStyle &inactive)
{
    m_even = even;
    m_odd = odd;
    m_selection = selection;
    m_inactive = inactive;
}

int DataGrid::RowDelegate::lineHeight(const QFont &viewFont) const
{
    int height = QFontMetrics(viewFont).height();
    for (const GridStyle *style : {&m_even, &m_odd, &m_selection, &m_inactive}) {
        if (style->hasFont)
            height = qMax(height, QFontMetrics(style->font).height());
    }
    return height;
}

void DataGrid::RowDelegate::setTextHeight(int pixels)
{
    if (pixels == m_textHeight)
        return;
    m_textHeight = pixels;
    m_fitted.clear();
}

QFont DataGrid::RowDelegate::fitted(const QFont &font) const
{
    if (m_textHeight <= 0)
        return font;
    if (const auto found = m_fitted.constFind(font); found != m_fitted.constEnd())
        return found.value();
    QFont smaller = font;
    int pixels = QFontInfo(font).pixelSize();
    while (pixels > 1 && QFontMetrics(smaller).height() > m_textHeight)
        smaller.setPixelSize(--pixels);
    m_fitted.insert(font, smaller);
    return smaller;
}

const GridStyle &DataGrid::RowDelegate::styleFor(const QStyleOptionViewItem &option, int row) const
{
    if (option.state & QStyle::State_Selected)
        return option.widget && option.widget->hasFocus() ? m_selection : m_inactive;
    return row % 2 == 0 ? m_even : m_odd;
}

const QStaticText &
DataGrid::RowDelegate::shaped(const QString &text, const QFont &font, int width) const
{
    TextKey key{text, font, width};
    if (const auto found = m_shaped.constFind(key); found != m_shaped.constEnd())
        return found.value();
    if (m_shaped.size() >= MaxShapedTexts)
        m_shaped.clear();
    QStaticText result(TextElider::elided(text, QFontMetrics(font), width));
    result.setTextFormat(Qt::PlainText);
    result.prepare(QTransform(), font);
    return m_shaped.insert(std::move(key), std::move(result)).value();
}

void DataGrid::RowDelegate::paint(QPainter *painter,
                                  const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const GridStyle &style = styleFor(option, index.row());
    painter->save();
    painter->fillRect(option.rect, colorOr(style.background, option.palette.color(QPalette::Base)));
    const QFont font = fitted(style.hasFont ? style.font : option.font);
    const QRect textRect = option.rect.adjusted(CellMargin, 0, -CellMargin, 0);
    const QStaticText &text = shaped(index.data().toString(), font, textRect.width());
    const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    // Where drawText(rect, alignment) puts one line.
    const QSizeF size = text.size();
    QPointF at = textRect.topLeft();
    if (alignment & Qt::AlignHCenter)
        at.rx() += (textRect.width() - size.width()) / 2;
    else if (alignment & Qt::AlignRight)
        at.rx() += textRect.width() - size.width();
    // drawText centres the line's height, which QStaticText rounds up.
    const qreal height = QFontMetricsF(font, painter->device()).height();
    if (alignment & Qt::AlignVCenter)
        at.ry() += (textRect.height() - height) / 2;
    else if (alignment & Qt::AlignBottom)
        at.ry() += textRect.height() - height;
    painter->setFont(font);
    painter->setPen(colorOr(style.text, option.palette.color(QPalette::Text)));
    painter->setClipRect(option.rect);
    painter->drawStaticText(at, text);
    painter->restore();
}

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent)
    , m_header(new Header(this))
    , m_delegate(new RowDelegate(this))
{
    setHorizontalHeader(m_header);
    setItemDelegate(m_delegate);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Nobody at a kiosk can scroll: every row must show (see applyRowHeight).
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyRowHeight();
}

DataGrid::~DataGrid() = default;

void DataGrid::setModel(QAbstractItemModel *model)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    QTableView::setModel(model);
    if (model) {
        using Model = QAbstractItemModel;
        m_modelConnections = {
            connect(model, &Model::modelReset, this, &DataGrid::applyColumnWidths),
            connect(model, &Model::modelReset, this, &DataGrid::applyRowHeight),
            connect(model, &Model::layoutChanged, this, &DataGrid::applyRowHeight),
            connect(model, &Model::rowsInserted, this, &DataGrid::applyRowHeight),
            connect(model, &Model::rowsRemoved, this, &DataGrid::applyRowHeight),
            connect(model, &Model::headerDataChanged, this, &DataGrid::applyColumnWidths),
        };
    }
    applyColumnWidths();
    applyRowHeight();
}

void DataGrid::setStyles(const GridStyle &header,
                         const GridStyle &contentEven,
                         const GridStyle &contentOdd,
                         const GridStyle &selection,
                         const GridStyle &inactive,
                         const GridStyle &background)
{
    m_header->setHeaderStyle(header);
    m_delegate->setStyles(contentEven, contentOdd, selection, inactive);
    m_background = background;
    QPalette colors = palette();
    if (background.background.isValid())
        colors.setColor(QPalette::Base, background.background);
    if (background.text.isValid())
        colors.setColor(QPalette::Text, background.text);
    setPalette(colors);
    applyRowHeight();
    viewport()->update();
}

QString DataGrid::emptyText()
{
    return tr("<No data to display>");
}

// A column's design width is the width of its header's size hint; without any, the columns
// share the width alike.
void DataGrid::applyColumnWidths()
{
    // The header may still count the sections of a model that has just gone.
    const int count = model() ? qMin(m_header->count(), model()->columnCount()) : 0;
    QList<int> designWidths;
    for (int section = 0; section < count; ++section)
        designWidths.append(
            model()->headerData(section, Qt::Horizontal, Qt::SizeHintRole).toSize().width());
    const QList<int> widths = proportionalWidths(designWidths, viewport()->width());
    for (int section = 0; section < count; ++section)
        m_header->resizeSection(section, widths.at(section));
}

// Rows keep their natural height while they all fit; more rows share the viewport's height, and
// their font shrinks to fit.
void DataGrid::applyRowHeight()
{
    const int lineHeight = m_delegate->lineHeight(font());
    const int natural = lineHeight + RowPadding;
    const int rows = model() ? model()->rowCount() : 0;
    const int available = viewport()->height();
    int height = natural;
    if (rows > 0 && available > 0 && qint64(rows) * natural > available)
        height = qMax(1, available / rows);
    // A font's line height already leaves room above and below its letters: a shrunk row gives
    // its text all of its height, so the font shrinks no more than it must.
    m_delegate->setTextHeight(height < natural ? height : 0);
    QHeaderView *rowsHeader = verticalHeader();
    rowsHeader->setMinimumSectionSize(1);
    rowsHeader->setDefaultSectionSize(height);
    rowsHeader->setMinimumSectionSize(height);
    for (int row = 0; row < rows; ++row) {
        if (rowsHeader->sectionSize(row) != height)
            rowsHeader->resizeSection(row, height);
    }
    viewport()->update();
}

int DataGrid::naturalRowHeight() const
{
    return m_delegate->lineHeight(font()) + RowPadding;
}

void DataGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (!model() || model()->rowCount() == 0)
        paintEmptyText();
}

void DataGrid::paintEmptyText()
{
    QPainter painter(viewport());
    painter.setFont(m_background.hasFont ? m_background.font : font());
    painter.setPen(colorOr(m_background.text, palette().color(QPalette::Text)));
    const QRect area = viewport()->rect().adjusted(0, EmptyTextTop, 0, 0);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, emptyText());
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    applyColumnWidths();
    applyRowHeight();
}

void DataGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyRowHeight();
}

// The selected row changes colour with the focus.
void DataGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void DataGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    applyColumnWidths();
}
