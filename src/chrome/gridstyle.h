#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>

// How one part of a DataGrid looks: header, content rows, selection or the empty area.
struct GridStyle
{
    QColor background;
    QColor text;
    QFont font;
    bool hasFont = false;
    QPixmap picture; // tiled over the background; the header uses it
};

// A Windows colour value, 0x00BBGGRR. System and special colours (a non-zero high byte) have no
// fixed value: they give an invalid QColor.
inline QColor fromTColor(int vclColor)
{
    const auto value = static_cast<quint32>(vclColor);
    if (value >> 24 != 0)
        return QColor();
    return QColor(int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF));
}
