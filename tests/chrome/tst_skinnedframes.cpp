/*
 * Checks the skinned frames as the platform sees them. It collects the main window's static texts
 * through Qt accessibility, and checks the titles of a skinned dialog, a non-native file dialog
 * and the main window as the window system would show them. initTestCase opens the school database
 * once through OpenSchool, and its school name feeds the accessibility test. shownTitle rebuilds
 * the title decoration Qt's platform plug-ins add, so a title passes only if that decoration
 * leaves it unchanged.
 */
#include "chrome/skinneddialog.h"
#include "chrome/skinnedmainwindow.h"
#include "data/applicationtitle.h"
#include "data/schooldatabase.h"
#include "openschool.h"
#include "widgetstestmain.h"

#include <QAccessible>
#include <QFileDialog>
#include <QTest>
#include <QWindow>

namespace {

// Every static text a screen reader finds below the interface, in the order it walks them.
void collectTexts(QAccessibleInterface *node, QStringList &texts)
{
    // Nodes of other roles are still walked for their children but contribute no text.
    if (node->role() == QAccessible::StaticText)
        texts << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i)
        collectTexts(node->child(i), texts);
}

// The title as the window system shows it. Qt's platform plug-ins add " — " and the display name
// to every title that does not already end with it, when the application set a display name;
// without one, Qt reports the application name as the display name.
QString shownTitle(const QWindow *window)
{
    const QString title = window->title();
    const QString displayName = QGuiApplication::applicationDisplayName();
    // With display name "X" and title "Y", the result is "Y — X", which then differs from the
    // designed title and fails windowTitlesAsDesigned.
    if (displayName == QCoreApplication::applicationName() || title.endsWith(displayName))
        return title.isEmpty() ? QCoreApplication::applicationName() : title;
    return title.isEmpty() ? displayName : title + QStringLiteral(" — ") + displayName;
}

} // namespace

class TestSkinnedFrames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frameTextsReachScreenReaders();
    void windowTitlesAsDesigned_data();
    void windowTitlesAsDesigned();

private:
    // Created once in initTestCase and shared by every test function.
    std::unique_ptr<OpenSchool> m_school;
};

void TestSkinnedFrames::initTestCase()
{
    m_school = std::make_unique<OpenSchool>();
    QVERIFY2(m_school->isValid(), qPrintable(m_school->error()));
    // The fixture database must hold exactly this school name, because the frame-text test expects
    // it among the window's texts.
    QCOMPARE(m_school->schoolName(), QStringLiteral("โรงเรียนบ้านสวนวิทยาคม"));
}

void TestSkinnedFrames::frameTextsReachScreenReaders()
{
    SkinnedMainWindow window;
    window.setSchoolName(m_school->schoolName());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
    QVERIFY(root);
    QStringList texts;
    collectTexts(root, texts);
    // Both lists are sorted, so the comparison ignores walk order but still counts duplicates.
    texts.sort();
    QStringList expected{QStringLiteral("แสดงผลการเรียน"), QStringLiteral("โรงเรียนบ้านสวนวิทยาคม")};
    expected.sort();
    QCOMPARE(texts, expected);
}

void TestSkinnedFrames::windowTitlesAsDesigned_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("skinned dialog") << "dialog" << ApplicationTitle;
    QTest::newRow("file dialog") << "file" << QStringLiteral("เลือกแฟ้มข้อมูล Microsoft Access");
    QTest::newRow("main window") << "main" << QStringLiteral("แสดงผลการเรียน");
}

void TestSkinnedFrames::windowTitlesAsDesigned()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    std::unique_ptr<QWidget> window;
    if (kind == QLatin1String("dialog")) {
        window = std::make_unique<SkinnedDialog>();
        window->setWindowTitle(title);
    } else if (kind == QLatin1String("file")) {
        auto dialog = std::make_unique<QFileDialog>(nullptr, title);
        // Forces Qt's own widget dialog, so the title is set on a QWindow this process owns.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        window = std::move(dialog);
    } else {
        window = std::make_unique<SkinnedMainWindow>();
        window->setWindowTitle(title);
    }
    // winId creates the native window without showing it, so windowHandle is non-null and already
    // carries the title.
    window->winId();
    QVERIFY(window->windowHandle());
    QCOMPARE(window->windowTitle(), title);
    // Compares the decorated form, so the title must come through the platform's display-name
    // suffix unchanged.
    QCOMPARE(shownTitle(window->windowHandle()), title);
}

RD_WIDGETS_TEST_MAIN(TestSkinnedFrames)

#include "tst_skinnedframes.moc"
