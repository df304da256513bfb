/*
 * Runs the display's own start through SchoolDatabase, with a recovery handler that records a
 * failed open instead of asking, and turns every check into a Line. run fixes the order: config
 * file, engine, connection, and only on a live connection the statements, school record, current
 * year and class rooms, the two parameters and an optional student lookup. Each Line goes through
 * add, which also hands it to the sink at once. Later checks read earlier results through
 * failed(), and checkParam's code length decides how showStudent cuts the code. Static helpers
 * turn the finished lines into an exit code, printed text and a summary.
 */
#include "doctor/databasedoctor.h"

#include "data/apperror.h"
#include "data/dbconnection.h"
#include "data/dbquery.h"
#include "data/displaysettings.h"
#include "data/regularfile.h"
#include "data/schooldatabase.h"
#include "data/statements.h"
#include "data/systemparameters.h"
#include "data/tointor.h"
#include "results/resultssession.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariantList>

#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

using Status = DatabaseDoctor::Status;
using Line = DatabaseDoctor::Line;

// Parameter values no row can match, so that a statement only proves that what it names exists.
const int NoId = -1;
const QString NoCode = QStringLiteral("#-none-#");

// Builds the transcript check's column list from Statements::TranscriptColumns, so the names
// checked are the ones that list holds.
QStringList transcriptColumns()
{
    QStringList columns;
    for (const char *column : Statements::TranscriptColumns)
        columns << QLatin1String(column);
    return columns;
}

// One of the display's statements, with what it reads.
struct StatementCheck
{
    QString name;
    DbQuery::StatementText statement;
    QString sources; // the tables and views it reads
    // Bound in order to the statement's placeholders; with NoId and NoCode the select returns no
    // row, yet it still fails if a table, view or column it names is missing.
    QVariantList params;
    QStringList columns; // the columns the display reads by name
    QString alsoChecked; // what running it proves beyond those columns
    QString onFailure;   // empty when a failure breaks the display; else how the display goes on
};

const QList<StatementCheck> &statementChecks()
{
    // Built once, on first call; entries are run and reported in this order. Only readParam and
    // editParam carry onFailure, so only their failures are reported as notes.
    static const QList<StatementCheck> checks{
        {QStringLiteral("school"),
         &Statements::school,
         QStringLiteral("ComMSchool"),
         {},
         {QStringLiteral("SchoolName"), QStringLiteral("Term1Date"), QStringLiteral("Term2Date")},
         {},
         {}},
        {QStringLiteral("readParam"),
         &Statements::readParam,
         QStringLiteral("SysMParam"),
         {NoId, NoId},
         {QStringLiteral("ParamValue")},
         {},
         QStringLiteral("จอแสดงผลใช้ค่าเริ่มต้นของเวลาดับหน้าจอและความยาวรหัส")},
        {QStringLiteral("editParam"),
         &Statements::editParam,
         QStringLiteral("SysMParam"),
         {NoId, NoId},
         {},
         {},
         QStringLiteral("หน้าตั้งค่าบันทึกเวลาดับหน้าจอและความยาวรหัสไม่ได้")},
        {QStringLiteral("person"),
         &Statements::person,
         QStringLiteral("ComMPerson, ComBPrefix, RegTClassRoom, RegBClass, RegBCurriculum"),
         {NoId, NoCode},
         {QStringLiteral("PersonID"), QStringLiteral("PersonCode"), QStringLiteral("FirstName"),
          QStringLiteral("LastName"), QStringLiteral("CurriculumName"), QStringLiteral("ClassName"),
          QStringLiteral("CurriculumID")},
         {},
         {}},
        {QStringLiteral("gpaGroup"),
         &Statements::gpaGroup,
         QStringLiteral("VRegGPASubjectGroup"),
         {NoId, NoId},
         {QStringLiteral("ThaiGPA"), QStringLiteral("MathGPA"), QStringLiteral("ScienceGPA"),
          QStringLiteral("SocialGPA"), QStringLiteral("HealthGPA"), QStringLiteral("ArtGPA"),
          QStringLiteral("JobGPA"), QStringLiteral("EngGPA"), QStringLiteral("GPA")},
         {},
         {}},
        {QStringLiteral("termList"),
         &Statements::termList,
         QStringLiteral("VRegPP1"),
         {NoId, NoId},
         {QStringLiteral("AcademicYear"), QStringLiteral("TermID"), QStringLiteral("TermName")},
         QStringLiteral("จัดกลุ่มและเรียงตาม AcademicYear, TermID ได้"),
         {}},
        {QStringLiteral("transcript"),
         &Statements::transcript,
         QStringLiteral("VRegPP1"),
         {NoId, NoId, NoId},
         transcriptColumns(),
         QStringLiteral("เรียงตาม SubjectTypeID, SubjectGroupID, ReportSubjectCode ได้"),
         {}},
        {QStringLiteral("termTotals"),
         &Statements::termTotals,
         QStringLiteral("VRegGPATerm"),
         {NoId, NoId, NoId},
         {QStringLiteral("CreditAll"), QStringLiteral("GPA")},
         {},
         {}},
    };
    return checks;
}

