/*
 * Paints four skin pictures in code and appends them by name to a PictureList: a 64x64 shield
 * crest with a flame and an open book, a striped curl for the value row, the database dialog's
 * decoration, and a 16x16 file icon. Each picture is built by its own function on a fresh image,
 * using the shared canvas helpers for grounds, blends and palette colours. Only the crest starts
 * transparent; the others are opaque and filled with a palette ground. addArtPictures sets the
 * names and the order in which the pictures join the list.
 */
#include "pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace SkinPictures {
namespace {

// The alpha argument replaces the alpha in rgb. For example, colour(0xff000000, 0.45) gives black
// at 45 % opacity.
QColor colour(QRgb rgb, double alpha = 1.0)
{
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(float(alpha));
    return c;
}

// A heater shield: straight top, straight sides down to 42 %, curving into a point.
QPainterPath shield(const QRectF &r)
{
    // The top edge is two quadratic curves whose middle sits 1.5 % of the height below the
    // corners, so it sags slightly. The sides run straight down to 42 %, and two cubics meet at
    // the bottom centre point.
    const double cx = r.center().x();
    const double w = r.width();
    const double h = r.height();
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.quadTo(cx - w * 0.25, r.top() + h * 0.05, cx, r.top() + h * 0.015);
    path.quadTo(cx + w * 0.25, r.top() + h * 0.05, r.right(), r.top());
    path.lineTo(r.right(), r.top() + h * 0.42);
    path.cubicTo(r.right(), r.top() + h * 0.72, cx + w * 0.24, r.top() + h * 0.9, cx, r.bottom());
    path.cubicTo(cx - w * 0.24, r.top() + h * 0.9, r.left(), r.top() + h * 0.72, r.left(),
                 r.top() + h * 0.42);
    path.closeSubpath();
    return path;
}

QImage logo()
{
    // Starts from a transparent 64x64 image, so everything outside the shield stays see-through.
    QImage image = alphaImage(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // Spans x 6 to 58 and y 3 to 61. Its centre x of 32 is the same x used by the flame and the
    // book's spine below.
    const QRectF outer(6, 3, 52, 58);
    // Soft shadow so the crest stands off the title strip.
    p.setBrush(colour(0xff000000, 0.45));
    // The shadow is painted first and 1.5 px lower, so the gold shield drawn next hides all of it
    // except a lip along the lower edge.
    p.drawPath(shield(outer.translated(0, 1.5)));

    QLinearGradient gold(0, outer.top(), 0, outer.bottom());
    gold.setColorAt(0.0, colour(0xffffe7a0));
    gold.setColorAt(0.45, colour(0xffe2a93c));
    gold.setColorAt(1.0, colour(0xff94650f));
    p.setBrush(gold);
    p.drawPath(shield(outer));

    // Inset 3.2 px at the sides, 3.4 px at the top and 4.6 px at the bottom, which leaves a gold
    // rim around the navy field.
    const QRectF field = outer.adjusted(3.2, 3.4, -3.2, -4.6);
    p.setBrush(colour(0xff2b1d05));
    // A dark shield 0.8 px larger than the field is painted under it, which shows as a dark
    // outline around the navy.
    p.drawPath(shield(field.adjusted(-0.8, -0.8, 0.8, 0.8)));
    QLinearGradient navy(0, field.top(), 0, field.bottom());
    navy.setColorAt(0.0, colour(0xff2c4473));
    navy.setColorAt(1.0, colour(0xff0e1830));
    p.setBrush(navy);
    p.drawPath(shield(field));

    // Thin gold inner line.
    p.setBrush(Qt::NoBrush);
    // The pen is 0.8 px wide and there is no brush, so this shield, inset a further 2.2 px (3.0 px
    // at the bottom), is only outlined.
    p.setPen(QPen(colour(0xffd9a640, 0.55), 0.8));
    p.drawPath(shield(field.adjusted(2.2, 2.2, -2.2, -3.0)));
    p.setPen(Qt::NoPen);

    // Flame of knowledge.
    QPainterPath flame;
    // The flame is built from six cubics that start and end at its tip (32, 9.5). A notch on its
    // left side gives it a second tongue.
    flame.moveTo(32, 9.5);
    flame.cubicTo(34.5, 14.5, 39.5, 18.0, 39.0, 23.5);
    flame.cubicTo(38.6, 28.0, 35.5, 31.0, 32, 31.0);
    flame.cubicTo(28.5, 31.0, 25.4, 28.0, 25.0, 23.5);
    flame.cubicTo(24.7, 19.5, 27.5, 17.5, 28.8, 14.2);
    flame.cubicTo(29.8, 16.5, 30.2, 17.5, 30.8, 18.0);
    flame.cubicTo(31.2, 15.0, 31.4, 12.5, 32, 9.5);
    flame.closeSubpath();
    // The gradient is centred low in the flame at (32, 26) with radius 10. It is pale at the
    // centre and orange at and beyond the radius.
    QRadialGradient fire(32, 26, 10);
    fire.setColorAt(0.0, colour(0xfffff4c2));
    fire.setColorAt(0.45, colour(0xffffcd4a));
    fire.setColorAt(1.0, colour(0xffe0731c));
    p.setBrush(fire);
    p.drawPath(flame);

    QPainterPath core;
    // A smaller, almost white teardrop is painted over the flame's lower part as its bright core.
    core.moveTo(32, 19.5);
    core.cubicTo(34.5, 22.5, 35.2, 25.0, 34.6, 27.0);
    core.cubicTo(34.0, 29.0, 30.0, 29.0, 29.4, 27.0);
    core.cubicTo(28.9, 25.0, 30.2, 22.5, 32, 19.5);
    p.setBrush(colour(0xfffffbe6, 0.9));
    p.drawPath(core);

    // Open book.
    const auto page = [](double side) {
        // Builds one page outward from the spine at x 32. side 1 draws the left page (x
        // decreasing) and side -1 the right page, each 15 px wide, with a curved top and bottom.
        QPainterPath path;
        path.moveTo(32, 36.5);
        path.cubicTo(32 - side * 5, 33.8, 32 - side * 10.5, 33.8, 32 - side * 15, 35.2);
        path.lineTo(32 - side * 15, 46.0);
        path.cubicTo(32 - side * 10.5, 44.8, 32 - side * 5, 45.0, 32, 47.8);
        path.closeSubpath();
        return path;
    };
    p.setBrush(colour(0xffc58f2c));
    // Both pages, shifted 1.6 px down in a darker gold, go under the paper so that a page-block
    // edge shows below it.
    p.drawPath(page(1).translated(0, 1.6));
    p.drawPath(page(-1).translated(0, 1.6));
    for (double side : {1.0, -1.0}) {
        // The gradient runs from the page's outer edge to the spine, so each page darkens toward
        // the middle.
        QLinearGradient paper(32 - side * 15, 0, 32, 0);
        paper.setColorAt(0.0, colour(0xfffbf1d6));
        paper.setColorAt(1.0, colour(0xffd8c59a));
        p.setBrush(paper);
        p.setPen(QPen(colour(0xff7a5614), 0.7));
        p.drawPath(page(side));
        p.setPen(QPen(colour(0xffa88c55, 0.9), 0.7));
        for (int line = 0; line < 3; ++line) {
            // Three text lines at y 38.3, 40.9 and 43.5 run from 12.8 px to 3.2 px off the spine
            // and drop 0.6 px toward it.
            const double y = 38.3 + line * 2.6;
            p.drawLine(QPointF(32 - side * 12.8, y), QPointF(32 - side * 3.2, y + 0.6));
        }
    }
    p.setPen(QPen(colour(0xff7a5614), 0.9));
    // The spine line is drawn after both pages so that it lies on top of their inner edges.
    p.drawLine(QPointF(32, 36.5), QPointF(32, 47.6));
    p.end();
    // The painting is done in premultiplied format and converted to plain ARGB32 for the result.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Tapered ribbon along `points`, `widths` giving the ribbon width at each point.
QPainterPath ribbon(const std::vector<QPointF> &points, const std::vector<double> &widths)
{
    // Each point is moved half its width along the unit normal of the line from its previous to
    // its next neighbour. An end point uses itself as the missing neighbour. The path runs out
    // along the left edge and back along the right. points must not be empty, and widths needs an
    // entry for each point. Example: points (0,0) and (10,0) with width 2 give a normal of (0,1),
    // left edges (0,1) and (10,1), and right edges (0,-1) and (10,-1).
    std::vector<QPointF> left;
    std::vector<QPointF> right;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF before = points[i == 0 ? 0 : i - 1];
        const QPointF after = points[std::min(i + 1, points.size() - 1)];
        const QPointF d = after - before;
        const double length = std::hypot(d.x(), d.y());
        // When both neighbours coincide, the normal is zero and the ribbon pinches to nothing at
        // that point.
        const QPointF normal = length > 0 ? QPointF(-d.y() / length, d.x() / length) : QPointF();
        left.push_back(points[i] + normal * (widths[i] / 2.0));
        right.push_back(points[i] - normal * (widths[i] / 2.0));
    }
    QPainterPath path;
    path.moveTo(left.front());
    for (std::size_t i = 1; i < left.size(); ++i)
        path.lineTo(left[i]);
    // The i-- > 0 form walks the unsigned index from the last element down to 0 without wrapping.
    for (std::size_t i = right.size(); i-- > 0;)
        path.lineTo(right[i]);
    path.closeSubpath();
    return path;
}

QPointF cubicPoint(QPointF a, QPointF b, QPointF c, QPointF d, double t)
{
    const double u = 1.0 - t;
    // Bernstein form of a cubic Bézier curve: t = 0 gives a and t = 1 gives d.
    return a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t);
}

// The curl of the value row: a spiral that unwinds into a tapering tail, over fading stripes.
QImage ornament()
{
    // Starts as an opaque 119x57 image filled with the Row colour, and the diagonal stripes are
    // drawn over it.
    QImage image = opaqueImage(119, 57, Palette::Row);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Keeps only the pixels where (x + y) % 6 is 0 or 1, which gives 2-pixel diagonal
            // stripes with 4-pixel gaps.
            if ((x + y) % 6 >= 2)
                continue;
            // Strength stays 1 up to x = 8 and falls smoothly to 0 at x = 104. At x = 56 the input
            // is 0.5 and the stripe is a half mix.
            const double strength = 1.0 - smoothStep((x - 8) / 96.0);
            image.setPixel(x, y, mix(Palette::Row, 0xff1f2127, strength));
        }
    }

    const QPointF centre(13.5, 12.5);
    std::vector<QPointF> points;
    std::vector<double> widths;
    // 3.5π radians is 1.75 turns.
    const double turns = 3.5 * std::numbers::pi;
    constexpr int SpiralSteps = 90;
    for (int i = 0; i <= SpiralSteps; ++i) {
        const double a = turns * i / SpiralSteps;
        // The radius grows by 0.68 px per radian, from 1 px at the centre to about 8.5 px at the
        // end, while the width grows from 0.9 to 2.0.
        const double r = 1.0 + a * 0.68;
        points.emplace_back(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        widths.push_back(0.9 + 1.1 * i / SpiralSteps);
    }
    // The tail starts where the spiral ends, and its first control point lies 12 px to the right
    // of that point. The loop starts at i = 1 so that the start point is not added twice. The
    // tail's width falls from 2.0, matching the spiral's last width, to 0.2 at (58, 14).
    const QPointF start = points.back();
    const QPointF c1 = start + QPointF(12, 0);
    const QPointF c2(34, 20);
    const QPointF end(58, 14);
    constexpr int TailSteps = 60;
    for (int i = 1; i <= TailSteps; ++i) {
        const double t = double(i) / TailSteps;
        points.push_back(cubicPoint(start, c1, c2, end, t));
        widths.push_back(2.0 * (1.0 - t) + 0.2 * t);
    }

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The fade runs along x from 0 to 60 and ends fully transparent, so the tail tip near x 58 is
    // almost gone.
    QLinearGradient fade(0, 0, 60, 0);
    fade.setColorAt(0.0, colour(0xffb08a3e, 0.55));
    fade.setColorAt(0.45, colour(0xffb08a3e, 0.45));
    fade.setColorAt(1.0, colour(0xffb08a3e, 0.0));
    p.setBrush(fade);
    p.drawPath(ribbon(points, widths));
    // A small bud where the tail leaves the spiral.
    p.setBrush(colour(0xffb08a3e, 0.4));
    // The bud is drawn at a fixed point and does not follow the computed curve.
    p.drawEllipse(QPointF(30.5, 6.0), 1.3, 1.3);
    p.end();
    return image;
}

