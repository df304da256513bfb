/*
 * Checks that SkinFonts swaps the skin's design fonts for families installed on the machine. The
 * tahoma helper must return its design family when installed and a fallback otherwise. lilyUpc
 * must return its design family, or else the first installed entry of LilyUpcStandIns at a size
 * scaled by LilyUpcScale. substitute must leave unmapped or missing families unchanged and keep
 * bold, italic and pixel size. applyTo must rewrite a whole widget tree from each widget's
 * "fontPixelSize" property, give the same result when run twice, and accept null. Each expectation
 * is worked out from whatever families QFontDatabase reports, so the tests pass on machines with
 * or without the design fonts.
 */
#include "chrome/skinfonts.h"

#include <QFontDatabase>
#include <QLabel>
#include <QTest>

#include <cmath>

namespace {

// Listed in preference order: lilyUpc is expected to pick the first one that is installed, not
// just any of them.
const QStringList LilyUpcStandIns{QStringLiteral("Garuda"), QStringLiteral("Umpush"),
                                  QStringLiteral("Sawasdee")};

bool installed(const QString &family)
{
    return QFontDatabase::hasFamily(family);
}

// Only the family is set and every other attribute stays default, like a widget font before
// substitution.
QFont designFont(const QString &family)
{
    QFont font;
    font.setFamilies({family});
    return font;
}

} // namespace

class TestSkinFonts : public QObject
{
    Q_OBJECT

private slots:
    void tahomaOrLoma_data();
    void tahomaOrLoma();
    void lilyUpcOrScaledThaiFont_data();
    void lilyUpcOrScaledThaiFont();
    void leavesOtherFontsAlone();
    void keepsWeightAndStyle();
    void appliesToWidgetTree();
};

void TestSkinFonts::tahomaOrLoma_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("grid header") << 11;
    QTest::newRow("labels") << 13;
}

void TestSkinFonts::tahomaOrLoma()
{
    QFETCH(int, pixelSize);
    const QFont font = SkinFonts::tahoma(pixelSize);
    QVERIFY2(installed(font.family()), qPrintable(font.family()));
    QCOMPARE(font.family(), installed(QStringLiteral("Tahoma")) ? QStringLiteral("Tahoma")
                                                                : QStringLiteral("Loma"));
    QCOMPARE(font.pixelSize(), pixelSize);
    // QFontInfo reports the family the font actually resolves to, so this catches a name that
    // exists but matches a different face.
    QCOMPARE(QFontInfo(font).family(), font.family());
}

void TestSkinFonts::lilyUpcOrScaledThaiFont_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("standInPixelSize");
    QTest::newRow("title") << 31 << 20;
    QTest::newRow("small") << 20 << 13;
}

void TestSkinFonts::lilyUpcOrScaledThaiFont()
{
    QFETCH(int, pixelSize);
    QFETCH(int, standInPixelSize);
    const QFont font = SkinFonts::lilyUpc(pixelSize);
    QVERIFY2(installed(font.family()), qPrintable(font.family()));
    if (installed(QStringLiteral("LilyUPC"))) {
        QCOMPARE(font.family(), QStringLiteral("LilyUPC"));
        QCOMPARE(font.pixelSize(), pixelSize);
        return;
    }
    QVERIFY(LilyUpcStandIns.contains(font.family()));
    for (const QString &family : LilyUpcStandIns) {
        if (installed(family)) {
            QCOMPARE(font.family(), family);
            break;
        }
    }
    QCOMPARE(font.pixelSize(), standInPixelSize);
    // Ties the table to SkinFonts::LilyUpcScale, so changing the constant fails here instead of
    // only shifting sizes.
    QCOMPARE(int(std::lround(pixelSize * SkinFonts::LilyUpcScale)), standInPixelSize);
}

void TestSkinFonts::leavesOtherFontsAlone()
{
    QFont font = designFont(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(17);
    // A family the skin does not map must come back equal in every attribute, whether it is
    // installed or not.
    QCOMPARE(SkinFonts::substitute(font), font);
    QFont missing = designFont(QStringLiteral("No Such Family"));
    QCOMPARE(SkinFonts::substitute(missing), missing);
}

void TestSkinFonts::keepsWeightAndStyle()
{
    // Uses a lower-case spelling of the design family. The result must still name an installed
    // family and keep the original bold, italic and size.
    QFont font = designFont(QStringLiteral("tahoma"));
    font.setPixelSize(15);
    font.setBold(true);
    font.setItalic(true);
    const QFont result = SkinFonts::substitute(font);
    QVERIFY(installed(result.family()));
    QVERIFY(result.bold());
    QVERIFY(result.italic());
    QCOMPARE(result.pixelSize(), 15);
}

void TestSkinFonts::appliesToWidgetTree()
{
    QWidget root;
    root.setFont(designFont(QStringLiteral("Tahoma")));
    // designFont sets no size, so applyTo takes the size from this property.
    root.setProperty("fontPixelSize", 13);
    // Has no font of its own; after applyTo it must show root's substituted family and size
    // through inheritance.
    auto *inherits = new QLabel(&root);
    auto *title = new QLabel(&root);
    title->setFont(designFont(QStringLiteral("LilyUPC")));
    title->setProperty("fontPixelSize", 31);
    // Placed under a plain intermediate QWidget, so applyTo has to recurse past direct children.
    auto *nested = new QLabel(new QWidget(&root));
    nested->setFont(designFont(QStringLiteral("Tahoma")));
    nested->setProperty("fontPixelSize", 11);
    // An unmapped family with its own size; it must come through both passes exactly as set.
    auto *other = new QLabel(&root);
    QFont dejaVu = designFont(QStringLiteral("DejaVu Sans"));
    dejaVu.setPixelSize(9);
    other->setFont(dejaVu);

    // Twice: the second pass changes nothing.
    for (int pass = 0; pass < 2; ++pass) {
        SkinFonts::applyTo(&root);
        QCOMPARE(root.font(), SkinFonts::tahoma(13));
        QCOMPARE(inherits->font().family(), SkinFonts::tahoma(13).family());
        QCOMPARE(inherits->font().pixelSize(), 13);
        QCOMPARE(title->font(), SkinFonts::lilyUpc(31));
        QCOMPARE(nested->font(), SkinFonts::tahoma(11));
        QCOMPARE(other->font(), dejaVu);
    }
    // The test only requires a null root not to crash.
    SkinFonts::applyTo(nullptr);
}

QTEST_MAIN(TestSkinFonts)

#include "tst_skinfonts.moc"
