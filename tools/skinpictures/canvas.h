#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <vector>

namespace SkinPictures {

struct Picture
{
    QString name;
    QImage image;
};

using PictureList = std::vector<Picture>;

// Colours shared by several pictures.
namespace Palette {
constexpr QRgb Ground = 0xff0b0c10;  // window and dialog ground
constexpr QRgb Key = 0xff808000;     // transparent key of picture buttons
constexpr QRgb Fuchsia = 0xffff00ff; // transparent key of small icons
constexpr QRgb Highlight = 0xff4d4e51;
constexpr QRgb StripTop = 0xff2e3036;
constexpr QRgb StripBottom = 0xff1b1c20;
constexpr QRgb Row = 0xff131418; // value row of the main screen
constexpr QRgb IconGrey = 0xffc8cad0;
constexpr QRgb Amber = 0xffffcd4a;
constexpr QRgb PaleBlue = 0xff9cc3e6;
constexpr QRgb White = 0xffffffff;
} // namespace Palette

// Linear blend from `from` (t = 0) to `to` (t = 1), t is clamped.
QRgb mix(QRgb from, QRgb to, double t);
// Colour at `index` of a gradient running from `first` at firstIndex to `last` at lastIndex.
QRgb gradientAt(QRgb first, QRgb last, int index, int firstIndex, int lastIndex);
double smoothStep(double t);

QImage opaqueImage(int width, int height, QRgb fill);
QImage alphaImage(int width, int height);
void blendPixel(QImage &image, int x, int y, QRgb colour, double opacity);

// Rows cut away at a rounded corner of the given radius: element i is the number of pixels
// left out at the end of the i-th row counted from the edge.
std::vector<int> circleCuts(int radius);

// A rectangle with stepped (not antialiased) rounded corners. The cut lists hold, per row
// counted from the top or from the bottom edge, how many pixels are left out at both ends.
class SteppedShape
{
public:
    SteppedShape(QSize size, const std::vector<int> &topCuts, const std::vector<int> &bottomCuts);

    QSize size() const { return m_size; }
    // 0 outside, 1 for the outermost ring of pixels, 2 for the next ring and so on.
    int depth(int x, int y) const { return m_depth[std::size_t(y * m_size.width() + x)]; }

private:
    QSize m_size;
    std::vector<int> m_depth;
};

// Colours of the two outer rings of a raised face lit from the top.
struct Bevel
{
    QRgb outline;
    QRgb top;
    QRgb left;
    QRgb right;
    QRgb bottom;
};

// The side colour of `bevel` at (x, y) of a face of `size`, turning smoothly around corners
// of the given radius.
QRgb bevelColour(const Bevel &bevel, QSize size, int radius, int x, int y);

// Coverage mask for small antialiased icons built from bars and strokes.
class Coverage
{
public:
    Coverage(int width, int height);

    void addRect(const QRect &rect);
    // A stroke with round ends between two points given in pixel-edge coordinates
    // (the centre of pixel (0, 0) is (0.5, 0.5)).
    void addStroke(QPointF from, QPointF to, double width);
    // Paints the mask at `at` in `colour`, first in `shadow` one pixel lower.
    void paint(QImage &image, QPoint at, QRgb colour, QRgb shadow, double shadowOpacity) const;

private:
    double &at(int x, int y) { return m_values[std::size_t(y * m_width + x)]; }
    double value(int x, int y) const;

    int m_width;
    int m_height;
    std::vector<double> m_values;
};

} // namespace SkinPictures
