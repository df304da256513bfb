#include "chrome/skinfonts.h"

#include <QFontDatabase>
#include <QWidget>

#include <cmath>

namespace {

const QString Tahoma = QStringLiteral("Tahoma");
const QString LilyUpc = QStringLiteral("LilyUPC");
const QStringList TahomaStandIns{QStringLiteral("Loma")};
const QStringList LilyUpcStandIns{QStringLiteral("Garuda"), QStringLiteral("Umpush"),
                                  QStringLiteral("Sawasdee")};

QFont withFamily(QFont font, const QString &family)
{
    font.setFamilies({family});
    return font;
}

} // namespace

// When none of the list is installed, the first entry is returned anyway.
QString SkinFonts::firstInstalled(const QStringList &families)
{
    for (const QString &family : families) {
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    return families.value(0);
}

QFont SkinFonts::tahoma(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    return substitute(withFamily(font, Tahoma));
}

QFont SkinFonts::lilyUpc(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    return substitute(withFamily(font, LilyUpc));
}

QFont SkinFonts::substitute(const QFont &font)
{
    const QString family = font.family();
    // Case is ignored, so a form that writes the family in lower case still counts as a skin font.
    const bool isTahoma = family.compare(Tahoma, Qt::CaseInsensitive) == 0;
    const bool isLilyUpc = family.compare(LilyUpc, Qt::CaseInsensitive) == 0;
    if ((!isTahoma && !isLilyUpc) || QFontDatabase::hasFamily(family))
        return font;
    if (isTahoma)
        return withFamily(font, firstInstalled(TahomaStandIns));
    QFont result = withFamily(font, firstInstalled(LilyUpcStandIns));
    // A pixel size is rounded to whole pixels: 31 px × 0.66 = 20.46, giving 20 px. A point-sized
    // font keeps a fraction instead: 12 pt becomes 7.92 pt.
    if (font.pixelSize() > 0)
        result.setPixelSize(int(std::lround(font.pixelSize() * LilyUpcScale)));
    else
        result.setPointSizeF(font.pointSizeF() * LilyUpcScale);
    return result;
}

void SkinFonts::applyTo(QWidget *root)
{
    if (!root)
        return;
    // Parents first: a child that inherits its font is already right when its turn comes.
    applyToWidget(root);
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *child : children)
        applyToWidget(child);
}

void SkinFonts::applyToWidget(QWidget *widget)
{
    QFont font = widget->font();
    // A widget without the property gives 0 here, so nothing is applied to it.
    const int pixelSize = widget->property(PixelSizeProperty).toInt();
    const bool applySize =
        pixelSize > 0 && widget->property(AppliedPixelSizeProperty).toInt() != pixelSize;
    if (applySize) {
        font.setPixelSize(pixelSize);
        widget->setProperty(AppliedPixelSizeProperty, pixelSize);
    }
    const QFont substituted = substitute(font);
    // A widget whose font gains neither a size nor a new family is left untouched.
    if (applySize || substituted != font)
        widget->setFont(substituted);
}
