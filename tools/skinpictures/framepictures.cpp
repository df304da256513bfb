/*
 * Paints each window, dialog and box frame once as a whole image and then cuts it with
 * QImage::copy into corner, middle and side pieces, so every join matches by construction.
 * paintFrame fills the stepped shape ring by ring from a FrameLayout and a FramePalette and then
 * draws the content well. The add functions copy pieces from that image, draw grips, grooves or a
 * socket onto some of the copies, and append them by name to the shared PictureList. mainTitleFace
 * gives the main title's face colour per row.
 */
#include "pictures.h"

namespace SkinPictures {
namespace {

// Geometry of a frame drawn in one piece and cut into end, middle and side pictures, so that
// every join lines up by construction.
struct FrameLayout
{
    // Outer size of the whole frame; the side pieces are cut from its middle rows.
    QSize size;
    int titleHeight;
    int bottomHeight;
    int sideWidth;
    // Corner radius, used for both the top and the bottom corners because paintFrame passes the
    // same cut list twice.
    int radius;
    int topBlend;    // rows below the title over which the left highlight settles
    int bottomBlend; // rows above the bottom bar over which the side face turns into the bar face
};

struct FramePalette
{
    QRgb outline;
    QRgb bevelTop;
    QRgb bevelLeftTitle;
    QRgb bevelLeft;
    QRgb bevelRight;
    QRgb bevelBottom;
    QRgb titleTop;
    QRgb titleBottom;
    QRgb side;
    QRgb barTop;
    QRgb barBottom;
    QRgb well; // dark line around the content
    QRgb lip;  // lit edge right below the content
};

// The unlabelled values follow the field order: bevelRight, bevelBottom, titleTop, titleBottom,
// side, barTop, barBottom, well, lip. titleBottom and side are the same here, so below the title
// only the left highlight visibly settles.
const FramePalette windowPalette{
    0xff101115, // outline
    Palette::Highlight,
    0xff45464a, // left highlight beside the title
    0xff323338, // left highlight further down
    0xff141519,           0xff121317,           Palette::StripTop,
    Palette::StripBottom, Palette::StripBottom, 0xff292b30,
    Palette::StripBottom, 0xff08090c,           0xff3a3b3f,
};

// Used with topBlend and bottomBlend of 0, so the title face meets the side face and the side face
// meets the bar with no blend rows.
const FramePalette boxPalette{
    0xff2a2c31, // outline, also the edge lines down the sides
    0xff56585e, 0xff1f2025, 0xff1f2025, 0xff16171b, 0xff1a1b1f, 0xff1d1e23,
    0xff111216, 0xff111216, 0xff1a1b20, 0xff111216, 0xff060709, 0xff24252a,
};

// Pixels at depth 1 get the outline, depth 2 the bevel, and deeper ones the face of their row. The
// well is drawn last and overwrites the face inside it.
QImage paintFrame(const FrameLayout &layout, const FramePalette &palette)
{
    const int w = layout.size.width();
    const int h = layout.size.height();
    const int barTop = h - layout.bottomHeight;
    const std::vector<int> cuts = circleCuts(layout.radius);
    const SteppedShape shape(layout.size, cuts, cuts);

    // The argument reaches 1 at y = titleHeight + topBlend; for the main window that is 71 + 56 =
    // 127.
    const auto settle = [&](int y) {
        return smoothStep(double(y - layout.titleHeight + 1) / double(layout.topBlend + 1));
    };
    const auto faceAt = [&](int y) {
        // The gradient starts at row 2 because rows 0 and 1 are the outline and bevel rings.
        if (y < layout.titleHeight)
            return gradientAt(palette.titleTop, palette.titleBottom, y, 2, layout.titleHeight - 2);
        // The bar gradient starts at index 2 because the bar's first row holds the well's bottom
        // line and the second holds the lip.
        if (y >= barTop)
            return gradientAt(palette.barTop, palette.barBottom, y - barTop, 2,
                              layout.bottomHeight - 3);
        QRgb face = mix(palette.titleBottom, palette.side, settle(y));
        const int blendStart = barTop - layout.bottomBlend;
        if (y >= blendStart)
            face = mix(face, palette.barTop,
                       double(y - blendStart + 1) / double(layout.bottomBlend + 1));
        return face;
    };
    const auto leftAt = [&](int y) {
        if (y < layout.titleHeight)
            return palette.bevelLeftTitle;
        return mix(palette.bevelLeftTitle, palette.bevelLeft, settle(y));
    };

    // Pixels at depth 0, the cut-away corners, keep this ground colour.
    QImage image = opaqueImage(w, h, Palette::Ground);
    for (int y = 0; y < h; ++y) {
        const QRgb face = faceAt(y);
        const Bevel bevel{palette.outline, palette.bevelTop, leftAt(y), palette.bevelRight,
                          palette.bevelBottom};
        for (int x = 0; x < w; ++x) {
            const int depth = shape.depth(x, y);
            if (depth == 0)
                continue;
            if (depth == 1)
                image.setPixel(x, y, palette.outline);
            else if (depth == 2)
                image.setPixel(x, y, bevelColour(bevel, layout.size, layout.radius, x, y));
            else
                image.setPixel(x, y, face);
        }
    }

    // The content well: a dark line around it and a lit lip below it.
    const QRect well(layout.sideWidth - 1, layout.titleHeight - 1, w - 2 * layout.sideWidth + 2,
                     h - layout.titleHeight - layout.bottomHeight + 2);
    // The well runs from column sideWidth - 1 to w - sideWidth and from row titleHeight - 1 to row
    // barTop. The side pieces therefore include the dark well line, and the bar starts on its
    // bottom line.
    for (int y = well.top(); y <= well.bottom(); ++y) {
        for (int x = well.left(); x <= well.right(); ++x) {
            const bool edge =
                x == well.left() || x == well.right() || y == well.top() || y == well.bottom();
            image.setPixel(x, y, edge ? palette.well : Palette::Ground);
        }
    }
    // The lip stops short of the well's right line at column w - sideWidth.
    for (int x = layout.sideWidth; x < w - layout.sideWidth; ++x)
        image.setPixel(x, barTop + 1, palette.lip);
    return image;
}

void add(PictureList &pictures, const QString &name, const QImage &image)
{
    pictures.push_back({name, image});
}

// A small raised stud lit from the top, its top-left pixel at (x, y).
void stud(QImage &image, int x, int y, double strength)
{
    blendPixel(image, x, y, 0xff66686e, strength);
    blendPixel(image, x + 1, y, 0xff4a4c52, strength);
    blendPixel(image, x, y + 1, 0xff303237, strength);
    blendPixel(image, x + 1, y + 1, 0xff08090b, strength);
}

// A triangular size grip of n x n studs spaced 4 pixels whose last stud sits at `corner`,
// led in by a row of studs fading in from `trailFrom`.
void grip(QImage &image, QPoint corner, int n, int trailFrom)
{
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            // Keeps the lower-right triangle; n = 4 gives 10 studs, with the full row at the
            // bottom and the full column at the right.
            if (row + column >= n - 1)
                stud(image, corner.x() - 4 * (n - 1 - column), corner.y() - 4 * (n - 1 - row), 1.0);
        }
    }
    const int trailEnd = corner.x() - 4 * (n - 1);
    // Steps left from one stud before the triangle and stops before trailFrom. Main window:
    // trailEnd = 101 - 12 = 89, so the trail studs sit at 85, 81, … 13. Strength is 0.25 at
    // trailFrom and approaches 0.85 near trailEnd.
    for (int x = trailEnd - 4; x >= trailFrom; x -= 4) {
        const double strength = 0.25 + 0.6 * double(x - trailFrom) / double(trailEnd - trailFrom);
        stud(image, x, corner.y(), strength);
    }
}

