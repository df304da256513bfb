#include "app/resultsapplication.h"
#include "chrome/skinnedmainwindow.h"
#include "data/schooldatabase.h"
#include "schoolfixture.h"

#include <QAccessible>
#include <QTest>

namespace {

// Every static text a screen reader finds below the interface, in the order it walks them.
void collectTexts(QAccessibleInterface *node, QStringList &texts)
{
    if (node->role() == QAccessible::StaticText)
        texts << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i)
        collectTexts(node->child(i), texts);
}

} // namespace

class TestSkinnedFrames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frameTextsReachScreenReaders();

private:
    std::unique_ptr<SchoolFixture> m_fixture;
    std::unique_ptr<CurrentDirectory> m_cwd;
    std::unique_ptr<SchoolDatabase> m_schoolDb;
};

void TestSkinnedFrames::initTestCase()
{
    m_fixture = std::make_unique<SchoolFixture>(SchoolFixture::schoolTable(
        QStringLiteral("('1', 'โรงเรียน', 'บ้านสวนวิทยาคม', '16/05', '01/11', 0)")));
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
    m_fixture->writeSqliteConfig();
    m_cwd = std::make_unique<CurrentDirectory>(m_fixture->dir());
    m_schoolDb = std::make_unique<SchoolDatabase>();
    m_schoolDb->open();
    QCOMPARE(m_schoolDb->schoolName(), QStringLiteral("โรงเรียนบ้านสวนวิทยาคม"));
}

void TestSkinnedFrames::frameTextsReachScreenReaders()
{
    SkinnedMainWindow window(*m_schoolDb);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
    QVERIFY(root);
    QStringList texts;
    collectTexts(root, texts);
    texts.sort();
    QStringList expected{QStringLiteral("แสดงผลการเรียน"), QStringLiteral("โรงเรียนบ้านสวนวิทยาคม")};
    expected.sort();
    QCOMPARE(texts, expected);
}

int main(int argc, char *argv[])
{
    ResultsApplication app(argc, argv);
    TestSkinnedFrames test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_skinnedframes.moc"