// A driver's message on one line, without the secrets the connection keeps out of its own.
QString withoutPassword(const DbConnection &connection, const QString &text)
{
    QString message = connection.withoutSecrets(text);
    // Joins a multi-line driver message into one: any run of CR/LF, with the blanks around it,
    // becomes one space, so "a\r\n  b" turns into "a b".
    message.replace(QRegularExpression(QStringLiteral("\\s*[\\r\\n]+\\s*")), QStringLiteral(" "));
    return message.trimmed();
}

QStringList missingColumns(const QSqlRecord &record, const QStringList &columns)
{
    // QSqlRecord::indexOf gives -1 for an absent name; missing names keep the order of the check's
    // list.
    QStringList missing;
    for (const QString &column : columns)
        if (record.indexOf(column) < 0)
            missing << column;
    return missing;
}

QString passedText(const StatementCheck &check)
{
    QString text = QStringLiteral("ใช้ได้");
    if (!check.columns.isEmpty())
        text +=
            QStringLiteral(" มีคอลัมน์ที่จอแสดงผลอ่านครบ: ") + check.columns.join(QStringLiteral(", "));
    if (!check.alsoChecked.isEmpty())
        text += QStringLiteral("; ") + check.alsoChecked;
    return text;
}

Line statementLine(DbConnection *connection, const StatementCheck &check)
{
    const QString id = QStringLiteral("statement:") + check.name;
    const QString head = QStringLiteral("คำสั่ง %1 (อ่าน %2): ").arg(check.name, check.sources);
    // A failure is Fails unless the check names how the display goes on; then it is a Note, with
    // that consequence appended to the text.
    const Status failure = check.onFailure.isEmpty() ? Status::Fails : Status::Note;
    const QString consequence =
        check.onFailure.isEmpty() ? QString() : QStringLiteral(" — ") + check.onFailure;
    DbQuery query(connection, check.statement);
    try {
        // Any exception from preparing or running the statement becomes the failure line, with the
        // driver's text stripped of secrets and joined onto one line.
        query.select(check.params);
    } catch (const std::exception &error) {
        return {id, failure,
                head + QStringLiteral("ใช้ไม่ได้: ") +
                    withoutPassword(*connection, QString::fromUtf8(error.what())) + consequence};
    }
    // Checked on the result's record, which describes the columns even when no row came back, as
    // it does with the NoId parameters.
    const QStringList missing = missingColumns(query.columns(), check.columns);
    if (!missing.isEmpty())
        return {id, failure,
                head + QStringLiteral("ไม่มีคอลัมน์ ") + missing.join(QStringLiteral(", ")) +
                    consequence};
    return {id, Status::Holds, head + passedText(check)};
}

// "dd/MM" with two digits each, as the term rule compares them; blanks after it do no harm.
bool isTermDate(const QString &text)
{
    // Two digits, a slash, two digits, then only spaces. Group 1 is the day and group 2 the month;
    // year 2000 is a leap year, so "29/02" passes while "31/04" and "5/05" do not.
    static const QRegularExpression form(QStringLiteral("^([0-9]{2})/([0-9]{2}) *$"));
    const QRegularExpressionMatch match = form.match(text);
    return match.hasMatch() &&
           QDate(2000, match.captured(2).toInt(), match.captured(1).toInt()).isValid();
}