// Decoration of the database settings dialog: a database drum, keys and a checklist.
QImage databaseArt()
{
    // Opaque 236x196 image on the Ground colour. The painting covers it, and afterwards the
    // 2-pixel frame is reset.
    const QSize size(236, 196);
    QImage image = opaqueImage(size.width(), size.height(), Palette::Ground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // The glow is centred on the picture with radius 92 and fades to transparent, so the ground
    // shows at the corners.
    QRadialGradient glow(118, 100, 92);
    glow.setColorAt(0.0, colour(0xff1a2233, 1.0));
    glow.setColorAt(0.6, colour(0xff131824, 0.7));
    glow.setColorAt(1.0, colour(0xff0b0c10, 0.0));
    p.setBrush(glow);
    p.drawRect(QRectF(0, 0, size.width(), size.height()));

    // Checklist behind, to the right.
    const QRectF sheet(134, 42, 70, 100);
    QLinearGradient paper(0, sheet.top(), 0, sheet.bottom());
    paper.setColorAt(0.0, colour(0xff222b3b));
    paper.setColorAt(1.0, colour(0xff171d29));
    p.setBrush(paper);
    p.setPen(QPen(colour(0xff46587a), 1.2));
    p.drawRoundedRect(sheet, 4, 4);
    p.setPen(QPen(colour(0xff6d5524), 1.0));
    QLinearGradient clamp(0, 35, 0, 47);
    clamp.setColorAt(0.0, colour(0xffd6a84a));
    clamp.setColorAt(1.0, colour(0xff8e6a26));
    p.setBrush(clamp);
    p.drawRoundedRect(QRectF(156, 35, 26, 11), 3, 3);
    p.setBrush(colour(0xff0b0c10));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(169, 38.5), 2.0, 2.0);
    // Four checklist rows sit 19.5 px apart from y 58. Each has an 11x11 box and a bar whose
    // length comes from this table.
    const double lineLengths[] = {34, 26, 38, 22};
    for (int row = 0; row < 4; ++row) {
        const double y = 58 + row * 19.5;
        p.setPen(QPen(colour(0xff7d93b6), 1.2));
        p.setBrush(colour(0xff111722));
        p.drawRoundedRect(QRectF(143, y, 11, 11), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(colour(0xff53647f));
        p.drawRoundedRect(QRectF(160, y + 4, lineLengths[row], 3.2), 1.6, 1.6);
        // Only the first three rows get a tick; the last box is left empty.
        if (row < 3) {
            QPen tickPen(colour(0xffffcd4a), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(tickPen);
            p.setBrush(Qt::NoBrush);
            QPainterPath mark;
            mark.moveTo(145.0, y + 5.5);
            mark.lineTo(148.2, y + 8.8);
            mark.lineTo(155.5, y - 0.5);
            p.drawPath(mark);
            p.setPen(Qt::NoPen);
        }
    }

    // Database drum in front, to the left.
    const double left = 38;
    // The drum is 92 px wide, and its lid and bottom are ellipses 26 px tall.
    const double width = 92;
    const double right = left + width;
    const double top = 58;
    const double bottom = 146;
    const double ellipse = 26;
    QPainterPath body;
    body.moveTo(left, top);
    body.lineTo(left, bottom);
    // arcTo uses whole degrees. Starting at 180 and sweeping 180 traces the lower half of the
    // bottom ellipse, which closes the body.
    body.arcTo(QRectF(left, bottom - ellipse / 2, width, ellipse), 180, 180);
    body.lineTo(right, top);
    body.closeSubpath();
    QLinearGradient side(left, 0, right, 0);
    side.setColorAt(0.0, colour(0xff1b2e4b));
    side.setColorAt(0.32, colour(0xff4a70a0));
    side.setColorAt(0.55, colour(0xff35588a));
    side.setColorAt(1.0, colour(0xff142238));
    p.setBrush(side);
    p.setPen(QPen(colour(0xff0c1626), 1.2));
    p.drawPath(body);

    // The bands are at y 87 and 116. drawArc takes sixteenths of a degree, hence the * 16. A dark
    // lower half-arc is drawn, and then a lighter, shorter arc 2 px lower.
    for (double band : {87.0, 116.0}) {
        const QRectF arc(left, band - ellipse / 2, width, ellipse);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour(0xff0e1a2d), 2.2));
        p.drawArc(arc, 180 * 16, 180 * 16);
        p.setPen(QPen(colour(0xff6f95c6, 0.8), 1.0));
        p.drawArc(arc.translated(0, 2.0), 190 * 16, 160 * 16);
    }

    // The lid is painted after the body so that its full ellipse covers the body's flat top edge.
    const QRectF lid(left, top - ellipse / 2, width, ellipse);
    QLinearGradient lidShade(0, lid.top(), 0, lid.bottom());
    lidShade.setColorAt(0.0, colour(0xff7ea6d6));
    lidShade.setColorAt(1.0, colour(0xff44699a));
    p.setBrush(lidShade);
    p.setPen(QPen(colour(0xff9cc3e6), 1.2));
    p.drawEllipse(lid);
    p.setPen(Qt::NoPen);
    p.setBrush(colour(0xffffffff, 0.16));
    p.drawEllipse(lid.adjusted(18, 5, -30, -11));

    // Amber status lights on the drum's bands.
    for (double y : {101.0, 130.0}) {
        // Each light is a solid dot with a faint halo of radius 4, placed 14 px below a band (101
        // and 130).
        p.setBrush(colour(0xffffcd4a));
        p.drawEllipse(QPointF(left + 16, y), 2.2, 2.2);
        p.setBrush(colour(0xffffcd4a, 0.25));
        p.drawEllipse(QPointF(left + 16, y), 4.0, 4.0);
    }

    // Two keys on a ring, resting across the foot of the drum.
    const auto key = [&p](QPointF at, double angle, double scale, QRgb light, QRgb dark) {
        // save and restore keep the translate, rotate and scale local to one key, so the next key
        // and the ring start untransformed. In the bow, the odd-even fill turns the smaller circle
        // into a hole. The two small rectangles below the blade are the bit.
        p.save();
        p.translate(at);
        p.rotate(angle);
        p.scale(scale, scale);
        QPainterPath shape;
        shape.setFillRule(Qt::OddEvenFill);
        shape.addEllipse(QPointF(0, 0), 11, 11);
        shape.addEllipse(QPointF(-3, 0), 4, 4);
        QPainterPath blade;
        blade.addRoundedRect(QRectF(8, -3, 40, 6), 1.5, 1.5);
        blade.addRect(QRectF(36, 2, 4, 7));
        blade.addRect(QRectF(43, 2, 4, 5));
        shape = shape.united(blade);
        QLinearGradient metal(0, -11, 0, 11);
        metal.setColorAt(0.0, colour(light));
        metal.setColorAt(1.0, colour(dark));
        p.setBrush(metal);
        p.setPen(QPen(colour(0xff2a1d08), 1.0));
        p.drawPath(shape);
        p.setPen(QPen(colour(0xffffffff, 0.35), 1.0));
        p.drawLine(QPointF(12, -1.6), QPointF(45, -1.6));
        p.restore();
    };
    // The first key is drawn at 0.72 scale and turned -150°, so it points back to the left. The
    // second is full size and is drawn over it.
    key(QPointF(104, 164), -150, 0.72, 0xffc6d4e6, 0xff6f829c);
    key(QPointF(112, 160), -18, 1.0, 0xffffd978, 0xffb47a1a);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour(0xffaab5c6), 2.0));
    // The ring is drawn last so that it lies over both keys' bows.
    p.drawEllipse(QPointF(107, 156), 8, 8);
    p.end();

    // Keep a clean ground border so the picture blends into the dialog.
    for (int y = 0; y < size.height(); ++y) {
        // Overwrites a 2-pixel frame with Ground after all painting, including the glow and
        // anything that reached the edges.
        for (int x = 0; x < size.width(); ++x) {
            if (x < 2 || y < 2 || x >= size.width() - 2 || y >= size.height() - 2)
                image.setPixel(x, y, Palette::Ground);
        }
    }
    return image;
}

