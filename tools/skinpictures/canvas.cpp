/*
 * Pixel-level helpers for the skin pictures: channel blends, row gradients, a smooth step, blank
 * images and single-pixel blending. SteppedShape computes once, in its constructor, how many
 * 4-neighbour steps each pixel of a stepped-corner rectangle lies from the outside. Faces pick
 * outline, bevel or fill from that depth, and bevelColour shades the bevel by nearest edge.
 * Coverage collects anti-aliased coverage from rectangles and strokes, each pixel keeping the
 * largest value, and then paints it as a shadow pass followed by a colour pass.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

namespace SkinPictures {

QRgb mix(QRgb from, QRgb to, double t)
{
    // t is clamped to 0..1, and every channel, alpha included, is rounded. For example, mixing
    // black and white at 0.5 gives 127.5, which rounds to 128.
    t = std::clamp(t, 0.0, 1.0);
    const auto channel = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return qRgba(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)),
                 channel(qBlue(from), qBlue(to)), channel(qAlpha(from), qAlpha(to)));
}

QRgb gradientAt(QRgb first, QRgb last, int index, int firstIndex, int lastIndex)
{
    // When the range is empty or reversed, an index at or before firstIndex gets first and any
    // other index gets last.
    if (lastIndex <= firstIndex)
        return index <= firstIndex ? first : last;
    return mix(first, last, double(index - firstIndex) / double(lastIndex - firstIndex));
}

double smoothStep(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // 3t² − 2t³, which is flat at both ends. 0.5 maps to 0.5 and 0.25 to 0.15625.
    return t * t * (3.0 - 2.0 * t);
}

QImage opaqueImage(int width, int height, QRgb fill)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

QImage alphaImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void blendPixel(QImage &image, int x, int y, QRgb colour, double opacity)
{
    // Ignores pixels off the image and zero or negative opacity. The colour's own alpha is
    // replaced by 255, so opacity alone sets the blend.
    if (!image.rect().contains(x, y) || opacity <= 0.0)
        return;
    const QRgb under = image.pixel(x, y);
    image.setPixel(x, y,
                   mix(under, qRgba(qRed(colour), qGreen(colour), qBlue(colour), 255), opacity));
}

// For each row from the top, the cut counts how many pixels from the side have their centres
// outside a circle of this radius. It stops at the first row with no cut. Example: radius 2 gives
// {1}, because row 0 needs one pixel cut and row 1 none.
std::vector<int> circleCuts(int radius)
{
    std::vector<int> cuts;
    const double r2 = double(radius) * radius;
    for (int row = 0; row < radius; ++row) {
        const double dy = radius - row - 0.5;
        int cut = 0;
        while (cut < radius) {
            const double dx = radius - cut - 0.5;
            if (dx * dx + dy * dy <= r2)
                break;
            ++cut;
        }
        if (cut == 0)
            break;
        cuts.push_back(cut);
    }
    return cuts;
}

SteppedShape::SteppedShape(QSize size,
                           const std::vector<int> &topCuts,
                           const std::vector<int> &bottomCuts)
    : m_size(size)
    , m_depth(std::size_t(size.width() * size.height()), 0)
{
    const int w = size.width();
    const int h = size.height();
    // Top cuts are counted from row 0 and bottom cuts from the last row. Where the two overlap,
    // the top list wins.
    const auto cutOf = [&](int y) {
        if (y < int(topCuts.size()))
            return topCuts[std::size_t(y)];
        if (h - 1 - y < int(bottomCuts.size()))
            return bottomCuts[std::size_t(h - 1 - y)];
        return 0;
    };
    const auto inside = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return false;
        const int cut = cutOf(y);
        return x >= cut && x < w - cut;
    };

    // Breadth-first walk inwards from the pixels touching the outside.
    std::deque<QPoint> queue;
    // A pixel whose 4-neighbour is outside the shape or off the image gets depth 1 and seeds the
    // queue.
    const QPoint steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!inside(x, y))
                continue;
            for (const QPoint &step : steps) {
                if (!inside(x + step.x(), y + step.y())) {
                    m_depth[std::size_t(y * w + x)] = 1;
                    queue.emplace_back(x, y);
                    break;
                }
            }
        }
    }
    // Breadth-first order gives each inside pixel 1 plus its 4-step distance to the nearest edge
    // pixel. For example, a 5x5 shape with no cuts gets a border of 1, a ring of 2 and a centre of
    // 3.
    while (!queue.empty()) {
        const QPoint p = queue.front();
        queue.pop_front();
        const int next = m_depth[std::size_t(p.y() * w + p.x())] + 1;
        for (const QPoint &step : steps) {
            const QPoint q = p + step;
            if (!inside(q.x(), q.y()))
                continue;
            int &d = m_depth[std::size_t(q.y() * w + q.x())];
            if (d == 0) {
                d = next;
                queue.push_back(q);
            }
        }
    }
}

QRgb bevelColour(const Bevel &bevel, QSize size, int radius, int x, int y)
{
    const int toLeft = x;
    const int toRight = size.width() - 1 - x;
    const int toTop = y;
    const int toBottom = size.height() - 1 - y;
    const bool nearLeft = toLeft <= toRight;
    const bool nearTop = toTop <= toBottom;
    // across and down are the distances to the nearer side and to the nearer top or bottom. Ties
    // go to the left and to the top.
    const int across = nearLeft ? toLeft : toRight;
    const int down = nearTop ? toTop : toBottom;
    const QRgb sideColour = nearLeft ? bevel.left : bevel.right;
    const QRgb endColour = nearTop ? bevel.top : bevel.bottom;
    // Inside a radius-sized corner square, the angle from the corner's centre blends the two
    // colours: near the side gives the side colour, near the end gives the end colour, and the
    // diagonal gives an even mix.
    if (across < radius && down < radius) {
        const double ax = radius - (across + 0.5);
        const double ay = radius - (down + 0.5);
        const double t = std::atan2(ay, ax) / (std::numbers::pi / 2.0);
        return mix(sideColour, endColour, t);
    }
    // Outside the corners the nearer edge wins, and an equal distance takes the end colour.
    return across < down ? sideColour : endColour;
}

Coverage::Coverage(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_values(std::size_t(width * height), 0.0)
{}

void Coverage::addRect(const QRect &rect)
{
    // Clipped to the mask. QRect's right and bottom are inclusive, hence the <= in the loops.
    const QRect r = rect.intersected(QRect(0, 0, m_width, m_height));
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            at(x, y) = 1.0;
    }
}

void Coverage::addStroke(QPointF from, QPointF to, double width)
{
    const QPointF d = to - from;
    const double length2 = QPointF::dotProduct(d, d);
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const QPointF p(x + 0.5, y + 0.5);
            // Projects the pixel centre onto the segment, clamped to its ends, to find the nearest
            // point. A zero-length segment uses from.
            double t = length2 > 0.0 ? QPointF::dotProduct(p - from, d) / length2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            const QPointF nearest = from + d * t;
            const double distance = std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
            // Gives a 1 px anti-aliased edge. With width 2, distances up to 0.5 are fully covered,
            // 1.0 gives 0.5, and 1.5 or more gives 0.
            const double cover = std::clamp(width / 2.0 + 0.5 - distance, 0.0, 1.0);
            at(x, y) = std::max(at(x, y), cover);
        }
    }
}

double Coverage::value(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0.0;
    return m_values[std::size_t(y * m_width + x)];
}

void Coverage::paint(QImage &image, QPoint at, QRgb colour, QRgb shadow, double shadowOpacity) const
{
    // Runs one row past the mask, because the shadow is the mask shifted down one pixel.
    for (int y = 0; y <= m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            // The shadow only shows where the icon itself does not cover the pixel.
            const double below = value(x, y - 1) * (1.0 - value(x, y));
            // Shadow opacity is the coverage of the pixel above times how much the pixel itself is
            // left uncovered.
            blendPixel(image, at.x() + x, at.y() + y, shadow, below * shadowOpacity);
        }
    }
    // The colour is painted after the shadow, so the icon lies over its own shadow.
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x)
            blendPixel(image, at.x() + x, at.y() + y, colour, value(x, y));
    }
}

} // namespace SkinPictures
