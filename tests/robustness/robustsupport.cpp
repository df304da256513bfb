/*
 * Provides the shared tools of the robustness tests. DemoSchool builds a demo SQLite school with a
 * Config.ini in a temporary folder, then opens a short-lived side connection for each call to
 * change or inspect that file. RunningDisplay starts a SessionWorker and a ResultsScreen for that
 * folder, drives them with synthetic key events and waits until the session has answered. ErrorBox
 * collects error messages for as long as it exists. memoryInUse reports either the sanitizer heap
 * or the resident set.
 */
#include "robustsupport.h"

#include "app/resultsapplication.h"
#include "chrome/datagrid.h"
#include "display/resultsscreen.h"
#include "openschool.h"
#include "results/sessionworker.h"
#include "schoolfixture.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <functional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// GCC signals AddressSanitizer with this macro and Clang through __has_feature; both routes set
// the same flag.
#define ROBUST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROBUST_ASAN 1
#endif
#endif

#ifdef ROBUST_ASAN
// This function comes from the AddressSanitizer runtime, so it is declared and called only when
// that runtime is built in.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace Robust {

namespace {

// Opens the file on a connection of its own for the length of one call.
class SideConnection
{
public:
    // A fresh UUID in the name keeps each side connection apart from the others and from the
    // program's own connection in Qt's named-connection registry.
    explicit SideConnection(const QString &path)
        : m_name(QStringLiteral("robust-side-") + QUuid::createUuid().toString())
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        // The busy timeout is in milliseconds: for up to five seconds a lock held by another
        // connection is waited on rather than failing at once.
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        // A failed open is recorded, not thrown; apply and fingerprint check error(), while the
        // other callers simply get no rows.
        if (!m_db.open())
            m_error = m_db.lastError().text();
    }
    ~SideConnection()
    {
        m_db.close();
        // The handle must be released before removeDatabase; otherwise Qt reports that the
        // connection is still in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    SideConnection(const SideConnection &) = delete;
    SideConnection &operator=(const SideConnection &) = delete;

    const QString &error() const { return m_error; }
    const QSqlDatabase &db() const { return m_db; }

    // Calls back with each row; false when the statement failed.
    bool rows(const QString &statement,
              const QVariantList &values,
              const std::function<void(const QSqlQuery &)> &row) const
    {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        if (!query.prepare(statement))
            return false;
        // Values bind by position to the `?` placeholders, the first value to the first
        // placeholder.
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        if (!query.exec())
            return false;
        // The callback sees the query positioned on each row; a statement that returns no rows
        // still gives true.
        while (query.next())
            row(query);
        return true;
    }

private:
    QString m_name;
    QSqlDatabase m_db;
    QString m_error;
};

QString quoted(const QString &name)
{
    // Quotes an SQL identifier by doubling any embedded double quote, so a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

} // namespace

// -------------------------------------------------------------------------------------------
// DemoSchool

DemoSchool::DemoSchool(int students)
{
    // Without a folder nothing else is built, and isValid() reports false.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    DemoOptions options;
    options.students = students;
    // The demo data is built for the same fixed date RunningDisplay uses by default.
    options.today = Today;
    try {
        m_summary = createDemoDatabase(databasePath(), options);
    } catch (const std::exception &error) {
        m_error = QString::fromUtf8(error.what());
        return;
    }
    QFile config(m_dir.filePath(QStringLiteral("Config.ini")));
    if (!config.open(QIODevice::WriteOnly)) {
        m_error = config.errorString();
        return;
    }
    // Config.ini uses CRLF line ends and names the database by its bare file name, the same name
    // databasePath() joins to this folder.
    config.write(
        "[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\nDatabase File=school.sqlite\r\n");
}

QString DemoSchool::databasePath() const
{
    return m_dir.filePath(QStringLiteral("school.sqlite"));
}

QString DemoSchool::apply(const QStringList &statements) const
{
    SideConnection side(databasePath());
    if (!side.error().isEmpty())
        return side.error();
    for (const QString &statement : statements) {
        QSqlQuery query(side.db());
        // Stops at the first failure; the statements before it stay applied, since no transaction
        // wraps them.
        if (!query.exec(statement))
            return statement + QStringLiteral(": ") + query.lastError().text();
    }
    return {};
}

QVariant DemoSchool::scalar(const QString &statement, const QVariantList &values) const
{
    SideConnection side(databasePath());
    QVariant value;
    bool first = true;
    // Only the first column of the first row is kept; with no rows, a failed statement or no
    // connection the QVariant stays invalid.
    side.rows(statement, values, [&](const QSqlQuery &query) {
        if (first)
            value = query.value(0);
        first = false;
    });
    return value;
}

QMap<QString, qint64> DemoSchool::rowCounts() const
{
    SideConnection side(databasePath());
    QStringList tables;
    // The table names are read in full first, then each count runs as its own query.
    side.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              {}, [&](const QSqlQuery &query) { tables << query.value(0).toString(); });
    QMap<QString, qint64> counts;
    for (const QString &table : tables) {
        // The names come from the catalog and are quoted in case one needs it.
        side.rows(QStringLiteral("SELECT COUNT(*) FROM ") + quoted(table), {},
                  [&](const QSqlQuery &query) { counts[table] = query.value(0).toLongLong(); });
    }
    return counts;
}