// A 16x16 database file icon: a page with a maroon "A" tile, on a fuchsia ground.
QImage accessFile()
{
    // Sixteen rows of 16 characters, where each character picks one pixel's colour in the switch
    // below. Any character not listed keeps the Fuchsia ground.
    static const char *const rows[16] = {
        "...ooooooooo....", "...owwwwwwwfo...", "...owwwwwwwffo..", "...owwwwwwwfffo.",
        "...owwwwwwwwwwo.", "MMMMMMMMMwwwwwo.", "MmmmWmmmMwllllo.", "MmmWmWmmMwwwwwo.",
        "MmmWmWmmMwllllo.", "MmWmmmWmMwwwwwo.", "MmWWWWWmMwllllo.", "MmWmmmWmMwwwwwo.",
        "MmWmmmWmMwllllo.", "MMMMMMMMMwwwwwo.", "...owwwwwwwwwwo.", "...oooooooooooo.",
    };
    QImage image = opaqueImage(16, 16, Palette::Fuchsia);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            QRgb c = Palette::Fuchsia;
            switch (rows[y][x]) {
            case 'o':
                c = 0xff6c717a;
                break;
            case 'w':
                c = 0xfff7f7f5;
                break;
            case 'f':
                c = 0xffc2c7cf;
                break;
            case 'l':
                c = 0xffaeb5c0;
                break;
            case 'M':
                c = 0xff5a0f1a;
                break;
            case 'm':
                c = 0xffa62a3f;
                break;
            case 'W':
                c = 0xffffffff;
                break;
            default:
                break;
            }
            image.setPixel(x, y, c);
        }
    }
    return image;
}

} // namespace

void addArtPictures(PictureList &pictures)
{
    // The names given here are the keys the pictures are stored under. Pictures are added in this
    // order.
    pictures.push_back({QStringLiteral("logo"), logo()});
    pictures.push_back({QStringLiteral("ornament"), ornament()});
    pictures.push_back({QStringLiteral("dialog-database"), databaseArt()});
    pictures.push_back({QStringLiteral("access-file"), accessFile()});
}

} // namespace SkinPictures
