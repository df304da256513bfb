/*
 * Draws the title-bar buttons, the frame behind them, the dialog close button and the Thai OK and
 * Cancel buttons, each in a normal and a "-down" pressed look. buttonFace uses a SteppedShape's
 * per-pixel depth to pick outline, bevel or face colour. Coverage icons are then painted onto the
 * face with a shadow one pixel lower. Caption buttons centre an icon and rendered text together.
 * addButtonPictures names every picture and adds them to the list.
 */
#include "pictures.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <cstdio>

namespace SkinPictures {
namespace {

// The colours for one button state: the Bevel used at depths 1 and 2, and the two ends of the
// vertical face gradient.
struct ButtonLook
{
    Bevel bevel;
    QRgb faceTop;
    QRgb faceBottom;
};

const ButtonLook darkButton{
    {0xff08090b, 0xff5a5c62, 0xff3e4045, 0xff1a1b1f, 0xff141519}, 0xff3a3c42, 0xff26282d};
const ButtonLook darkButtonLit{
    {0xff08090b, 0xff72747a, 0xff4b4d53, 0xff23252a, 0xff1c1d21}, 0xff4a4c53, 0xff33353b};
const ButtonLook blueButton{
    {0xff14305a, 0xffa9cbf0, 0xff5f8dc5, 0xff2e5c95, 0xff1c4070}, 0xff4d83c5, 0xff22508d};
const ButtonLook orangeButton{
    {0xff5a2b06, 0xffffd99e, 0xffe49c48, 0xffb35f10, 0xff8b460a}, 0xfff3a546, 0xffc4640f};

constexpr QRgb IconShadow = 0xff000000;

// A face lit from the top with stepped corners; pixels outside the corners get `outside`.
QImage buttonFace(QSize size,
                  const std::vector<int> &topCuts,
                  const std::vector<int> &bottomCuts,
                  const ButtonLook &look,
                  QRgb outside)
{
    // Corners are cut in steps: each list entry trims that many pixels from both ends of a row,
    // counted from the top or the bottom.
    const SteppedShape shape(size, topCuts, bottomCuts);
    // One more than the longer cut list. For example, {2, 1, 1} gives 4, the corner span over
    // which bevelColour blends side colour into end colour.
    const int radius = int(std::max(topCuts.size(), bottomCuts.size())) + 1;
    QImage image = opaqueImage(size.width(), size.height(), outside);
    for (int y = 0; y < size.height(); ++y) {
        // The gradient runs from row 2 to row height − 3, the rows inside the outline and bevel.
        // mix clamps rows outside that range to the end colours.
        const QRgb face = gradientAt(look.faceTop, look.faceBottom, y, 2, size.height() - 3);
        for (int x = 0; x < size.width(); ++x) {
            const int depth = shape.depth(x, y);
            if (depth == 0)
                continue;
            // Depth 1 is the outermost ring of pixels and depth 2 the ring inside it; depth 0 lies
            // outside the shape and keeps `outside`.
            if (depth == 1)
                image.setPixel(x, y, look.bevel.outline);
            else if (depth == 2)
                image.setPixel(x, y, bevelColour(look.bevel, size, radius, x, y));
            else
                image.setPixel(x, y, face);
        }
    }
    return image;
}

// The 11x11 icons of the title bar buttons, drawn at (6, 5) of a 23x21 face.
enum class TitleIcon { Menu, Maximize, Minimize, Close };

// Each icon is an 11x11 mask. Bars are whole-pixel rectangles, and the close cross is two
// anti-aliased strokes 1.8 px wide.
Coverage titleIcon(TitleIcon icon)
{
    Coverage mask(11, 11);
    switch (icon) {
    case TitleIcon::Menu:
        mask.addRect({0, 0, 11, 2});
        mask.addRect({0, 4, 11, 2});
        mask.addRect({0, 8, 11, 2});
        break;
    case TitleIcon::Maximize:
        mask.addRect({0, 0, 11, 3});
        mask.addRect({0, 0, 1, 10});
        mask.addRect({10, 0, 1, 10});
        mask.addRect({0, 9, 11, 1});
        break;
    case TitleIcon::Minimize:
        mask.addRect({0, 8, 11, 2});
        break;
    case TitleIcon::Close:
        mask.addStroke({1.5, 1.5}, {9.5, 9.5}, 1.8);
        mask.addStroke({9.5, 1.5}, {1.5, 9.5}, 1.8);
        break;
    }
    return mask;
}

QImage titleButton(TitleIcon icon, const ButtonLook &look, QRgb iconColour)
{
    // 23x21 face with one-step corners at top and bottom, outside the corners filled with
    // Palette::Key.
    QImage image = buttonFace(QSize(23, 21), {2, 1}, {2, 1}, look, Palette::Key);
    // At (6, 5) the 11x11 icon is centred: 6 + 11 + 6 = 23 and 5 + 11 + 5 = 21.
    titleIcon(icon).paint(image, QPoint(6, 5), iconColour, IconShadow, 0.7);
    return image;
}

// The recessed frame behind the four title bar buttons. Its corner pixels take the title
// strip's colour at the rows where the frame is expected to sit (top at row 6).
QImage buttonFrame()
{
    // The corners match the title strip only while the frame's top really sits on row 6.
    constexpr int AssumedTop = 6;
    const QSize size(106, 26);
    const SteppedShape shape(size, {1}, {1});
    const Bevel edge{0, 0xff07080a, 0xff0b0c0f, 0xff34363b, 0xff3e4045};
    // Created with fill 0, but the loop below sets every pixel.
    QImage image = opaqueImage(size.width(), size.height(), 0);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int depth = shape.depth(x, y);
            QRgb colour = 0xff15161a;
            // A corner pixel on frame row y gets the title colour of strip row 6 + y, so it blends
            // into the strip behind it.
            if (depth == 0)
                colour = mainTitleFace(AssumedTop + y);
            else if (depth == 1)
                colour = bevelColour(edge, size, 2, x, y);
            else if (depth == 2 && y == 1)
                colour = 0xff0f1013;
            else if (depth == 2 && x == 1)
                colour = 0xff121317;
            // Pixels at depth 2 and deeper, apart from the top row and left column tints, take the
            // flat 0xff15161a.
            image.setPixel(x, y, colour);
        }
    }
    return image;
}

