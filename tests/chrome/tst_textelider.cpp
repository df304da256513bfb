/*
 * Checks how TextElider cuts text that is too wide and how CaptionLabel shows such text, using a
 * 10-point Tahoma metrics object throughout. The first tests call TextElider::elided and
 * visiblePart directly. They cover text that fits, Latin and Thai runs, a megabyte of Thai and a
 * run of bare marks, and they require any cut to fall on a grapheme boundary. The widget tests put
 * a CaptionLabel and a neighbouring QLabel in a parent and fill the label through setLabelText.
 * The label must end before its limit while its accessible name carries the whole text, and a
 * later short text must be shown unchanged with that name cleared again.
 */
#include "chrome/autosize.h"
#include "chrome/captionlabel.h"
#include "chrome/textelider.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QWidget>

namespace {

const QChar Ellipsis(0x2026);

// A megabyte of Thai, as a name or subject name pasted in by mistake might be.
QString longThai()
{
    // The phrase with its trailing blank is 26 UTF-16 units, and 1024 * 1024 / 25 gives 41943
    // copies, so the result is about 1.09 million units.
    return QStringLiteral("ประวัติศาสตร์ไทยเพิ่มเติม ").repeated(1024 * 1024 / 25);
}

} // namespace

class TestTextElider : public QObject
{
    Q_OBJECT

private slots:
    void elided_data();
    void elided();
    void visiblePartKeepsCharactersWhole();
    void labelStaysInItsBox_data();
    void labelStaysInItsBox();
    void shortTextIsLeftAlone();
};

void TestTextElider::elided_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cut");
    QTest::newRow("fits") << QStringLiteral("สมชาย ใจดี") << 400 << false;
    QTest::newRow("latin, too wide") << QStringLiteral("x").repeated(500) << 120 << true;
    QTest::newRow("thai, too wide")
        << QStringLiteral("นางสาวนภา ฟ้าใส ").repeated(40) << 200 << true;
    QTest::newRow("a megabyte") << longThai() << 300 << true;
    // Five thousand copies of one combining mark with no base letter; elided skips its width check
    // for this row because the text starts with that mark.
    QTest::newRow("marks only") << QString(QChar(0x0E31)).repeated(5000) << 50 << true;
}

void TestTextElider::elided()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, cut);
    const QFontMetrics metrics(QFont(QStringLiteral("Tahoma"), 10));
    const QString shown = TextElider::elided(text, metrics, width);
    if (!cut) {
        QCOMPARE(shown, text);
        return;
    }
    QVERIFY(shown.endsWith(Ellipsis));
    // The output stays small even for the megabyte row, so the elider returns a short prefix
    // rather than keeping the input.
    QVERIFY(shown.size() < 2000);
    // With the ellipsis chopped off, what remains must be a prefix of the input: the elider only
    // cuts at the end and inserts nothing else.
    QVERIFY(text.startsWith(shown.chopped(1)));
    // Zero-width marks aside, the cut text fits.
    if (!text.startsWith(QChar(0x0E31)))
        QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
}

// The cut never falls between a consonant and its vowel or tone mark.
void TestTextElider::visiblePartKeepsCharactersWhole()
{
    const QFontMetrics metrics(QFont(QStringLiteral("Tahoma"), 10));
    const QString text = longThai();
    for (int width : {10, 57, 100, 333}) {
        const QString part = TextElider::visiblePart(text, metrics, width);
        // At every width, even 10 pixels, something must be cut, because the full text never fits.
        QVERIFY(part.size() < text.size());
        QVERIFY(text.startsWith(part));
        // Only the cut plus 64 more units go to the finder, which is enough context to tell
        // whether a mark follows the cut, and it avoids scanning the whole megabyte.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.left(part.size() + 64));
        graphemes.setPosition(part.size());
        QVERIFY2(graphemes.isAtBoundary(), qPrintable(QString::number(width)));
    }
}

void TestTextElider::labelStaysInItsBox_data()
{
    QTest::addColumn<bool>("sizesToText");
    QTest::addColumn<bool>("neighbour");
    QTest::newRow("sized to its text, up to the parent's edge") << true << false;
    QTest::newRow("sized to its text, up to the next widget") << true << true;
    QTest::newRow("fixed width") << false << false;
}

// A text longer than its box is cut with an ellipsis; a screen reader still gets all of it.
void TestTextElider::labelStaysInItsBox()
{
    QFETCH(bool, sizesToText);
    QFETCH(bool, neighbour);
    QWidget parent;
    parent.resize(400, 60);
    auto *label = new CaptionLabel(&parent);
    label->setGeometry(10, 5, 150, 16);
    // A dynamic property: rows with true let the label grow towards the next obstacle, and rows
    // with false keep the 150-pixel box.
    label->setProperty("autoSizeToText", sizesToText);
    auto *next = new QLabel(QStringLiteral("3.50"), &parent);
    next->setGeometry(250, 0, 40, 30);
    // Hidden in the rows without a neighbour, so only a visible sibling can limit the label's
    // growth.
    next->setVisible(neighbour);
    parent.show();
    const QString text = longThai();
    setLabelText(label, text);
    // Limit column per row: a fixed box ends at 10 + 150 = 160, a visible neighbour starts at 250,
    // and otherwise the parent's width of 400 applies.
    const int right = !sizesToText ? 160 : neighbour ? 250 : 400;
    QVERIFY(label->text().endsWith(Ellipsis));
    // geometry().right() is x + width - 1, so staying strictly below the limit means the label's
    // last pixel is left of it.
    QVERIFY2(label->geometry().right() < right, qPrintable(QString::number(label->width())));
    // The drawn text, ellipsis included, must fit between the label's left edge and the limit, for
    // example 400 - 10 = 390 pixels without a neighbour.
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= right - label->x());
    QCOMPARE(label->accessibleName(), text);
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(label);
    QVERIFY(reader);
    QCOMPARE(reader->text(QAccessible::Name), text);
}

void TestTextElider::shortTextIsLeftAlone()
{
    QWidget parent;
    parent.resize(400, 60);
    auto *label = new CaptionLabel(&parent);
    label->setGeometry(10, 5, 60, 16);
    label->setProperty("autoSizeToText", true);
    // The long text comes first so the label starts elided and holds a full accessible name; the
    // short text must then undo both.
    setLabelText(label, longThai());
    setLabelText(label, QStringLiteral("67890   นางสาวนภา   ฟ้าใส"));
    QCOMPARE(label->text(), QStringLiteral("67890   นางสาวนภา   ฟ้าใส"));
    // An empty accessible name makes the screen reader fall back to the visible text, which the
    // next line checks.
    QCOMPARE(label->accessibleName(), QString());
    QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), label->text());
    // After the long text the label must shrink back to its size hint rather than keep its widened
    // geometry.
    QCOMPARE(label->width(), label->sizeHint().width());
}

QTEST_MAIN(TestTextElider)
#include "tst_textelider.moc"
