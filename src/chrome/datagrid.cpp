#include "chrome/datagrid.h"

#include "chrome/textelider.h"

#include <QAbstractTableModel>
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

// The source's fields, picked by name, in the grid's column order.
class DataGrid::FieldModel : public QAbstractTableModel
{
public:
    explicit FieldModel(QObject *parent)
        : QAbstractTableModel(parent)
    {}

    const QList<Column> &columns() const { return m_columns; }
    void setColumns(const QList<Column> &columns);
    QAbstractItemModel *source() const { return m_source; }
    void setSource(QAbstractItemModel *source);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void connectSource();
    void disconnectSource();
    void connectRowSignals();
    void connectResetSignals();
    void remap();
    void remapAllCells();
    void forwardDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void sourceDestroyed();
    int sourceColumn(const QString &field) const;

    QAbstractItemModel *m_source = nullptr;
    QList<Column> m_columns;
    QList<int> m_sourceColumns; // -1: the source has no such field
    QList<QMetaObject::Connection> m_connections;
};

void DataGrid::FieldModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    remap();
    endResetModel();
}

void DataGrid::FieldModel::setSource(QAbstractItemModel *source)
{
    if (m_source == source)
        return;
    beginResetModel();
    disconnectSource();
    m_source = source;
    connectSource();
    remap();
    endResetModel();
}

void DataGrid::FieldModel::disconnectSource()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void DataGrid::FieldModel::connectSource()
{
    if (!m_source)
        return;
    connectRowSignals();
    connectResetSignals();
    m_connections << connect(m_source, &QAbstractItemModel::dataChanged, this,
                             &FieldModel::forwardDataChanged);
    m_connections << connect(m_source, &QAbstractItemModel::headerDataChanged, this,
                             [this](Qt::Orientation orientation) {
                                 if (orientation == Qt::Horizontal)
                                     remapAllCells();
                             });
    m_connections << connect(m_source, &QObject::destroyed, this, &FieldModel::sourceDestroyed);
}

void DataGrid::FieldModel::connectRowSignals()
{
    using Source = QAbstractItemModel;
    m_connections << connect(m_source, &Source::rowsAboutToBeInserted, this,
                             [this](const QModelIndex &parent, int first, int last) {
                                 if (!parent.isValid())
                                     beginInsertRows({}, first, last);
                             });
    m_connections << connect(m_source, &Source::rowsInserted, this,
                             [this](const QModelIndex &parent) {
                                 if (!parent.isValid())
                                     endInsertRows();
                             });
    m_connections << connect(m_source, &Source::rowsAboutToBeRemoved, this,
                             [this](const QModelIndex &parent, int first, int last) {
                                 if (!parent.isValid())
                                     beginRemoveRows({}, first, last);
                             });
    m_connections << connect(m_source, &Source::rowsRemoved, this,
                             [this](const QModelIndex &parent) {
                                 if (!parent.isValid())
                                     endRemoveRows();
                             });
}

// Everything that may move rows or columns around is passed on as a reset.
void DataGrid::FieldModel::connectResetSignals()
{
    using Source = QAbstractItemModel;
    const auto begin = [this] { beginResetModel(); };
    const auto end = [this] {
        remap();
        endResetModel();
    };
    m_connections << connect(m_source, &Source::modelAboutToBeReset, this, begin);
    m_connections << connect(m_source, &Source::modelReset, this, end);
    m_connections << connect(m_source, &Source::layoutAboutToBeChanged, this, begin);
    m_connections << connect(m_source, &Source::layoutChanged, this, end);
    m_connections << connect(m_source, &Source::rowsAboutToBeMoved, this, begin);
    m_connections << connect(m_source, &Source::rowsMoved, this, end);
    m_connections << connect(m_source, &Source::columnsAboutToBeInserted, this, begin);
    m_connections << connect(m_source, &Source::columnsInserted, this, end);
    m_connections << connect(m_source, &Source::columnsAboutToBeRemoved, this, begin);
    m_connections << connect(m_source, &Source::columnsRemoved, this, end);
    m_connections << connect(m_source, &Source::columnsAboutToBeMoved, this, begin);
    m_connections << connect(m_source, &Source::columnsMoved, this, end);
}