// A vertical groove: a dark line and a light line, fading in and out at its ends.
QImage groove(const QImage &column, int top, int bottom)
{
    // Column 0 keeps the frame face, column 1 gets the dark line and column 2 the light line.
    // Every pixel is overwritten, so the fill of 0 never shows.
    QImage image = opaqueImage(3, column.height(), 0);
    for (int y = 0; y < column.height(); ++y) {
        const QRgb face = column.pixel(0, y);
        double strength = 0.0;
        if (y >= top && y <= bottom)
            strength = smoothStep(double(std::min(y - top, bottom - y) + 1) / 7.0);
        image.setPixel(0, y, face);
        image.setPixel(1, y, mix(face, 0xff0b0c0f, strength));
        image.setPixel(2, y, mix(face, 0xff3f4146, strength));
    }
    return image;
}

void addMainWindow(PictureList &pictures)
{
    const FrameLayout layout{QSize(800, 600), MainTitleHeight, 33, 9, 6, 56, 7};
    const QImage frame = paintFrame(layout, windowPalette);
    const int w = layout.size.width();
    const int h = layout.size.height();
    const int barTop = h - layout.bottomHeight;
    const int sideTop = layout.titleHeight;

    // Top pieces are 71 rows, MainTitleHeight; the middle pieces are 2-pixel slices of the same
    // image.
    add(pictures, "main-top-left", frame.copy(0, 0, 132, 71));
    add(pictures, "main-top-middle", frame.copy(132, 0, 2, 71));
    add(pictures, "main-top-right", frame.copy(w - 14, 0, 14, 71));
    add(pictures, "main-top-separator", groove(frame.copy(w / 2, 0, 1, 71), 8, 62));

    add(pictures, "main-left-top", frame.copy(0, sideTop, 9, 137));
    add(pictures, "main-left-middle", frame.copy(0, sideTop + 137, 9, 2));
    add(pictures, "main-left-bottom", frame.copy(0, barTop - 8, 9, 8));
    add(pictures, "main-right-top", frame.copy(w - 9, sideTop, 9, 74));
    add(pictures, "main-right-middle", frame.copy(w - 9, sideTop + 74, 9, 2));
    // Ends exactly at barTop, where the bottom pieces begin.
    add(pictures, "main-right-bottom", frame.copy(w - 9, barTop - 91, 9, 91));

    add(pictures, "main-bottom-left", frame.copy(0, barTop, 14, 33));
    add(pictures, "main-bottom-middle", frame.copy(14, barTop, 2, 33));
    // Taken just left of the 14-pixel bottom-right piece, so the grip lands next to it.
    QImage ornament = frame.copy(w - 14 - 109, barTop, 109, 33);
    grip(ornament, QPoint(101, 24), 4, 10);
    add(pictures, "main-bottom-ornament", ornament);
    add(pictures, "main-bottom-right", frame.copy(w - 14, barTop, 14, 33));
}