bool isWholeNumber(const QString &text)
{
    // True only when the result does not depend on the fallback. "30" gives 30 both times; text
    // toIntOr cannot read gives 0 against 1 and is rejected.
    return toIntOr(text, 0) == toIntOr(text, 1);
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// " (เจ้าของ kiosk กลุ่ม kiosk สิทธิ์ 0600)", so that the technician sees whom to give it to.
QString ownerAndMode(const QString &path)
{
#ifdef Q_OS_UNIX
    // stat supplies numeric ids when QFileInfo cannot name the owner or group. If stat fails, the
    // suffix is empty and the message simply goes without it.
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    const QFileInfo file(path);
    const QString owner = file.owner().isEmpty() ? QString::number(info.st_uid) : file.owner();
    const QString group = file.group().isEmpty() ? QString::number(info.st_gid) : file.group();
    // st_mode & 07777 keeps the permission bits plus setuid, setgid and sticky, printed in octal
    // and padded to four digits, e.g. "0600".
    return QStringLiteral(" (เจ้าของ %1 กลุ่ม %2 สิทธิ์ %3)")
        .arg(owner, group,
             QString::number(info.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')));
#else
    Q_UNUSED(path)
    return {};
#endif
}

QString shownValue(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("(ว่าง)") : text;
}

} // namespace

DatabaseDoctor::DatabaseDoctor()
    : m_today([] { return QDate::currentDate(); })
{}

DatabaseDoctor::~DatabaseDoctor() = default;

QList<DatabaseDoctor::Line> DatabaseDoctor::run()
{
    // Everything is reset so run can be called again. m_codeLength goes back to the default, so a
    // run that never reaches the parameter check leaves the default in place.
    m_lines.clear();
    m_codeLength = SystemParameters::DefaultCodeLength;
    m_schoolDb = std::make_unique<SchoolDatabase>();
    // Must come first: checkConfig and describeEngine read settings and the connection from the
    // opened SchoolDatabase. The failure text waits until checkConnection reports it.
    const QString failure = openDatabase();
    checkConfig();
    describeEngine();
    checkConnection(failure);
    // Every later check queries the database, so none runs without a connection; the run then ends
    // with the config, engine and connection lines only.
    if (connection()->isConnected()) {
        checkStatements();
        checkSchool();
        checkCurrentYear();
        checkParam(SystemParameters::ScreenOffIndex, QStringLiteral("เวลาดับหน้าจอ (วินาที)"),
                   SystemParameters::DefaultScreenOffSeconds);
        // Kept for showStudent, which cuts the typed code to this length just as the screen does.
        m_codeLength =
            checkParam(SystemParameters::CodeLengthIndex, QStringLiteral("ความยาวรหัสนักเรียน"),
                       SystemParameters::DefaultCodeLength);
        if (!m_studentCode.isEmpty())
            showStudent();
    }
    // The database is closed at the end of each run. exchange hands over the lines and leaves
    // m_lines empty.
    m_schoolDb.reset();
    return std::exchange(m_lines, {});
}

// The display's own start: Config.ini, the connection and the school record. A failed open is
// recorded instead of bringing up the settings dialog.
QString DatabaseDoctor::openDatabase()
{
    QString failure;
    m_schoolDb->setClock(m_today);
    // Returning false declines the retry, so open does not ask the user again; the text of the
    // failure is captured for checkConnection.
    m_schoolDb->setRecoveryHandler([&failure](const QString &text) {
        failure = text;
        return false;
    });
    try {
        m_schoolDb->open();
    } catch (const std::exception &) {
        // The school record is read again with the statements, which report the error.
    }
    // The handler holds a reference to the local failure, so it is removed before that variable
    // goes out of scope.
    m_schoolDb->setRecoveryHandler({});
    return failure;
}

void DatabaseDoctor::add(const QString &id, Status status, const QString &text)
{
    // The sink gets the stored copy right after it is appended, so lines reach it in report order.
    m_lines.append({id, status, text});
    if (m_sink)
        m_sink(m_lines.constLast());
}

bool DatabaseDoctor::failed(const QString &id) const
{
    // Only a Fails line counts; a Note under the same id does not block the checks that depend on
    // it.
    for (const Line &line : m_lines)
        if (line.id == id && line.status == Status::Fails)
            return true;
    return false;
}

DbConnection *DatabaseDoctor::connection() const
{
    return m_schoolDb->connection();
}

QString DatabaseDoctor::driverText(const QString &message) const
{
    return withoutPassword(*connection(), message);
}

void DatabaseDoctor::checkConfig()
{
    const DisplaySettings &settings = m_schoolDb->settings();
    const QString problem = settings.fileProblem();
    // A file that failed to load ends the config checks here, so provider, permissions and
    // unusable values are not checked against defaults.
    if (settings.fileFailed()) {
        // The display would run on defaults nobody chose: no kiosk mode, no PIN, another database.
        add(QStringLiteral("config"), Status::Fails,
            problem + ownerAndMode(settings.configPath) +
                QStringLiteral(": จอแสดงผลจะใช้ค่าเริ่มต้นทั้งหมดแทนค่าในไฟล์"));
        return;
    }
    if (!problem.isEmpty()) {
        add(QStringLiteral("config"), Status::Note, problem + QStringLiteral(": ใช้ค่าเริ่มต้นทั้งหมด"));
        return;
    }
    add(QStringLiteral("config"), Status::Holds,
        QStringLiteral("พบ Config.ini: %1").arg(settings.configPath));
    checkProvider(settings);
    checkConfigPermissions(settings);
    // Each rejected value gets its own id, "config:<section>/<name>", and is a Note, because the
    // display falls back to the default shown.
    for (const DisplaySettings::Unusable &value : settings.unusable)
        add(QStringLiteral("config:%1/%2").arg(value.key.section, value.key.name), Status::Note,
            QStringLiteral("%1 = %2 ใช้ไม่ได้ (ต้องเป็น%3): ใช้ค่าเริ่มต้น %4")
                .arg(value.key.text(), quoted(value.value), value.expected, value.used));
}

// Only the exact text selects the database file: "msaccess" quietly means SQL Server.
void DatabaseDoctor::checkProvider(const DisplaySettings &settings)
{
    // QString equality is exact and case-sensitive, so any other spelling falls through to the
    // note.
    if (settings.provider == DisplaySettings::AccessProvider ||
        settings.provider == DisplaySettings::SqlServerProvider)
        return;
    add(QStringLiteral("config:provider"), Status::Note,
        QStringLiteral("%1 = %2 ไม่ใช่ %3 หรือ %4: จอแสดงผลจึงใช้ SQL Server "
                       "(ไฟล์ฐานข้อมูลใช้เมื่อเขียน %3 ตรงตัวเท่านั้น)")
            .arg(DisplaySettings::ProviderKey.text(), quoted(settings.provider),
                 DisplaySettings::AccessProvider, DisplaySettings::SqlServerProvider));
}

void DatabaseDoctor::checkConfigPermissions(const DisplaySettings &settings)
{
#ifdef Q_OS_UNIX
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions permissions = QFileInfo(settings.configPath).permissions();
    // Noted only when the file holds a password and group or others can read it.
    if (!settings.storesPassword || !(permissions & others))
        return;
    const int bits = int(permissions.toInt());
    // Qt's permission flags are hex nibbles: owner in bits 12–14, group in 4–6, others in 0–2; the
    // "user" nibble is skipped. Owner read/write plus group and other read is 0x6044, giving
    // 6*64+4*8+4 = 420, printed as "0644".
    const int mode = ((bits >> 12) & 7) * 64 + ((bits >> 4) & 7) * 8 + (bits & 7);
    add(QStringLiteral("config:permissions"), Status::Note,
        QStringLiteral("Config.ini เก็บรหัสผ่าน แต่ผู้ใช้อื่นอ่านได้ (สิทธิ์ %1): "
                       "ควรให้เจ้าของอ่านได้ผู้เดียว เช่น chmod 600 %2")
            .arg(QString::number(mode, 8).rightJustified(4, QLatin1Char('0')),
                 settings.configPath));
#else
    Q_UNUSED(settings)
#endif
}

void DatabaseDoctor::describeEngine()
{
    const DbConnection &db = *connection();
    QString text;
    // For a database file, a missing path or a non-regular file fails here and skips the engine
    // line. Otherwise the file's content decides between SQLite and Access.
    if (db.provider() == DbConnection::Provider::DatabaseFile) {
        const QString file = db.databaseName();
        if (!QFileInfo::exists(file)) {
            add(QStringLiteral("engine"), Status::Fails,
                QStringLiteral("ฐานข้อมูล: ไม่พบไฟล์ %1 (%2=%3)")
                    .arg(file, DisplaySettings::ProviderKey.name, DisplaySettings::AccessProvider));
            return;
        }
        if (RegularFile::isIrregular(file)) {
            add(QStringLiteral("engine"), Status::Fails,
                QStringLiteral("ฐานข้อมูล: %1 ไม่ใช่ไฟล์ปกติ (เช่น เป็นโฟลเดอร์)").arg(file));
            return;
        }
        if (DbConnection::isSqliteFile(file))
            text = QStringLiteral("ฐานข้อมูล: ไฟล์ SQLite %1").arg(file);
        else
            text = QStringLiteral("ฐานข้อมูล: ไฟล์ Microsoft Access %1 (ผ่าน ODBC)").arg(file);
    } else {
        // The server line lists every connection setting except the password.
        text = QStringLiteral("ฐานข้อมูล: SQL Server ผ่าน ODBC ไดรเวอร์ %1 เซิร์ฟเวอร์ %2 "
                              "ฐานข้อมูล %3 ผู้ใช้ %4 (ไม่แสดงรหัสผ่าน) รอเชื่อมต่อไม่เกิน %5 วินาที")
                   .arg(db.odbcDriver(), db.server(), db.databaseName(), db.username())
                   .arg(db.timeoutSeconds());
    }
    add(QStringLiteral("engine"), Status::Holds, text);
}

void DatabaseDoctor::checkConnection(const QString &failure)
{
    if (connection()->isConnected()) {
        add(QStringLiteral("connection"), Status::Holds, QStringLiteral("เชื่อมต่อฐานข้อมูลได้"));
        return;
    }
    // An empty failure means the recovery handler was never called, so no reason is known.
    const QString reason = failure.isEmpty() ? QStringLiteral("ไม่ทราบสาเหตุ") : failure;
    add(QStringLiteral("connection"), Status::Fails,
        QStringLiteral("เชื่อมต่อฐานข้อมูลไม่ได้: ") + driverText(reason));
}

void DatabaseDoctor::checkStatements()
{
    // Each statement is reported even after an earlier one fails; the school and year checks look
    // up "statement:school" afterwards.
    for (const StatementCheck &check : statementChecks()) {
        const Line line = statementLine(connection(), check);
        add(line.id, line.status, line.text);
    }
}

void DatabaseDoctor::checkSchool()
{
    // Skipped when the school statement already failed, since that error is already reported.
    if (failed(QStringLiteral("statement:school")))
        return;
    DbQuery query(connection(), &Statements::school);
    const QList<DbRow> rows = query.select();
    if (rows.isEmpty()) {
        add(QStringLiteral("school"), Status::Fails,
            QStringLiteral("ComMSchool ไม่มีแถว: จอแสดงผลจะไม่มีชื่อโรงเรียน "
                           "และไม่มีวันเปิดภาคเรียนที่ใช้คิดปีการศึกษา"));
        return;
    }
    const DbRow &school = rows.first();
    const QString name = school.text(QStringLiteral("SchoolName"));
    // With several rows the display takes the first, so a good name with extra rows is only a
    // Note. An empty name fails however many rows there are.
    const QString which =
        rows.size() == 1 ? QStringLiteral("ComMSchool มี 1 แถว")
                         : QStringLiteral("ComMSchool มี %1 แถว จอแสดงผลใช้แถวแรก").arg(rows.size());
    if (name.trimmed().isEmpty())
        add(QStringLiteral("school"), Status::Fails,
            which + QStringLiteral(" แต่ไม่มีชื่อโรงเรียน (SchooPrefix + SchoolName ว่าง)"));
    else
        add(QStringLiteral("school"), rows.size() == 1 ? Status::Holds : Status::Note,
            which + QStringLiteral(": ") + name);
    // The dates are checked even when the name is empty; they drive the academic year
    // independently of it.
    checkSchoolDates(school.text(QStringLiteral("Term1Date")),
                     school.text(QStringLiteral("Term2Date")));
}

void DatabaseDoctor::checkSchoolDates(const QString &term1Date, const QString &term2Date)
{
    const QString dates = QStringLiteral("วันเปิดภาคเรียน Term1Date %1 และ Term2Date %2")
                              .arg(quoted(term1Date), quoted(term2Date));
    if (isTermDate(term1Date) && isTermDate(term2Date)) {
        add(QStringLiteral("school:dates"), Status::Holds, dates + QStringLiteral(" อยู่ในรูป dd/MM"));
        return;
    }
    QStringList wrong;
    // Names only the bad fields: "1/5" in Term1Date with a good Term2Date lists Term1Date alone.
    if (!isTermDate(term1Date))
        wrong << QStringLiteral("Term1Date");
    if (!isTermDate(term2Date))
        wrong << QStringLiteral("Term2Date");
    add(QStringLiteral("school:dates"), Status::Fails,
        dates + QStringLiteral(": %1 ไม่อยู่ในรูป dd/MM (วันและเดือนเลขสองหลัก เช่น 16/05) "
                               "จอแสดงผลจะคิดปีการศึกษาผิด")
                    .arg(wrong.join(QStringLiteral(" และ "))));
}

void DatabaseDoctor::checkCurrentYear()
{
    if (failed(QStringLiteral("statement:school")))
        return;
    // m_today is the clock given to the school database, so the printed date is the one the year
    // was worked out from.
    const int year = m_schoolDb->currentYear();
    add(QStringLiteral("year"), Status::Holds,
        QStringLiteral("วันนี้ %1 อยู่ในปีการศึกษา %2 ตามวันเปิดภาคเรียนของโรงเรียน")
            .arg(m_today().toString(QStringLiteral("dd/MM/yyyy")))
            .arg(year));
    checkClassRooms(year);
}

void DatabaseDoctor::checkClassRooms(int academicYear)
{
    const QString id = QStringLiteral("classroom");
    DbQuery count(connection(), &Statements::classRoomCount);
    QList<DbRow> rows;
    try {
        rows = count.select({academicYear});
    } catch (const std::exception &error) {
        add(id, Status::Fails,
            QStringLiteral("นับนักเรียนใน RegTClassRoom ไม่ได้: ") +
                driverText(QString::fromUtf8(error.what())));
        return;
    }
    // The count is read from the first column of the first row; no row at all counts as zero
    // students and fails.
    const int students = rows.isEmpty() ? 0 : rows.first().at(0).toInt();
    if (students > 0)
        add(id, Status::Holds,
            QStringLiteral("นักเรียนที่มีห้องเรียนในปีการศึกษา %1 (RegTClassRoom): %2 คน")
                .arg(academicYear)
                .arg(students));
    else
        add(id, Status::Fails,
            QStringLiteral("ไม่มีนักเรียนที่มีห้องเรียนในปีการศึกษา %1 (RegTClassRoom): "
                           "จอแสดงผลจะหารหัสใดไม่พบ")
                .arg(academicYear));
}

// Returns the value the display will use.
int DatabaseDoctor::checkParam(int paramIndex, const QString &what, int defaultValue)
{
    const int paramId = SystemParameters::ParamId;
    // The id is "params:<ParamId>,<index>", one per parameter, so the two parameter lines stay
    // apart.
    const QString id = QStringLiteral("params:%1,%2").arg(paramId).arg(paramIndex);
    const QString head =
        QStringLiteral("SysMParam (%1,%2) %3").arg(paramId).arg(paramIndex).arg(what);
    const QString fallback = QStringLiteral(" จอแสดงผลใช้ค่าเริ่มต้น %1").arg(defaultValue);
    DbQuery param(connection(), &Statements::readParam);
    QString text;
    try {
        const QList<DbRow> rows = param.select({paramId, paramIndex});
        // No row is a Note, not a failure: the display uses the default, but the settings page
        // then has no row to save into.
        if (rows.isEmpty()) {
            add(id, Status::Note,
                head + QStringLiteral(": ไม่มีแถวนี้") + fallback +
                    QStringLiteral(" และหน้าตั้งค่าบันทึกค่านี้ไม่ได้"));
            return defaultValue;
        }
        text = rows.first().text(QStringLiteral("ParamValue"));
    } catch (const std::exception &) {
        add(id, Status::Note, head + QStringLiteral(": อ่านไม่ได้") + fallback);
        return defaultValue;
    }
    // Text that is not a whole number is reported and replaced by the default rather than passed
    // on, so the returned value is always one the display would really use.
    if (!isWholeNumber(text)) {
        add(id, Status::Note,
            head + QStringLiteral(": ค่า %1 ไม่ใช่จำนวนเต็ม").arg(quoted(text)) + fallback);
        return defaultValue;
    }
    const int value = toIntOr(text, defaultValue);
    reportParamValue(id, head, paramIndex, value);
    return value;
}

void DatabaseDoctor::reportParamValue(const QString &id,
                                      const QString &what,
                                      int paramIndex,
                                      int value)
{
    const QString text = what + QStringLiteral(" = %1").arg(value);
    // A positive value holds. Zero or less is only odd for the screen-off time, but for the code
    // length it means showStudent, like the screen, cuts every code to nothing.
    if (value > 0)
        add(id, Status::Holds, text);
    else if (paramIndex == SystemParameters::ScreenOffIndex)
        add(id, Status::Note, text + QStringLiteral(": จอจะว่างภายในวินาทีเดียวหลังแสดงผล"));
    else
        add(id, Status::Fails, text + QStringLiteral(": จอแสดงผลจะใช้รหัสว่าง จึงหาใครไม่พบ"));
}

// As the screen takes a typed code: only the last CodeLength characters count.
void DatabaseDoctor::showStudent()
{
    // qMax clamps a negative length to 0. With length 5, "1234567" becomes "34567".
    const QString code = m_studentCode.right(qMax(m_codeLength, 0));
    try {
        showPerson(code);
    } catch (const std::exception &error) {
        add(QStringLiteral("show"), Status::Fails,
            QStringLiteral("แสดงรหัส %1 ไม่ได้: ").arg(code) +
                driverText(QString::fromUtf8(error.what())));
    }
}

void DatabaseDoctor::showPerson(const QString &code)
{
    const int year = m_schoolDb->currentYear();
    ResultsSession session(*m_schoolDb);
    // The first Enter press: finds the student and the first page of terms.
    const LookupOutcome first = session.enter(code);
    QString head = QStringLiteral("รหัส %1 ในปีการศึกษา %2").arg(code).arg(year);
    if (code != m_studentCode)
        head +=
            QStringLiteral(" (จาก %1: จอแสดงผลใช้ %2 ตัวท้าย)").arg(m_studentCode).arg(m_codeLength);
    if (!first.student) {
        // A lookup failure with no student is thrown so showStudent reports it as Fails with the
        // driver text.
        if (!first.failure.isEmpty())
            throw AppError(first.failure);
        // A code nobody has is an answer, not a fault of the database.
        add(QStringLiteral("show"), Status::Note,
            head + QStringLiteral(": ไม่พบนักเรียนรหัสนี้ในปีการศึกษานี้ จอแสดงผลจะว่าง"));
        return;
    }
    const StudentSummary &student = *first.student;
    if (student.matchingRows > 1)
        add(QStringLiteral("show"), Status::Note,
            head + QStringLiteral(": พบ %1 แถว จอแสดงผลใช้แถวแรก:").arg(student.matchingRows));
    else
        add(QStringLiteral("show"), Status::Holds, head + QStringLiteral(": จอแสดงผลจะแสดง"));
    add(QStringLiteral("show:person"), Status::Shown, student.nameLine);
    add(QStringLiteral("show:detail"), Status::Shown, student.detailLine);
    // With a failure and nothing to page through, the remaining lines would be empty, so it is
    // thrown now. Otherwise the failure is thrown by showTerms after the terms it could show.
    if (!first.failure.isEmpty() && first.page.termCount == 0 && first.page.terms[0].isBlank())
        throw AppError(first.failure);
    showAverages(student);
    showTerms(session, first);
}

void DatabaseDoctor::showAverages(const StudentSummary &student)
{
    if (!student.hasAverages) {
        add(QStringLiteral("show:averages"), Status::Shown,
            QStringLiteral("(VRegGPASubjectGroup ไม่มีแถวของนักเรียนคนนี้: ช่องเกรดเฉลี่ยว่าง)"));
        return;
    }
    QStringList parts;
    // AverageGroups and averages are paired by index; an empty average is printed as the blank
    // marker instead of nothing.
    for (std::size_t i = 0; i < AverageGroups.size(); ++i)
        parts << QString::fromUtf8(AverageGroups[i].caption) + QLatin1Char(' ') +
                     shownValue(student.averages[i]);
    add(QStringLiteral("show:averages"), Status::Shown, parts.join(QStringLiteral("   ")));
}

// Every term the screen pages through, as the same code entered again and again shows them, two
// to a press of Enter; a term without subjects leaves its half blank.
void DatabaseDoctor::showTerms(ResultsSession &session, const LookupOutcome &first)
{
    // More presses than any school has terms: a list that never ends is not followed for ever.
    constexpr int MaxPresses = 1000;
    LookupOutcome outcome = first;
    int slot = 0;
    for (int press = 1; press <= MaxPresses; ++press) {
        // Slot numbers run on across presses, so every term gets its own id and the presses stay
        // in screen order.
        for (int i = 0; i < outcome.page.termCount; ++i)
            showTerm(++slot, press, outcome.page.terms[std::size_t(i)]);
        // Thrown only after this page's terms are printed, so the lines already shown stay in the
        // report.
        if (!outcome.failure.isEmpty())
            throw AppError(outcome.failure);
        // A page with fewer than two terms is the last one, and a session without a person has
        // nothing more to show. With pages of 2, 2 and 1 terms, three presses give slots 1 to 5.
        if (outcome.page.termCount < 2 || session.currentPersonId() == -1)
            break;
        // Enters the same code again, as a second Enter on the screen pages on.
        outcome = session.enter(outcome.code);
    }
    // No slot printed at all means the student has no terms; one Shown line says so.
    if (slot == 0)
        add(QStringLiteral("show:terms"), Status::Shown,
            QStringLiteral("(VRegPP1 ไม่มีภาคเรียนของนักเรียนคนนี้: ช่องภาคเรียนว่าง)"));
}

void DatabaseDoctor::showTerm(int slot, int press, const TermSlot &term)
{
    const QString id = QStringLiteral("show:term:%1").arg(slot);
    // The press number tells the technician how many times the code must be entered to reach this
    // term.
    const QString pressText = QStringLiteral("(ป้อนรหัสครั้งที่ %1)").arg(press);
    if (term.subjects.isEmpty())
        add(id, Status::Shown, QStringLiteral("(ว่าง: ไม่มีรายวิชา) ") + pressText);
    else
        add(id, Status::Shown,
            term.caption + QStringLiteral("   หน่วยกิต ") + shownValue(term.credits) +
                QStringLiteral("   เกรดเฉลี่ย ") + shownValue(term.average) +
                QStringLiteral("   %1 วิชา ").arg(term.subjects.size()) + pressText);
}

int DatabaseDoctor::exitCode(const QList<Line> &lines)
{
    // Only Fails lines make the run fail; Note and Shown lines count as holding. ExitCannotRun is
    // never returned here.
    for (const Line &line : lines)
        if (!line.holds())
            return ExitFails;
    return ExitHolds;
}

QString DatabaseDoctor::formatted(const Line &line)
{
    // Shown lines get blanks in place of a marker. The case breaks to the shared return, so any
    // status without its own case is indented the same way.
    switch (line.status) {
    case Status::Holds:
        return QStringLiteral("[ ผ่าน ] ") + line.text;
    case Status::Note:
        return QStringLiteral("[ ข้อสังเกต ] ") + line.text;
    case Status::Fails:
        return QStringLiteral("[ ไม่ผ่าน ] ") + line.text;
    case Status::Shown:
        break;
    }
    return QStringLiteral("        ") + line.text;
}

QString DatabaseDoctor::summary(const QList<Line> &lines)
{
    // Counts lines of one status. The verdict rests on failures alone; notes only add a second
    // sentence.
    const auto count = [&lines](Status status) {
        return std::count_if(lines.cbegin(), lines.cend(),
                             [status](const Line &line) { return line.status == status; });
    };
    const qsizetype failures = count(Status::Fails);
    const qsizetype notes = count(Status::Note);
    QString text = failures == 0 ? QStringLiteral("สรุป: ผ่านทุกข้อ จอแสดงผลใช้ฐานข้อมูลนี้ได้")
                                 : QStringLiteral("สรุป: ไม่ผ่าน %1 ข้อ จอแสดงผลจะแสดงผลการเรียนไม่ได้"
                                                  "หรือแสดงผิดจนกว่าจะแก้")
                                       .arg(failures);
    if (notes > 0)
        text += QStringLiteral(" / ข้อสังเกต %1 ข้อ: จอแสดงผลยังทำงานได้ (เช่น ใช้ค่าเริ่มต้น) "
                               "แต่ควรตรวจดู")
                    .arg(notes);
    return text;
}
