#pragma once

#include <QImage>
#include <QRect>

namespace ImageCompare {

// How many pixels of the area differ between two pictures of the same size.
inline int differingPixels(const QImage &a, const QImage &b, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

} // namespace ImageCompare
