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

// The skin's grid colours.
namespace SkinColours {

inline const QColor GridHeaderBackground{0x0B, 0x0C, 0x10};
inline const QColor GridHeaderText{0xFF, 0xCD, 0x4A};
inline const QColor GridSelectionBackground{0xFF, 0xD5, 0x8D};
inline const QColor GridSelectionText{Qt::black};
inline const QColor GridEvenBackground{0x26, 0x28, 0x2D};
inline const QColor GridEvenText{Qt::white};
inline const QColor GridOddBackground{0x12, 0x13, 0x17};
inline const QColor GridOddText{0xFF, 0xFF, 0xC4};

} // namespace SkinColours