QByteArray DemoSchool::fingerprint() const
{
    SideConnection side(databasePath());
    if (!side.error().isEmpty())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList tables;
    // Every catalog entry is hashed in name order, each of its four fields followed by 0x1f, so
    // that field boundaries count: "ab"+"c" hashes differently from "a"+"bc".
    side.rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name"),
              {}, [&](const QSqlQuery &query) {
                  for (int c = 0; c < 4; ++c)
                      hash.addData(query.value(c).toString().toUtf8() + '\x1f');
                  // Only tables are hashed row by row; views, indexes and triggers count through
                  // their definitions alone.
                  if (query.value(0).toString() == QLatin1String("table"))
                      tables << query.value(1).toString();
              });
    for (const QString &table : tables) {
        hash.addData(table.toUtf8() + '\x1e');
        side.rows(
            QStringLiteral("SELECT * FROM ") + quoted(table), {}, [&](const QSqlQuery &query) {
                const int columns = query.record().count();
                for (int c = 0; c < columns; ++c) {
                    const QVariant value = query.value(c);
                    // The type id keeps integer 1 apart from text "1", and the NULL marker keeps a
                    // null apart from an empty text.
                    hash.addData(QByteArray::number(value.typeId()) + ':' +
                                 (value.isNull() ? QByteArray("NULL") : value.toString().toUtf8()) +
                                 '\x1f');
                }
                // 0x1e closes each row, so the same values split into different rows give another
                // hash.
                hash.addData("\x1e");
            });
    }
    // The result is an empty QByteArray when the side connection could not open; otherwise it is
    // the 32-byte SHA-256 digest.
    return hash.result();
}

QStringList DemoSchool::currentCodes() const
{
    SideConnection side(databasePath());
    QStringList codes;
    side.rows(QStringLiteral("SELECT ComMPerson.PersonCode FROM ComMPerson "
                             "JOIN RegTClassRoom ON RegTClassRoom.PersonID = ComMPerson.PersonID "
                             "WHERE RegTClassRoom.AcademicYear = ? ORDER BY ComMPerson.PersonCode"),
              {TodaysYear}, [&](const QSqlQuery &query) { codes << query.value(0).toString(); });
    return codes;
}

QString DemoSchool::personText(const QString &code) const
{
    SideConnection side(databasePath());
    QString text;
    // SQLite's `||` yields NULL when either side is NULL, so a missing prefix also empties the
    // first name. When no person matches, the text stays empty; with several matches the last one
    // wins.
    side.rows(QStringLiteral("SELECT ComMPerson.PersonCode, ComBPrefix.PrefixName || "
                             "ComMPerson.FirstName, ComMPerson.LastName FROM ComMPerson "
                             "JOIN ComBPrefix ON ComBPrefix.PrefixID = ComMPerson.PrefixID "
                             "WHERE ComMPerson.PersonCode = ?"),
              {code}, [&](const QSqlQuery &query) {
                  text = query.value(0).toString() + QStringLiteral("   ") +
                         query.value(1).toString() + QStringLiteral("   ") +
                         query.value(2).toString();
              });
    return text;
}

QString DemoSchool::detailText(const QString &code) const
{
    SideConnection side(databasePath());
    QString text;
    side.rows(QStringLiteral("SELECT RegBCurriculum.CurriculumName, RegBClass.ClassName "
                             "FROM ComMPerson "
                             "JOIN RegTClassRoom ON RegTClassRoom.PersonID = ComMPerson.PersonID "
                             "JOIN RegBClass ON RegBClass.ClassID = RegTClassRoom.ClassID "
                             "JOIN RegBCurriculum "
                             "ON RegBCurriculum.CurriculumID = RegBClass.CurriculumID "
                             "WHERE RegTClassRoom.AcademicYear = ? AND ComMPerson.PersonCode = ?"),
              {TodaysYear, code}, [&](const QSqlQuery &query) {
                  // Gives an empty text when the student has no class room in TodaysYear; if
                  // several rows match, the last one wins.
                  text = QStringLiteral("หลักสูตร") + query.value(0).toString() +
                         QStringLiteral("  ชั้น") + query.value(1).toString();
              });
    return text;
}