void addDialog(PictureList &pictures)
{
    const FrameLayout layout{QSize(420, 320), 41, 20, 14, 6, 30, 7};
    const QImage frame = paintFrame(layout, windowPalette);
    const int w = layout.size.width();
    const int h = layout.size.height();
    const int barTop = h - layout.bottomHeight;
    const int sideTop = layout.titleHeight;

    add(pictures, "dialog-top-left", frame.copy(0, 0, 180, 41));
    add(pictures, "dialog-top-middle", frame.copy(180, 0, 2, 41));

    // Top right: a recessed socket behind the 23x21 close button at (2, 8).
    QImage topRight = frame.copy(w - 34, 0, 34, 41);
    // One pixel larger on every side than the 23x21 button, and placed at (1, 7), so the button at
    // (2, 8) sits inside the ring.
    const QSize socketSize(25, 23);
    const SteppedShape socket(socketSize, {2, 1}, {2, 1});
    // Dark top and left with light right and bottom, the reverse of a raised face, so the ring
    // reads as recessed.
    const Bevel socketBevel{0, 0xff07080a, 0xff0a0b0e, 0xff34363b, 0xff3c3e43};
    for (int y = 0; y < socketSize.height(); ++y) {
        for (int x = 0; x < socketSize.width(); ++x) {
            const int depth = socket.depth(x, y);
            if (depth == 0)
                continue;
            const QRgb colour =
                depth == 1 ? bevelColour(socketBevel, socketSize, 3, x, y) : 0xff0e0f12;
            topRight.setPixel(1 + x, 7 + y, colour);
        }
    }
    add(pictures, "dialog-top-right", topRight);

    add(pictures, "dialog-left-top", frame.copy(0, sideTop, 14, 34));
    add(pictures, "dialog-left-middle", frame.copy(0, sideTop + 34, 14, 2));
    add(pictures, "dialog-left-bottom", frame.copy(0, barTop - 46, 14, 46));
    add(pictures, "dialog-right-top", frame.copy(w - 14, sideTop, 14, 48));
    add(pictures, "dialog-right-middle", frame.copy(w - 14, sideTop + 48, 14, 2));
    add(pictures, "dialog-right-bottom", frame.copy(w - 14, barTop - 32, 14, 32));

    add(pictures, "dialog-bottom-left", frame.copy(0, barTop, 27, 20));
    add(pictures, "dialog-bottom-middle", frame.copy(27, barTop, 2, 20));
    QImage bottomRight = frame.copy(w - 119, barTop, 119, 20);
    // n = 3 gives trailEnd 92 and trail studs at 88, 84, … 48; the last one, at trailFrom, has
    // strength 0.25.
    grip(bottomRight, QPoint(100, 14), 3, 48);
    add(pictures, "dialog-bottom-right", bottomRight);
}