QFont buttonFont()
{
    QString family = QStringLiteral("Loma");
    // Falls back to Garuda, with a note on stderr, when Loma is not installed. Both are set to 13
    // px bold.
    if (!QFontDatabase::families().contains(family)) {
        std::fprintf(stderr, "skin-pictures: font Loma is missing, using Garuda\n");
        family = QStringLiteral("Garuda");
    }
    QFont font(family);
    font.setPixelSize(13);
    font.setWeight(QFont::Bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

// A dialog button: icon and Thai caption centred together on a rounded face.
QImage captionButton(
    int width, const Coverage &icon, const QString &caption, const ButtonLook &look, QRgb shadow)
{
    // 25 px tall face on the Ground colour, with a three-step top corner and a two-step bottom
    // corner.
    const QSize size(width, 25);
    QImage image = buttonFace(size, {2, 1, 1}, {2, 1}, look, Palette::Ground);

    const QFont font = buttonFont();
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(caption);
    constexpr int IconSize = 11;
    constexpr int Gap = 5;
    // Centres icon, gap and text as one block. Example: width 70 with text 40 px wide gives
    // lround((70 − 56) / 2) = 7.
    const int left = int(std::lround((width - (IconSize + Gap + textWidth)) / 2.0));
    // Centre the body of the consonants (without marks above or below) on the face.
    const QRectF body = metrics.tightBoundingRect(QStringLiteral("กลง"));
    const double baseline = std::round(12.5 - (body.top() + body.height() / 2.0));

    // At y 7 the 11-pixel icon is centred vertically: 7 + 11 + 7 = 25.
    icon.paint(image, QPoint(left, 7), Palette::White, shadow, 0.8);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    const QPointF origin(left + IconSize + Gap, baseline);
    QColor shadowColour = QColor::fromRgb(shadow);
    shadowColour.setAlphaF(0.8f);
    painter.setPen(shadowColour);
    // The shadow text is drawn first, 1 px lower at 80 % opacity, so the white caption covers all
    // of it except its lower edge.
    painter.drawText(origin + QPointF(0, 1), caption);
    painter.setPen(QColor::fromRgb(Palette::White));
    painter.drawText(origin, caption);
    painter.end();
    return image;
}

// A check mark made of two 2 px strokes that meet at (4.2, 9.0).
Coverage tick()
{
    Coverage mask(11, 11);
    mask.addStroke({1.0, 5.8}, {4.2, 9.0}, 2.0);
    mask.addStroke({4.2, 9.0}, {10.2, 1.6}, 2.0);
    return mask;
}

Coverage cross(double width)
{
    Coverage mask(11, 11);
    mask.addStroke({1.5, 1.5}, {9.5, 9.5}, width);
    mask.addStroke({9.5, 1.5}, {1.5, 9.5}, width);
    return mask;
}

} // namespace

void addButtonPictures(PictureList &pictures)
{
    // Each entry yields a normal picture drawn in IconGrey and a "-down" picture drawn in Amber on
    // the lit face, eight pictures in all.
    const struct
    {
        const char *name;
        TitleIcon icon;
    } titleButtons[] = {
        {"button-menu", TitleIcon::Menu},
        {"button-max", TitleIcon::Maximize},
        {"button-min", TitleIcon::Minimize},
        {"button-close", TitleIcon::Close},
    };
    for (const auto &button : titleButtons) {
        const QString name = QString::fromLatin1(button.name);
        pictures.push_back({name, titleButton(button.icon, darkButton, Palette::IconGrey)});
        pictures.push_back({name + QStringLiteral("-down"),
                            titleButton(button.icon, darkButtonLit, Palette::Amber)});
    }
    pictures.push_back({QStringLiteral("main-button-frame"), buttonFrame()});

    // The dialog close button draws its own 1.9 px cross in white, not the title bar's Close icon.
    // closeDown is a copy of the face taken before either cross is painted, so each image gets
    // only its own cross.
    QImage close = buttonFace(QSize(23, 21), {2, 1}, {2, 1}, darkButton, Palette::Key);
    QImage closeDown = close;
    cross(1.9).paint(close, QPoint(6, 5), Palette::White, IconShadow, 0.7);
    cross(1.9).paint(closeDown, QPoint(6, 5), Palette::Amber, IconShadow, 0.7);
    pictures.push_back({QStringLiteral("dialog-close"), close});
    pictures.push_back({QStringLiteral("dialog-close-down"), closeDown});

    // Cancel is 71 px wide and OK is 70 px. In both, the pressed look switches from the blue to
    // the orange face, with a matching shadow.
    const QString ok = QStringLiteral("ตกลง");
    const QString cancel = QStringLiteral("ยกเลิก");
    pictures.push_back(
        {QStringLiteral("button-ok"), captionButton(70, tick(), ok, blueButton, 0xff0c2547)});
    pictures.push_back({QStringLiteral("button-ok-down"),
                        captionButton(70, tick(), ok, orangeButton, 0xff6a3304)});
    pictures.push_back({QStringLiteral("button-cancel"),
                        captionButton(71, cross(1.8), cancel, blueButton, 0xff0c2547)});
    pictures.push_back({QStringLiteral("button-cancel-down"),
                        captionButton(71, cross(1.8), cancel, orangeButton, 0xff6a3304)});
}

} // namespace SkinPictures
