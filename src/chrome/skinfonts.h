#pragma once

#include <QFont>
#include <QStringList>

class QWidget;

// The skin's two Windows fonts and their stand-ins where they are missing (fonts-thai-tlwg on
// Linux). Every font substitution of the program happens here.
class SkinFonts
{
public:
    static QFont tahoma(int pixelSize);
    static QFont lilyUpc(int pixelSize);
    // The font itself when its family exists or is not a skin font; otherwise the stand-in at
    // the matching size, keeping weight, style and decoration.
    static QFont substitute(const QFont &font);

    // Forms give skin fonts by family name, and their pixel size in the dynamic property
    // "fontPixelSize" (Qt Designer stores only point sizes) or in the font itself. Sets that
    // pixel size on root and every widget below it and replaces missing skin families.
    static void applyTo(QWidget *root);

    // UPC fonts draw small glyphs for their size, so the stand-in gets this fraction of it: a
    // LilyUPC title of 31 px becomes Garuda at 20 px, where Garuda's "H" measures 15 px and "ก"
    // 12 px (0.72 and 0.59 em; Umpush and Sawasdee are within 0.03 em of that).
    static constexpr double LilyUpcScale = 0.66;

    static constexpr char PixelSizeProperty[] = "fontPixelSize";

private:
    // Marks the "fontPixelSize" already applied, so that a second applyTo() does not apply it
    // to the stand-in, whose size differs.
    static constexpr char AppliedPixelSizeProperty[] = "fontPixelSizeApplied";

    static QString firstInstalled(const QStringList &families);
    static void applyToWidget(QWidget *widget);
};
