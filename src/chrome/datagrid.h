#pragma once

#include "chrome/gridstyle.h"

#include <QList>
#include <QString>
#include <QTableView>

// A read-only grid of whole rows that shows its model's columns with the model's captions and
// alignments. The columns always fill the width in proportion to their design widths (the widths
// of the model's Qt::SizeHintRole header hints); the user can neither resize nor move them.
// Every row shows without scrolling: when the rows do not fit at their natural height, they
// share the height, with a font shrunk to match.
class DataGrid : public QTableView
{
    Q_OBJECT

public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // The grid does not own the model; a destroyed model leaves the grid empty.
    void setModel(QAbstractItemModel *model) override;

    void setStyles(const GridStyle &header,
                   const GridStyle &contentEven,
                   const GridStyle &contentOdd,
                   const GridStyle &selection,
                   const GridStyle &inactive,
                   const GridStyle &background);

    static QString emptyText();
    // The height of a row while all rows fit: the line of text and its padding.
    int naturalRowHeight() const;
    // Rows shrink no lower than this while the viewport has room for it; Thai text with its
    // marks above and below is still read at this height.
    static constexpr int MinLegibleRowHeight = 12;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void updateGeometries() override;

private:
    class Header;
    class RowDelegate;

    void applyColumnWidths();
    void applyRowHeight();
    void paintEmptyText();

    Header *m_header;
    RowDelegate *m_delegate;
    GridStyle m_background;
    QList<QMetaObject::Connection> m_modelConnections;
};