void DataGrid::FieldModel::sourceDestroyed()
{
    m_connections.clear();
    beginResetModel();
    m_source = nullptr;
    remap();
    endResetModel();
}

int DataGrid::FieldModel::sourceColumn(const QString &field) const
{
    const int count = m_source->columnCount();
    for (int section = 0; section < count; ++section) {
        const QString name = m_source->headerData(section, Qt::Horizontal).toString();
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return section;
    }
    return -1;
}

void DataGrid::FieldModel::remap()
{
    m_sourceColumns.clear();
    for (const Column &column : std::as_const(m_columns))
        m_sourceColumns.append(m_source ? sourceColumn(column.field) : -1);
}

void DataGrid::FieldModel::remapAllCells()
{
    remap();
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void DataGrid::FieldModel::forwardDataChanged(const QModelIndex &topLeft,
                                              const QModelIndex &bottomRight)
{
    if (topLeft.parent().isValid() || columnCount() == 0)
        return;
    emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), columnCount() - 1));
}

int DataGrid::FieldModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int DataGrid::FieldModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataGrid::FieldModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(m_columns.at(index.column()).cellAlignment | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const int column = m_sourceColumns.at(index.column());
    if (!m_source || column < 0)
        return {};
    return m_source->data(m_source->index(index.row(), column), role);
}

QVariant DataGrid::FieldModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).caption;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags DataGrid::FieldModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Background, tiled picture and centred captions; no sections to click, drag or resize.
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
    for (int section = 0; section < count(); ++section) {
        if (isSectionHidden(section))
            continue;
        state += QStringLiteral(";%1,%2,")
                     .arg(sectionViewportPosition(section))
                     .arg(sectionSize(section));
        state += model()->headerData(section, orientation()).toString();
    }
    return state;
}

void DataGrid::Header::paintHeader(QPainter &painter) const
{
    const QRect area = viewport()->rect();
    painter.fillRect(area, colorOr(m_style.background, palette().color(QPalette::Button)));
    if (!m_style.picture.isNull())
        painter.drawTiledPixmap(area, m_style.picture);
    painter.setFont(m_style.hasFont ? m_style.font : font());
    painter.setPen(colorOr(m_style.text, palette().color(QPalette::ButtonText)));
    for (int section = 0; section < count(); ++section) {
        if (isSectionHidden(section))
            continue;
        const QRect cell(sectionViewportPosition(section), 0, sectionSize(section), height());
        const QString caption = model()->headerData(section, orientation()).toString();
        painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, caption);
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
    , m_model(new FieldModel(this))
    , m_header(new Header(this))
    , m_delegate(new RowDelegate(this))
{
    setHorizontalHeader(m_header);
    setModel(m_model);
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
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::applyColumnWidths);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::applyRowHeight);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::applyRowHeight);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::applyRowHeight);
    applyRowHeight();
}

DataGrid::~DataGrid() = default;

void DataGrid::setColumns(const QList<Column> &columns)
{
    m_model->setColumns(columns);
    applyColumnWidths();
}

QList<DataGrid::Column> DataGrid::columns() const
{
    return m_model->columns();
}

void DataGrid::setSourceModel(QAbstractItemModel *source)
{
    m_model->setSource(source);
}

QAbstractItemModel *DataGrid::sourceModel() const
{
    return m_model->source();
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

void DataGrid::applyColumnWidths()
{
    QList<int> designWidths;
    for (const Column &column : m_model->columns())
        designWidths.append(column.designWidth);
    const QList<int> widths = proportionalWidths(designWidths, viewport()->width());
    const int count = qMin(int(widths.size()), m_header->count());
    for (int section = 0; section < count; ++section)
        m_header->resizeSection(section, widths.at(section));
}

// Rows keep their natural height while they all fit; more rows share the viewport's height, and
// their font shrinks to fit.
void DataGrid::applyRowHeight()
{
    const int lineHeight = m_delegate->lineHeight(font());
    const int natural = lineHeight + RowPadding;
    const int rows = m_model->rowCount();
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
    if (m_model->rowCount() == 0)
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
