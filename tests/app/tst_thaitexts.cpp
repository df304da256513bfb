// The program's windows are Thai: Qt's own texts (the error box's button, the file browser,
// context menus) come from the program's catalogue whatever the system's language, and no
// English word of Qt's catalogue shows in them; the program's own English messages are Thai too.

#include "app/resultsapplication.h"
#include "data/apperror.h"
#include "data/inifile.h"
#include "data/thaitranslation.h"
#include "dialogs/databasesettingsdialog.h"
#include "display/resultsscreen.h"
#include "openschool.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QWindow>
#include <QXmlStreamReader>

#include <functional>

namespace {

// Asked before the program's catalogue: notes every text of Qt's that catalogue does not
// translate.
class CatalogueMisses : public QTranslator
{
public:
    CatalogueMisses()
    {
        // The catalogue is loaded into a private translator that is used only for lookups. This
        // object always answers with an empty string, so Qt moves on to the translators installed
        // before it.
        m_loaded = m_catalogue.load(QString::fromLatin1(ThaiTranslation::ResourcePath));
    }

    // False when the resource could not be loaded; initTestCase then fails before installing this
    // translator.
    bool loaded() const { return m_loaded; }
    QStringList take()
    {
        const QMutexLocker lock(&m_mutex);
        // Hands over the collected misses and empties the list under the lock, so each test sees
        // only lookups made since its own init.
        return std::exchange(m_misses, {});
    }

    // A lookup that the catalogue answers is not a miss; n is passed through, so plural forms are
    // checked the way Qt asked for them.
    QString translate(const char *context,
                      const char *sourceText,
                      const char *disambiguation,
                      int n) const override
    {
        // Qt's own classes; the program's forms are written in Thai already.
        if (context[0] != 'Q' ||
            !m_catalogue.translate(context, sourceText, disambiguation, n).isEmpty())
            return {};
        // The file browser asks from its own thread too.
        const QMutexLocker lock(&m_mutex);
        // Recorded as "context: source", for example "QFileDialog: Open".
        m_misses << QStringLiteral("%1: %2").arg(QLatin1String(context),
                                                 QString::fromUtf8(sourceText));
        return {};
    }
    // Holds no messages of its own, so it reports itself as non-empty in order not to count as an
    // empty translator.
    bool isEmpty() const override { return false; }

private:
    QTranslator m_catalogue;
    bool m_loaded = false;
    mutable QMutex m_mutex;
    // Mutable because translate() is const yet must record misses; the mutex guards it against the
    // file browser's thread.
    mutable QStringList m_misses;
};

// The English words of Qt's texts in the catalogue, lower case; key names, which keep their
// keyboard labels, are not among them.
QSet<QString> qtCatalogueWords()
{
    // RD_CATALOGUE_SOURCE names the catalogue's XML source. An unreadable file gives an empty set,
    // which initTestCase rejects by requiring "cancel".
    QFile file(QStringLiteral(RD_CATALOGUE_SOURCE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QSet<QString> words;
    QString context;
    QString source;
    // Runs of two or more Latin letters count as words, so lone letters are ignored.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    while (!xml.atEnd()) {
        if (!xml.readNextStartElement())
            continue;
        // In each context, the name comes before its messages, and in each message the source
        // comes before the translation, so both are current when a translation element is reached.
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString translation = xml.readElementText();
            // Key names are the QShortcut context and sources starting with "Alt+"; initTestCase
            // expects "ctrl" to stay out of the set.
            const bool keyName =
                context == QLatin1String("QShortcut") || source.startsWith(QLatin1String("Alt+"));
            // Words are taken from the English source, never from the translation; non-Qt
            // contexts, key names and QGuiApplication are left out.
            if (!context.startsWith(QLatin1Char('Q')) || keyName ||
                context == QLatin1String("QGuiApplication"))
                continue;
            for (const QRegularExpressionMatch &match : word.globalMatch(source))
                words.insert(match.captured().toLower());
        }
    }
    return words;
}

// Every text a person can see in WINDOW: captions, buttons, tool tips, list entries, column
// headers and the entries of its menus.
QStringList shownTexts(QWidget *window)
{
    QStringList texts{window->windowTitle()};
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // The window itself is prepended so that its own tips are read as well as its children's.
    widgets.prepend(window);
    for (QWidget *widget : widgets) {
        // Visibility is judged relative to the window, so hidden children are skipped whether or
        // not the window itself is shown yet.
        if (widget != window && !widget->isVisibleTo(window))
            continue;
        texts << widget->toolTip() << widget->whatsThis() << widget->statusTip();
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            texts << edit->placeholderText();
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        // A header without a model has no captions to read.
        if (auto *header = qobject_cast<QHeaderView *>(widget); header && header->model())
            for (int i = 0; i < header->count(); ++i)
                texts << header->model()->headerData(i, header->orientation()).toString();
    }
    // Actions are read whatever their visibility, which covers menu entries that are not open.
    for (const QAction *action : window->findChildren<QAction *>())
        texts << action->text() << action->toolTip();
    // Removes unset and empty texts, so checkThai's non-empty check means something was actually
    // read.
    texts.removeAll(QString());
    return texts;
}

QStringList englishIn(const QStringList &texts, const QSet<QString> &catalogueWords)
{
    QStringList found;
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (const QString &text : texts) {
        // '&' marks a mnemonic; removing it joins split words, so "Can&cel" becomes "Cancel" and
        // is matched as one word.
        const QString plain = QString(text).remove(QLatin1Char('&'));
        for (const QRegularExpressionMatch &match : word.globalMatch(plain))
            if (catalogueWords.contains(match.captured().toLower()))
                found << QStringLiteral("%1 (in \"%2\")").arg(match.captured(), plain);
    }
    return found;
}

bool isUp(QWidget *window)
{
    // Being visible is not enough: the native window must exist and be exposed before a test reads
    // or closes it.
    return window && window->isVisible() && window->windowHandle() &&
           window->windowHandle()->isExposed();
}

// Runs ACT on the first modal window of type T to come up while START runs.
template <typename T>
void whileModal(const std::function<void()> &start, const std::function<void(T *)> &act)
{
    QTimer finder;
    finder.setInterval(5);
    // done makes act run only once, even if the window stays up for further ticks.
    bool done = false;
    QObject::connect(&finder, &QTimer::timeout, [&] {
        auto *window = qobject_cast<T *>(QApplication::activeModalWidget());
        if (done || !isUp(window))
            return;
        done = true;
        act(window);
    });
    finder.start();
    // When start blocks in a modal loop, the timer still fires inside that loop, and act must
    // close the window for start to return.
    start();
}

} // namespace

class TestThaiTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void catalogueTranslates_data();
    void catalogueTranslates();
    void errorBoxIsThai();
    void fileBrowserIsThai_data();
    void fileBrowserIsThai();
    void fileBrowserOffersSqliteFirst();
    void contextMenusAreThai_data();
    void contextMenusAreThai();
    void ownMessagesAreThai();
    void mainScreenBeforeTheFirstCodeIsThai();

private:
    void checkThai(const QStringList &texts);

    // Installed as a translator for the whole run; as a member of the test object, it outlives
    // every test function.
    CatalogueMisses m_misses;
    QSet<QString> m_words;
};

void TestThaiTexts::initTestCase()
{
    QVERIFY(m_misses.loaded());
    m_words = qtCatalogueWords();
    // "cancel" present and "ctrl" absent show that the source was read and that the key-name
    // filter worked.
    QVERIFY(m_words.contains(QStringLiteral("cancel")));
    QVERIFY(!m_words.contains(QStringLiteral("ctrl")));
    // Installed last, so it is asked before the program's catalogue.
    QCoreApplication::installTranslator(&m_misses);
}

void TestThaiTexts::init()
{
    // Drops misses left over from earlier tests and from building the test.
    m_misses.take();
}

void TestThaiTexts::checkThai(const QStringList &texts)
{
    // An empty list would pass the English check trivially, so it fails first.
    QVERIFY2(!texts.isEmpty(), "nothing was seen");
    const QStringList english = englishIn(texts, m_words);
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1String("; "))));
    // Taken after the English check: any untranslated lookup since init fails the test, even for a
    // text that never showed.
    const QStringList untranslated = m_misses.take();
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1String("; "))));
}