// Header bar of a framed box with an amber glint along the left part of its top edge.
void addBoxHeader(PictureList &pictures, int height, bool withBottom)
{
    // The frame is 47 rows taller than the header, so side and bottom pieces can be cut below it.
    const FrameLayout layout{QSize(400, height + 47), height, 7, 2, 5, 0, 0};
    const QImage frame = paintFrame(layout, boxPalette);
    const int w = layout.size.width();
    const int h = layout.size.height();
    const QString prefix = QStringLiteral("box-header%1-").arg(height);

    QImage left = frame.copy(0, 0, 140, height);
    for (int x = 4; x < 140; ++x) {
        const double in = smoothStep(double(x - 3) / 5.0);
        // Fades in over x 3 to 8 and out from x 40 to 130. Row 1 gets the glint at 0.75 strength
        // and row 2 at 0.12.
        const double out = 1.0 - smoothStep(double(x - 40) / 90.0);
        const double glint = in * out;
        blendPixel(left, x, 1, 0xffd9a640, 0.75 * glint);
        blendPixel(left, x, 2, 0xffd9a640, 0.12 * glint);
    }
    add(pictures, prefix + "left", left);
    add(pictures, prefix + "middle", frame.copy(140, 0, 2, height));
    add(pictures, prefix + "right", frame.copy(w - 10, 0, 10, height));

    // The box edge and bottom pieces have fixed names, so only one call may pass true.
    if (!withBottom)
        return;
    // Taken ten rows below the header; column 0 is the outline and column 1 the well line, since
    // sideWidth is 2.
    add(pictures, "box-edge-left", frame.copy(0, height + 10, 2, 2));
    add(pictures, "box-edge-right", frame.copy(w - 2, height + 10, 2, 2));
    // The last 7 rows form the bottom bar: the well's bottom line, the lip and the bar gradient.
    add(pictures, "box-bottom-left", frame.copy(0, h - 7, 14, 7));
    add(pictures, "box-bottom-middle", frame.copy(14, h - 7, 2, 7));
    add(pictures, "box-bottom-right", frame.copy(w - 14, h - 7, 14, 7));
}

void addGridHeader(PictureList &pictures)
{
    QImage image = opaqueImage(2, 19, 0);
    for (int y = 0; y < 19; ++y) {
        // Gradient rows 2 to 16; the four rows set below are fixed lines that replace it.
        QRgb colour = gradientAt(0xff27292e, 0xff1a1b1f, y, 2, 16);
        if (y == 0)
            colour = 0xff0e0f12;
        else if (y == 1)
            colour = 0xff45474c;
        else if (y == 17)
            colour = 0xff33353a;
        else if (y == 18)
            colour = 0xff0b0c0f;
        image.setPixel(0, y, colour);
        image.setPixel(1, y, colour);
    }
    add(pictures, "grid-header", image);
}

} // namespace

QRgb mainTitleFace(int y)
{
    // Same as the title branch of faceAt for windowPalette, since the main window layout uses
    // MainTitleHeight as its title height; valid for y 0 to 70.
    return gradientAt(windowPalette.titleTop, windowPalette.titleBottom, y, 2, MainTitleHeight - 2);
}

void addFramePictures(PictureList &pictures)
{
    // Appends in a fixed order; the two addBoxHeader calls differ in height, so their header names
    // differ.
    addMainWindow(pictures);
    addDialog(pictures);
    addBoxHeader(pictures, 29, true);
    addBoxHeader(pictures, 27, false);
    addGridHeader(pictures);
}

} // namespace SkinPictures