QStringList DemoSchool::termCaptions(const QString &code) const
{
    SideConnection side(databasePath());
    QStringList captions;
    // GROUP BY turns the transcript's many subject rows into one caption per year and term,
    // ordered by year and then by term.
    side.rows(QStringLiteral("SELECT VRegPP1.AcademicYear, VRegPP1.TermID FROM VRegPP1 "
                             "JOIN ComMPerson ON ComMPerson.PersonID = VRegPP1.PersonID "
                             "JOIN RegTClassRoom ON RegTClassRoom.PersonID = ComMPerson.PersonID "
                             "JOIN RegBClass ON RegBClass.ClassID = RegTClassRoom.ClassID "
                             "WHERE RegTClassRoom.AcademicYear = ? AND ComMPerson.PersonCode = ? "
                             "AND VRegPP1.CurriculumID = RegBClass.CurriculumID "
                             "GROUP BY VRegPP1.AcademicYear, VRegPP1.TermID "
                             "ORDER BY VRegPP1.AcademicYear, VRegPP1.TermID"),
              {TodaysYear, code}, [&](const QSqlQuery &query) {
                  captions << QStringLiteral("ปีการศึกษา %1   ภาคเรียนที่ %2")
                                  .arg(query.value(0).toString(), query.value(1).toString());
              });
    return captions;
}

// -------------------------------------------------------------------------------------------
// ErrorBox

ErrorBox::ErrorBox()
{
    // ResultsApplication::current() must already exist. The presenter captures this object, which
    // is why the destructor replaces it.
    ResultsApplication::current()->setErrorPresenter(
        [this](const QString &message) { messages << message; });
}

ErrorBox::~ErrorBox()
{
    // Any later error lands nowhere rather than in a blocking box.
    ResultsApplication::current()->setErrorPresenter([](const QString &) {});
}

// -------------------------------------------------------------------------------------------
// RunningDisplay

RunningDisplay::RunningDisplay(const QString &dir, const QDate &today)
    : m_cwd(std::make_unique<CurrentDirectory>(dir))
    , m_today(today)
{}

RunningDisplay::~RunningDisplay()
{
    // The form is destroyed first, then the session it was built on, and m_cwd last of all.
    m_form.reset();
    m_session.reset();
    m_cwd.reset();
}

bool RunningDisplay::start()
{
    const QDate today = m_today;
    // The session's clock always returns the fixed date, captured by value.
    m_session = std::make_unique<SessionWorker>([today] { return today; });
    // Using the session as the context object ends this connection when the session is destroyed.
    QObject::connect(m_session.get(), &SessionWorker::lookedUp, m_session.get(),
                     [this](const LookupOutcome &outcome) {
                         m_lastLookup = outcome;
                         ++m_lookups;
                     });
    // The session is opened before the form exists, and what it reports is shown through the error
    // presenter.
    m_start = OpenSchool::open(*m_session);
    // Without the settings dialog start-up would bring up: the reason goes to the error box.
    if (!m_start.isConnected())
        ResultsApplication::current()->showError(m_start.connectFailure);
    else if (!m_start.schoolFailure.isEmpty())
        ResultsApplication::current()->showError(m_start.schoolFailure);
    m_form = std::make_unique<ResultsScreen>(*m_session);
    m_form->findChild<QTimer *>(QStringLiteral("IdleTimer"))->stop();
    m_form->setSchoolName(m_start.schoolName);
    m_form->show();
    // Settling first makes start-up reads finish before the window is expected on screen.
    if (!settle() || !QTest::qWaitForWindowExposed(m_form.get()))
        return false;
    m_form->activateWindow();
    return QTest::qWaitForWindowActive(m_form.get());
}

// A timer of its own rather than QTimer::singleShot: each of those would stay registered for its
// whole time-out after the answer, and ten thousand lookups would count as growing memory.
bool RunningDisplay::settle() const
{
    if (m_session->isIdle())
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    // The loop ends on whichever comes first: the session going idle or the 30-second limit.
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(m_session.get(), &SessionWorker::idle, &loop, &QEventLoop::quit);
    limit.start(30000);
    loop.exec();
    // The state is checked again after the loop, so a loop ended by the time-out returns false.
    return m_session->isIdle();
}

