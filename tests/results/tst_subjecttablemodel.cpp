/*
 * Checks SubjectTableModel only through its item-model interface. Each test builds a fresh model,
 * fills it with setSubjects and reads it back through headerData, data, flags, rowCount and
 * columnCount. The data-driven tests pair each `_data` function, which lists expected values per
 * column or row, with the test that fetches them. The last test counts modelReset emissions with a
 * signal spy to see which calls rebuild the model.
 */
#include "results/subjecttablemodel.h"

#include <QSignalSpy>
#include <QSize>
#include <QTest>

// The model says how a term's grid looks: its captions, alignments and design widths.
class TestSubjectTableModel : public QObject
{
    Q_OBJECT

private slots:
    void headers_data();
    void headers();
    void cellsInColumnOrder_data();
    void cellsInColumnOrder();
    void nothingOutsideTheTable();
    void resetsOnlyWhenSomethingChanges();
};

void TestSubjectTableModel::headers_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("cellAlignment");
    QTest::addColumn<int>("designWidth");
    // Three columns share this centred alignment; only the name column's cells are left-aligned.
    const int centred = int(Qt::AlignHCenter | Qt::AlignVCenter);
    QTest::newRow("code") << 0 << "รหัสวิชา" << centred << 50;
    QTest::newRow("name") << 1 << "ชื่อวิชา" << int(Qt::AlignLeft | Qt::AlignVCenter) << 241;
    QTest::newRow("credits") << 2 << "หน่วยกิต" << centred << 51;
    QTest::newRow("grade") << 3 << "เกรด" << centred << 37;
}

void TestSubjectTableModel::headers()
{
    QFETCH(int, column);
    QFETCH(QString, caption);
    QFETCH(int, cellAlignment);
    QFETCH(int, designWidth);
    SubjectTableModel model;
    model.setSubjects({{QStringLiteral("ท21101"), QStringLiteral("ภาษาไทย"), QStringLiteral("1.5"),
                        QStringLiteral("4")}});
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), caption);
    // Headers are centred whatever their cells use, so column 1 expects AlignCenter here but
    // AlignLeft|AlignVCenter for its cell.
    QCOMPARE(model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignCenter));
    // The design width comes back as the width of the header's size hint, for example 241 for the
    // name column.
    QCOMPARE(model.headerData(column, Qt::Horizontal, Qt::SizeHintRole).toSize().width(),
             designWidth);
    QCOMPARE(model.index(0, column).data(Qt::TextAlignmentRole).toInt(), cellAlignment);
    QVERIFY(!model.headerData(column, Qt::Vertical).isValid());
    const Qt::ItemFlags flags = model.flags(model.index(0, column));
    QVERIFY(flags & Qt::ItemIsEnabled && flags & Qt::ItemIsSelectable);
    // Cells are selectable but not editable.
    QVERIFY(!(flags & Qt::ItemIsEditable));
}

void TestSubjectTableModel::cellsInColumnOrder_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("first") << 0 << QStringList{"ท21101", "ภาษาไทย", "1.5", "4"};
    // A null QString grade reads back through toString as an empty text, so the row still yields
    // four cells.
    QTest::newRow("second, empty grade") << 1 << QStringList{"ค21101", "คณิตศาสตร์", "1", ""};
}

void TestSubjectTableModel::cellsInColumnOrder()
{
    QFETCH(int, row);
    QFETCH(QStringList, cells);
    SubjectTableModel model;
    model.setSubjects(
        {{QStringLiteral("ท21101"), QStringLiteral("ภาษาไทย"), QStringLiteral("1.5"),
          QStringLiteral("4")},
         {QStringLiteral("ค21101"), QStringLiteral("คณิตศาสตร์"), QStringLiteral("1"), QString()}});
    QCOMPARE(model.rowCount(), 2);
    QStringList shown;
    // The loop runs to columnCount, so a model with more or fewer than four columns fails the
    // comparison by length.
    for (int column = 0; column < model.columnCount(); ++column)
        shown << model.index(row, column).data().toString();
    QCOMPARE(shown, cells);
}

void TestSubjectTableModel::nothingOutsideTheTable()
{
    SubjectTableModel model;
    model.setSubjects(
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}});
    // Column 4 is one past the last, and -1 is before the first; both must give an invalid
    // QVariant.
    QVERIFY(!model.headerData(4, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(-1, Qt::Horizontal).isValid());
    QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
    // A cell used as a parent has no children, so views treat the model as a flat table.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(model.index(0, 0)), 0);
}

void TestSubjectTableModel::resetsOnlyWhenSomethingChanges()
{
    SubjectTableModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Clearing a model that is already empty emits no reset.
    model.clear();
    QCOMPARE(resets.count(), 0);
    model.setSubjects(
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}});
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 1);
    // Clearing a model that has rows emits exactly one more reset.
    model.clear();
    QCOMPARE(resets.count(), 2);
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestSubjectTableModel)
#include "tst_subjecttablemodel.moc"