void TestThaiTexts::catalogueTranslates_data()
{
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("thai");
    // Each row pairs a context and source text, from Qt or from the program, with the Thai text
    // the catalogue must return.
    QTest::newRow("error box button")
        << QByteArray("QPlatformTheme") << QByteArray("OK") << QStringLiteral("ตกลง");
    QTest::newRow("file browser column")
        << QByteArray("QFileSystemModel") << QByteArray("Date Modified")
        << QStringLiteral("วันที่แก้ไข");
    QTest::newRow("doctor's help")
        << QByteArray("QCommandLineParser") << QByteArray("Displays help on commandline options.")
        << QStringLiteral("แสดงวิธีใช้นี้");
    QTest::newRow("SQLite driver")
        << QByteArray("QSQLiteResult") << QByteArray("Unable to execute statement")
        << QStringLiteral("รันคำสั่งไม่ได้");
    QTest::newRow("empty grid") << QByteArray("DataGrid") << QByteArray("<No data to display>")
                                << QStringLiteral("<ไม่มีข้อมูล>");
    QTest::newRow("file type") << QByteArray("DatabaseSettingsDialog")
                               << QByteArray("SQLite (*.sqlite *.db)")
                               << QStringLiteral("ไฟล์ SQLite (*.sqlite *.db)");
}

void TestThaiTexts::catalogueTranslates()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, source);
    QTEST(QCoreApplication::translate(context.constData(), source.constData()), "thai");
}

// The standard error box, as the application shows it.
void TestThaiTexts::errorBoxIsThai()
{
    QStringList texts;
    whileModal<QMessageBox>(
        [] { ResultsApplication::current()->showError(QStringLiteral("ค้นข้อมูลไม่สำเร็จ")); },
        [&](QMessageBox *box) {
            // The texts are read while the box is up; done(0) then ends its modal loop, so
            // showError returns.
            texts = shownTexts(box);
            box->done(0);
        });
    // The button's Thai caption shows that the box was seen translated.
    QVERIFY(texts.contains(QStringLiteral("ตกลง")));
    checkThai(texts);
}

void TestThaiTexts::fileBrowserIsThai_data()
{
    QTest::addColumn<QFileDialog::ViewMode>("mode");
    QTest::newRow("list") << QFileDialog::List;
    QTest::newRow("details") << QFileDialog::Detail;
}

// The settings dialog's file browser, as the menu opens it, with its folder listed.
void TestThaiTexts::fileBrowserIsThai()
{
    QFETCH(QFileDialog::ViewMode, mode);
    OpenSchool school;
    QVERIFY2(school.isValid(), qPrintable(school.error()));
    // Gives the listing a folder whose type column can be read; mkdir fails if the folder already
    // exists.
    QVERIFY(QDir::current().mkdir(QStringLiteral("2569")));
    QStringList texts;
    QString folderType;
    auto *dialog = new DatabaseSettingsDialog(school.session());
    // QPointer turns the later delete into a no-op if the dialog is already gone.
    QPointer<DatabaseSettingsDialog> guard(dialog);
    whileModal<QFileDialog>(
        [dialog] { dialog->browseAccessFile(); },
        [&](QFileDialog *browser) {
            // Detail mode brings up the column headers, which shownTexts then checks.
            browser->setViewMode(mode);
            auto *list = browser->findChild<QListView *>(QStringLiteral("listView"));
            auto *model = qobject_cast<QFileSystemModel *>(list ? list->model() : nullptr);
            QVERIFY(model);
            // QFileSystemModel fills in the background, so the check retries until at least one
            // row exists.
            QTRY_VERIFY(model->rowCount(list->rootIndex()) >= 1);
            texts = shownTexts(browser);
            const QModelIndex folder =
                model->index(QDir::current().filePath(QStringLiteral("2569")), 2);
            folderType = folder.data().toString();
            // Rejecting the browser ends its modal loop, so browseAccessFile returns.
            browser->reject();
        });
    delete guard;
    QCOMPARE(folderType, QStringLiteral("โฟลเดอร์"));
    QVERIFY2(texts.contains(QStringLiteral("ชนิดไฟล์:")), qPrintable(texts.join(u'|')));
    checkThai(texts);
}