QWidget *RunningDisplay::keyTarget() const
{
    QWidget *focus = QApplication::focusWidget();
    // When focus sits in another window, such as a dialog, keys go to the form itself.
    if (focus && focus->window() == m_form.get())
        return focus;
    return m_form.get();
}

void RunningDisplay::type(const QString &text) const
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar key = text.at(i);
        const char latin = key.toLatin1();
        // toLatin1 gives 0 for characters outside Latin-1, and char may be signed, so only
        // printable ASCII from 0x20 to 0x7e passes. A Thai letter, for example, goes through the
        // text event below.
        if (latin >= 0x20 && latin < 0x7f) {
            QTest::keyClick(keyTarget(), latin);
            continue;
        }
        // A character beyond the first plane comes as its two halves in one event.
        const bool pair =
            key.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        QTest::sendKeyEvent(QTest::Click, keyTarget(), Qt::Key_unknown, text.mid(i, pair ? 2 : 1),
                            Qt::NoModifier);
        if (pair)
            ++i;
    }
}

void RunningDisplay::typeAtOnce(const QString &text) const
{
    // The text is not split, so the target receives every character in a single event.
    QTest::sendKeyEvent(QTest::Click, keyTarget(), Qt::Key_unknown, text, Qt::NoModifier);
}

void RunningDisplay::pressEnter() const
{
    QTest::keyClick(keyTarget(), Qt::Key_Return);
    // A time-out only warns; callers notice it through lookups() or the screen's contents.
    if (!settle())
        qWarning("the session did not answer");
}

QString RunningDisplay::pressEnterAlone() const
{
    const int before = m_lookups;
    pressEnter();
    // Anything but exactly one new answer returns a count such as "(0 answers)" or "(2 answers)"
    // in place of a code.
    if (m_lookups != before + 1)
        return QStringLiteral("(%1 answers)").arg(m_lookups - before);
    return m_lastLookup.code;
}

QString RunningDisplay::text(const char *labelName) const
{
    const auto *label = m_form->findChild<QLabel *>(QLatin1String(labelName));
    if (!label)
        qFatal("no label %s", labelName);
    // A label cut to its width keeps its whole text as its accessible name: which characters
    // fit depends on the fonts of the machine (Wine's are wider than the design's).
    return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
}

QString RunningDisplay::schoolShown() const
{
    const auto *label = m_form->findChild<QWidget *>(QStringLiteral("LabelSchoolName"));
    if (!label)
        qFatal("no LabelSchoolName");
    // Reading the "text" property works for any widget that has one; a missing property gives an
    // empty text.
    return label->property("text").toString();
}

int RunningDisplay::gridRows(const char *gridName) const
{
    const auto *grid = m_form->findChild<DataGrid *>(QLatin1String(gridName));
    if (!grid)
        qFatal("no grid %s", gridName);
    return grid->model()->rowCount();
}

QStringList RunningDisplay::gridRow(const char *gridName, int row) const
{
    const auto *grid = m_form->findChild<DataGrid *>(QLatin1String(gridName));
    if (!grid)
        qFatal("no grid %s", gridName);
    const QAbstractItemModel *model = grid->model();
    QStringList cells;
    // A row past the end gives an empty list rather than invalid indexes.
    if (row >= model->rowCount())
        return cells;
    for (int column = 0; column < model->columnCount(); ++column)
        cells << model->index(row, column).data().toString();
    return cells;
}

// -------------------------------------------------------------------------------------------
// Memory

bool memoryIsHeap()
{
#ifdef ROBUST_ASAN
    // true means memoryInUse() counts heap bytes; false means it counts resident pages.
    return true;
#else
    return false;
#endif
}

qint64 memoryInUse()
{
#ifdef ROBUST_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The second field of statm is the resident page count; simplified() folds the trailing
    // newline into the split, so for "1000 250 …" pages is 250.
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 pages = fields.value(1).toLongLong(&ok);
    if (!ok)
        return -1;
#ifdef Q_OS_UNIX
    // On Unix the page size comes from the system, so 250 pages of 4096 bytes give 1,024,000
    // bytes.
    return pages * qint64(sysconf(_SC_PAGESIZE));
#else
    // Outside Unix a page size of 4096 bytes is assumed.
    return pages * 4096;
#endif
#endif
}

} // namespace Robust