// Access files open only on Windows: elsewhere the browser starts with SQLite files.
void TestThaiTexts::fileBrowserOffersSqliteFirst()
{
    OpenSchool school;
    QVERIFY2(school.isValid(), qPrintable(school.error()));
    QStringList filters;
    QString suffix;
    auto *dialog = new DatabaseSettingsDialog(school.session());
    whileModal<QFileDialog>([dialog] { dialog->browseAccessFile(); },
                            [&](QFileDialog *browser) {
                                filters = browser->nameFilters();
                                suffix = browser->defaultSuffix();
                                browser->reject();
                            });
    delete dialog;
    const QString sqlite = QStringLiteral("ไฟล์ SQLite (*.sqlite *.db)");
    const QString access2003 = QStringLiteral("ไฟล์ Microsoft Access 2003 (*.mdb)");
    const QString access2007 = QStringLiteral("ไฟล์ Microsoft Access 2007 (*.accdb)");
#ifdef Q_OS_WIN
    // Windows reads Access files: they come first there.
    QCOMPARE(filters, (QStringList{access2003, access2007, sqlite}));
    QCOMPARE(suffix, QStringLiteral("mdb"));
#else
    // On other platforms SQLite is listed first and is the default suffix.
    QCOMPARE(filters, (QStringList{sqlite, access2003, access2007}));
    QCOMPARE(suffix, QStringLiteral("sqlite"));
#endif
}

void TestThaiTexts::contextMenusAreThai_data()
{
    QTest::addColumn<bool>("spinBox");
    QTest::newRow("line edit") << false;
    QTest::newRow("spin box") << true;
}

// The right-click menus of the settings' text fields and number fields.
void TestThaiTexts::contextMenusAreThai()
{
    QFETCH(bool, spinBox);
    QWidget window;
    auto *edit = new QLineEdit(QStringLiteral("QUIMADB.mdb"), &window);
    auto *spin = new QSpinBox(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList texts;
    if (spinBox) {
        // The spin box runs its menu as a blocking popup from its context-menu handler, so a timer
        // reads and closes the menu from inside that popup.
        QTimer closer;
        closer.setInterval(5);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (const QAction *action : menu->actions())
                    texts << action->text().section(QLatin1Char('\t'), 0, 0);
                texts.removeAll(QString());
                menu->close();
            }
        });
        closer.start();
        // A keyboard-reason event at a point inside the spin box opens the same menu as a right
        // click.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                spin->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(spin, &event);
    } else {
        // createStandardContextMenu hands the menu to the caller, so unique_ptr deletes it.
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        for (const QAction *action : menu->actions())
            texts << action->text().section(QLatin1Char('\t'), 0, 0); // without the shortcut
        texts.removeAll(QString());
    }
    QVERIFY2(texts.contains(QStringLiteral("เลือกทั้งหมด")), qPrintable(texts.join(u'|')));
    checkThai(texts);
}

// "Unable to write to <path>", from a real failed write, reaches the screen in Thai.
void TestThaiTexts::ownMessagesAreThai()
{
    QTemporaryDir dir;
    // The missing subfolder makes the write fail for real.
    const QString path = dir.filePath(QStringLiteral("missing/Config.ini"));
    QString message;
    try {
        // Expected to throw AppError; if nothing is thrown, message stays empty and the comparison
        // fails.
        IniFile(path).writeString(QStringLiteral("Database"), QStringLiteral("Provider"),
                                  QStringLiteral("MSSQL"));
    } catch (const AppError &error) {
        message = error.message();
    }
    QCOMPARE(message, QStringLiteral("เขียนไฟล์ %1 ไม่ได้").arg(path));
}

// The captions the screen shows until the first code: the form's placeholders, in Thai.
void TestThaiTexts::mainScreenBeforeTheFirstCodeIsThai()
{
    OpenSchool school;
    QVERIFY2(school.isValid(), qPrintable(school.error()));
    ResultsScreen screen(school.session());
    const auto caption = [&screen](const char *name) {
        // Read through the text property, so the check does not depend on the labels' widget
        // types.
        return screen.findChild<QWidget *>(QLatin1String(name))->property("text").toString();
    };
    QCOMPARE(caption("LabelPerson"), QStringLiteral("นักเรียน"));
    QCOMPARE(caption("LabelDetail"), QStringLiteral("รายละเอียด"));
    QCOMPARE(caption("LabelYear1"), QStringLiteral("ปีการศึกษา"));
    QCOMPARE(caption("LabelYear2"), QStringLiteral("ปีการศึกษา"));
}

int main(int argc, char *argv[])
{
    // The application must exist before the test object, so that its catalogue is in place for
    // initTestCase.
    ResultsApplication app(argc, argv);
    TestThaiTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_thaitexts.moc"
