#include "demodatabase.h"

#include "data/apperror.h"

#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Random numbers

// splitmix64: tiny and fully defined, so a seed yields the same school with every compiler and
// standard library (the std distributions are implementation-defined).
class Random
{
public:
    explicit Random(std::uint32_t seed)
        : m_state(0x5eed'0000'0000'0000ULL ^ seed)
    {}

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9e37'79b9'7f4a'7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58'476d'1ce4'e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d0'49bb'1331'11ebULL;
        return z ^ (z >> 31);
    }

    double uniform() { return double(next() >> 11) * 0x1.0p-53; }
    int below(int count) { return int(next() % std::uint64_t(count)); }
    bool chance(double probability) { return uniform() < probability; }

    // Sum of four uniforms (Irwin-Hall) scaled to mean 0 and deviation 1: bell-shaped and
    // computed with exact IEEE operations only.
    double normal()
    {
        const double sum = uniform() + uniform() + uniform() + uniform();
        return (sum - 2.0) * 1.7320508075688772;
    }

private:
    std::uint64_t m_state;
};

// ---------------------------------------------------------------------------------------------
// Calendar

struct Term
{
    int academicYear = 0; // Buddhist Era
    int termId = 0;
};

// Term 1 starts on 16 May, term 2 on 1 November; the months before 16 May still belong to
// term 2 of the academic year that began the previous May.
Term termOn(const QDate &today)
{
    const int year = today.year();
    if (today < QDate(year, 5, 16))
        return {year + 542, 2};
    if (today >= QDate(year, 11, 1))
        return {year + 543, 2};
    return {year + 543, 1};
}

// ---------------------------------------------------------------------------------------------
// The school's fixed lists

const char *const schoolPrefix = "โรงเรียน";
const char *const schoolName = "บ้านสวนวิทยาคม";

enum Prefix { Boy = 1, Girl, Mister, Miss };
enum Curriculum { LowerSecondary = 1, ScienceMath, ArtsMath, ArtsLanguage };
constexpr int curriculumCount = 4;
constexpr int studentsPerRoom = 40;

struct Programme
{
    Curriculum curriculum;
    const char *name;
    double share; // of the upper-secondary students
};

const std::array<Programme, 3> programmes{{
    {ScienceMath, "ม.ปลาย วิทย์-คณิต", 0.5},
    {ArtsMath, "ม.ปลาย ศิลป์-คำนวณ", 0.25},
    {ArtsLanguage, "ม.ปลาย ศิลป์-ภาษา", 0.25},
}};

const std::array<const char *, 40> boyNames{
    "ธนากร", "ปิยะพงษ์", "ณัฐวุฒิ",  "กิตติพงษ์",  "ธีรภัทร",  "ภูมิพัฒน์", "ศุภกร",   "วรเมธ", "ชยพล",   "ปกรณ์",
    "ธนพล",  "กฤษดา",  "พีรพัฒน์", "ณัฐพล",    "อนุชา",   "สิทธิชัย", "ธนวัฒน์",  "จิรายุ",  "ภาณุวัฒน์", "ปัณณวิชญ์",
    "ธีรเดช", "ศิวกร",   "วีรภัทร", "รัชชานนท์", "อภิสิทธิ์",  "ชนาธิป", "พงศกร",  "ณภัทร",  "ณัฐกิตติ์",  "กฤตภาส",
    "ปุณณวิช", "ธนกฤต",  "นพรัตน์", "ศักดิ์ชัย",   "วชิรวิทย์", "ภูริณัฐ",  "สุรเชษฐ์", "เจษฎา", "ยศกร",   "อิทธิพล"};

const std::array<const char *, 40> girlNames{
    "ปิยะธิดา",  "ณัฐธิดา", "กัญญาณัฐ",    "พิมพ์ชนก", "ศิริประภา", "ชนิดา",   "ธนพร",    "วรรณิศา",
    "อรอุมา",   "สุภาวดี", "ปวีณา",      "จิราพร",  "กมลชนก",  "ณัฐณิชา",  "พรนภัส",   "ภัทรวดี",
    "ศศิธร",    "อัญชลี",  "เบญจมาภรณ์", "ปาริชาติ", "วรัญญา",   "ชุติมา",   "กานต์ธิดา", "ญาณิศา",
    "ธิดารัตน์",  "นภัสสร", "พัชราภา",    "รุ่งนภา",  "สุพิชชา",   "อาทิตยา", "เกศินี",    "ขวัญข้าว",
    "จันทร์เพ็ญ", "ฐิติมา",  "ทิพวรรณ",    "นันทิชา",  "ปณิตา",    "มัณฑนา",  "ลลิตา",    "วิมลรัตน์"};

static_assert(boyNames.size() == girlNames.size());

const std::array<const char *, 60> lastNames{
    "ศรีสุข",      "ใจดี",     "สุขสวัสดิ์",    "แก้วมณี",     "บุญมา",    "ทองดี",    "จันทร์แก้ว",
    "พรหมมา",    "สายทอง",  "วงศ์ใหญ่",    "ศรีวงศ์",     "มีสุข",     "ชัยมงคล",  "รุ่งเรือง",
    "สมบูรณ์",     "ทองคำ",   "แสงทอง",    "ประเสริฐ",   "พึ่งบุญ",    "บุญเรือง",  "อินทร์แก้ว",
    "เพชรรัตน์",   "คำแก้ว",   "ปัญญาดี",     "ศรีทอง",     "ชูเชิด",    "วงศ์สวัสดิ์", "มณีวงศ์",
    "ทรัพย์สมบูรณ์", "เจริญสุข",  "บุญประเสริฐ", "สุวรรณรัตน์",  "ธรรมวงศ์", "นาคสวัสดิ์", "พันธุ์ดี",
    "ศรีประเสริฐ", "กองแก้ว",  "อ่อนศรี",     "ภูมิสวัสดิ์",    "ขำเจริญ",  "ยอดมณี",   "พูลสวัสดิ์",
    "สีดา",       "บัวขาว",   "จันทร์หอม",   "ดวงแก้ว",    "เรืองศรี",  "สิงห์ทอง",  "ทองประเสริฐ",
    "คงสมบูรณ์",   "ศรีสวัสดิ์",  "เกิดผล",     "หอมจันทร์",   "บุญยืน",    "ชื่นใจ",    "สาระพันธ์",
    "อุดมสุข",     "วิเศษศักดิ์", "ประทุมทอง",  "แก้วประเสริฐ"};

// ---------------------------------------------------------------------------------------------
// Subjects

struct Course
{
    const char *letter; // first letter of the subject code
    int groupId; // 1..8: ท ค ว ส พ ศ ง อ (other foreign languages count with อ)
    int typeId;  // 1 basic, 2 additional
    const char *name; // numbered through the stage: "ภาษาไทย 1" .. "ภาษาไทย 6"
    double credits;
    int perTerm = 1;     // two courses of one group share the numbering of the codes
    int slot = 0;        // position among those courses
    int codeOffset = 0;  // keeps the codes of parallel courses apart
    bool yearly = false; // the name changes each year and is numbered within the year
};

const char *const sciences[] = {"ฟิสิกส์", "เคมี", "ชีววิทยา"};

const std::array<Course, 10> lowerCourses{{
    {"ท", 1, 1, "ภาษาไทย", 1.5},
    {"ค", 2, 1, "คณิตศาสตร์พื้นฐาน", 1.5},
    {"ว", 3, 1, "วิทยาศาสตร์", 1.5},
    {"ส", 4, 1, "สังคมศึกษา ศาสนาและวัฒนธรรม", 1.0, 2, 0},
    {"ส", 4, 1, "ประวัติศาสตร์", 0.5, 2, 1},
    {"พ", 5, 1, "สุขศึกษาและพลศึกษา", 1.0},
    {"ศ", 6, 1, "ศิลปะ", 1.0},
    {"ง", 7, 1, "การงานอาชีพและเทคโนโลยี", 1.0},
    {"อ", 8, 1, "ภาษาอังกฤษพื้นฐาน", 1.5},
    {"ค", 2, 2, "คณิตศาสตร์เพิ่มเติม", 1.0},
}};

const std::array<Course, 9> upperCourses{{
    {"ท", 1, 1, "ภาษาไทย", 1.0},
    {"ค", 2, 1, "คณิตศาสตร์พื้นฐาน", 1.0},
    {"ว", 3, 1, "วิทยาศาสตร์พื้นฐาน", 1.0},
    {"ส", 4, 1, "สังคมศึกษา ศาสนาและวัฒนธรรม", 1.0, 2, 0},
    {"ส", 4, 1, "ประวัติศาสตร์", 0.5, 2, 1},
    {"พ", 5, 1, "สุขศึกษาและพลศึกษา", 0.5},
    {"ศ", 6, 1, "ศิลปะ", 0.5},
    {"ง", 7, 1, "การงานอาชีพและเทคโนโลยี", 0.5},
    {"อ", 8, 1, "ภาษาอังกฤษพื้นฐาน", 1.0},
}};

// The additional subjects of each upper-secondary programme.
const std::array<Course, 2> scienceMathCourses{{
    {"ค", 2, 2, "คณิตศาสตร์เพิ่มเติม", 2.0},
    {"ว", 3, 2, nullptr, 2.0, 1, 0, 0, true},
}};
const std::array<Course, 2> artsMathCourses{{
    {"ค", 2, 2, "คณิตศาสตร์ประยุกต์", 1.5, 1, 0, 10},
    {"อ", 8, 2, "ภาษาอังกฤษเพื่อการสื่อสาร", 1.0},
}};
const std::array<Course, 2> artsLanguageCourses{{
    {"อ", 8, 2, "ภาษาอังกฤษอ่าน-เขียน", 1.5, 1, 0, 10},
    {"จ", 8, 2, "ภาษาจีน", 1.5},
}};

struct Subject
{
    QString code;
    QString name;
    int typeId = 0;
    int groupId = 0;
    double credits = 0;
};

// Subjects in id order (id = index + 1) and, per curriculum, level and term, the ids studied.
class Catalogue
{
public:
    Catalogue();

    const std::vector<Subject> &subjects() const { return m_subjects; }
    const std::vector<int> &plan(int curriculum, int level, int termId) const
    {
        return m_plans[planIndex(curriculum, level, termId)];
    }

private:
    static int planIndex(int curriculum, int level, int termId)
    {
        return ((curriculum - 1) * 6 + level - 1) * 2 + termId - 1;
    }
    template <std::size_t N>
    void add(const std::array<Course, N> &courses, int curriculum, int level, int termId);
    int subjectId(const Course &course, int level, int termId);

    std::vector<Subject> m_subjects;
    QHash<QString, int> m_idByCode;
    std::vector<std::vector<int>> m_plans;
};

Catalogue::Catalogue()
    : m_plans(curriculumCount * 6 * 2)
{
    for (int level = 1; level <= 3; ++level) {
        for (int termId = 1; termId <= 2; ++termId)
            add(lowerCourses, LowerSecondary, level, termId);
    }
    for (int level = 4; level <= 6; ++level) {
        for (int termId = 1; termId <= 2; ++termId) {
            for (const Programme &programme : programmes)
                add(upperCourses, programme.curriculum, level, termId);
            add(scienceMathCourses, ScienceMath, level, termId);
            add(artsMathCourses, ArtsMath, level, termId);
            add(artsLanguageCourses, ArtsLanguage, level, termId);
        }
    }
    // Ascending ids let the grade rows go into their table in key order.
    for (std::vector<int> &plan : m_plans)
        std::sort(plan.begin(), plan.end());
}

template <std::size_t N>
void Catalogue::add(const std::array<Course, N> &courses, int curriculum, int level, int termId)
{
    std::vector<int> &plan = m_plans[planIndex(curriculum, level, termId)];
    for (const Course &course : courses)
        plan.push_back(subjectId(course, level, termId));
}

// Codes follow the national pattern: group letter, stage (2 lower, 3 upper), year within the
// stage, type, and a two-digit number that is odd in term 1 and even in term 2.
int Catalogue::subjectId(const Course &course, int level, int termId)
{
    const int stage = level <= 3 ? 2 : 3;
    const int yearInStage = level <= 3 ? level : level - 3;
    const int number = (termId - 1) * course.perTerm + course.slot + 1 + course.codeOffset;
    const QString code = QStringLiteral("%1%2%3%4%5")
                             .arg(QString::fromUtf8(course.letter))
                             .arg(stage)
                             .arg(yearInStage)
                             .arg(course.typeId)
                             .arg(number, 2, 10, QLatin1Char('0'));
    if (const auto found = m_idByCode.constFind(code); found != m_idByCode.constEnd())
        return found.value();

    const QString name =
        course.yearly
            ? QStringLiteral("%1 %2").arg(QString::fromUtf8(sciences[yearInStage - 1])).arg(termId)
            : QStringLiteral("%1 %2")
                  .arg(QString::fromUtf8(course.name))
                  .arg((yearInStage - 1) * 2 + termId);
    m_subjects.push_back({code, name, course.typeId, course.groupId, course.credits});
    const int id = int(m_subjects.size());
    m_idByCode.insert(code, id);
    return id;
}

// ---------------------------------------------------------------------------------------------
// Grades

struct Grade
{
    const char *name;
    double points; // negative: shown, but outside every average
};

// Ids are index + 1.
const std::array<Grade, 10> gradeScale{{
    {"0", 0.0},
    {"1", 1.0},
    {"1.5", 1.5},
    {"2", 2.0},
    {"2.5", 2.5},
    {"3", 3.0},
    {"3.5", 3.5},
    {"4", 4.0},
    {"ร", -1.0},  // result pending
    {"มส", -1.0}, // not admitted to the final examination
}};
constexpr int pendingGradeId = 9;
constexpr int notAdmittedGradeId = 10;

// How much easier (+) or harder (-) each subject group grades than the student's ability.
constexpr std::array<double, 8> groupEase{0.1, -0.35, -0.25, 0.05, 0.45, 0.4, 0.35, -0.15};

int gradeIdFor(double score)
{
    if (score < 0.75)
        return 1;
    const double points = std::clamp(std::floor(score * 2.0 + 0.5) / 2.0, 1.0, 4.0);
    return 2 + int((points - 1.0) * 2.0);
}

// ---------------------------------------------------------------------------------------------
// Students

struct ClassLayout
{
    // First ClassID and number of rooms per level (index 1..6) and curriculum.
    std::array<std::array<int, curriculumCount + 1>, 7> firstId{};
    std::array<std::array<int, curriculumCount + 1>, 7> rooms{};
};

struct Student
{
    int level = 1;      // in the current academic year
    int entryLevel = 1; // 1, or 4 for those who joined in upper secondary
    int entryYear = 0;
    Curriculum programme = ScienceMath;
    int lowerRoom = 0;
    int upperRoom = 0;
    bool girl = false;
    int firstName = 0;
    int lastName = 0;
    QDate birthDate;
    double ability = 0;
    std::array<double, 8> groupBias{};
};

int roomsFor(double students)
{
    return std::max(1, int(std::ceil(students / studentsPerRoom)));
}

Curriculum pickProgramme(Random &random)
{
    double roll = random.uniform();
    for (const Programme &programme : programmes) {
        if (roll < programme.share)
            return programme.curriculum;
        roll -= programme.share;
    }
    return programmes.back().curriculum;
}

// A student enters ม.1 in the May after turning twelve, so a cohort's birthdays run from
// 17 May to 16 May; the student's cohort entered ม.1 (level - 1) years ago.
QDate birthDateFor(int level, const Term &current, Random &random)
{
    const int gregorianYear = current.academicYear - 543 - (level - 1);
    return QDate(gregorianYear - 13, 5, 17).addDays(random.below(365));
}

Student makeStudent(int level, const Term &current, const ClassLayout &layout, Random &random)
{
    Student student;
    student.level = level;
    student.entryLevel = level >= 4 && random.chance(0.2) ? 4 : 1;
    student.entryYear = current.academicYear - (level - student.entryLevel);
    student.programme = pickProgramme(random);
    student.lowerRoom = random.below(layout.rooms[1][LowerSecondary]);
    student.upperRoom = random.below(layout.rooms[4][student.programme]);
    student.girl = random.chance(0.5);
    student.firstName = random.below(int(boyNames.size()));
    student.lastName = random.below(int(lastNames.size()));
    student.birthDate = birthDateFor(level, current, random);
    student.ability = 2.9 + 0.7 * random.normal();
    for (double &bias : student.groupBias)
        bias = 0.3 * random.normal();
    return student;
}

// Levels ม.1..ม.6 evenly, then in order of entry: codes are handed out as students join.
std::vector<Student>
makeStudents(int count, const Term &current, const ClassLayout &layout, Random &random)
{
    std::vector<Student> students;
    students.reserve(std::size_t(count));
    for (int level = 6; level >= 1; --level) {
        const int atLevel = count / 6 + (level <= count % 6 ? 1 : 0);
        for (int i = 0; i < atLevel; ++i)
            students.push_back(makeStudent(level, current, layout, random));
    }
    std::stable_sort(students.begin(), students.end(),
                     [](const Student &a, const Student &b) { return a.entryYear < b.entryYear; });
    return students;
}

// Enough rooms of about forty for an even spread over the levels; ClassIDs run level by level.
ClassLayout makeClassLayout(int studentCount)
{
    ClassLayout layout;
    const double perLevel = std::ceil(studentCount / 6.0);
    int nextId = 1;
    const auto addRooms = [&](int level, Curriculum curriculum, double students) {
        layout.firstId[level][curriculum] = nextId;
        layout.rooms[level][curriculum] = roomsFor(students);
        nextId += layout.rooms[level][curriculum];
    };
    for (int level = 1; level <= 3; ++level)
        addRooms(level, LowerSecondary, perLevel);
    for (int level = 4; level <= 6; ++level) {
        for (const Programme &programme : programmes)
            addRooms(level, programme.curriculum, perLevel * programme.share);
    }
    return layout;
}

int classIdFor(const Student &student, int level, const ClassLayout &layout)
{
    if (level <= 3)
        return layout.firstId[level][LowerSecondary] + student.lowerRoom;
    return layout.firstId[level][student.programme] + student.upperRoom;
}

// Five-digit codes from 10001 as long as they last, six-digit ones from 100001 beyond.
int codeLengthFor(int students)
{
    return students <= 89999 ? 5 : 6;
}

QString codeFor(int index, int codeLength)
{
    return QString::number((codeLength == 5 ? 10001 : 100001) + index);
}

// ---------------------------------------------------------------------------------------------
// Database access

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

[[noreturn]] void fail(const QString &what, const QSqlError &error)
{
    throw AppError(
        QStringLiteral("Cannot create the demo database (%1): %2").arg(what, error.text()));
}

void execute(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        fail(statement.left(60), query.lastError());
}

// One prepared INSERT, executed once per row with positional values.
class Inserter
{
public:
    Inserter(const QSqlDatabase &db, const QString &statement)
        : m_query(db)
    {
        m_query.setForwardOnly(true);
        if (!m_query.prepare(statement))
            fail(statement.left(60), m_query.lastError());
    }

    template <typename... Values> void operator()(const Values &...values)
    {
        int position = 0;
        (m_query.bindValue(position++, QVariant(values)), ...);
        if (!m_query.exec())
            fail(m_query.lastQuery().left(60), m_query.lastError());
    }

private:
    QSqlQuery m_query;
};

// Owns a uniquely named connection and removes it again, so several databases can be
// written at once and none stays registered afterwards.
class Connection
{
public:
    // The file opened is a stand-in for target, the path the user knows and errors name.
    Connection(const QString &file, const QString &target)
        : m_name(QStringLiteral("demodb-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(file);
        if (!m_db.open()) {
            const QString message = m_db.lastError().text();
            close();
            throw AppError(
                QStringLiteral("Cannot write the demo database %1: %2").arg(target, message));
        }
    }
    ~Connection() { close(); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QSqlDatabase &db() const { return m_db; }

private:
    void close()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    QString m_name;
    QSqlDatabase m_db;
};

// ---------------------------------------------------------------------------------------------
// Schema

// The program's own statements filter on these keys; every look-up must find an index.
const char *const schema[] = {
    "CREATE TABLE ComMSchool (SchoolCode TEXT, SchooPrefix TEXT, SchoolName TEXT, "
    "Term1Date TEXT, Term2Date TEXT, GenderSorting INTEGER)",
    "CREATE TABLE SysMParam (ParamID INTEGER, ParamIndex INTEGER, ParamValue TEXT, "
    "PRIMARY KEY (ParamID, ParamIndex)) WITHOUT ROWID",
    "CREATE TABLE ComBPrefix (PrefixID INTEGER PRIMARY KEY, PrefixName TEXT)",
    "CREATE TABLE ComMPerson (PersonID INTEGER PRIMARY KEY, PersonCode TEXT, BirthDate TEXT, "
    "PrefixID INTEGER, FirstName TEXT, LastName TEXT)",
    "CREATE UNIQUE INDEX ComMPerson_PersonCode ON ComMPerson (PersonCode)",
    "CREATE TABLE RegBCurriculum (CurriculumID INTEGER PRIMARY KEY, CurriculumName TEXT)",
    "CREATE TABLE RegBClass (ClassID INTEGER PRIMARY KEY, ClassName TEXT, CurriculumID INTEGER)",
    "CREATE TABLE RegTClassRoom (PersonID INTEGER, ClassID INTEGER, AcademicYear INTEGER, "
    "PRIMARY KEY (PersonID, AcademicYear)) WITHOUT ROWID",
    // The database check counts the class rooms of one year.
    "CREATE INDEX RegTClassRoom_AcademicYear ON RegTClassRoom (AcademicYear)",
    "CREATE TABLE DemoTerm (TermID INTEGER PRIMARY KEY, TermName TEXT)",
    "CREATE TABLE DemoSubject (SubjectID INTEGER PRIMARY KEY, ReportSubjectCode TEXT, "
    "SubjectName TEXT, SubjectTypeID INTEGER, SubjectGroupID INTEGER, CreditsHours REAL)",
    // GradePoint is NULL for the marks that are shown but never averaged.
    "CREATE TABLE DemoGrade (GradeID INTEGER PRIMARY KEY, GradeName TEXT, GradePoint REAL)",
    // Keyed by student first: every statement of the program asks about one student.
    "CREATE TABLE DemoResult (PersonID INTEGER, AcademicYear INTEGER, TermID INTEGER, "
    "SubjectID INTEGER, GradeID INTEGER, "
    "PRIMARY KEY (PersonID, AcademicYear, TermID, SubjectID)) WITHOUT ROWID",

    // The curriculum of a result is the one of the class the student sat in that year.
    "CREATE VIEW VRegPP1 AS SELECT DemoResult.PersonID AS PersonID, "
    "RegBClass.CurriculumID AS CurriculumID, DemoResult.AcademicYear AS AcademicYear, "
    "DemoResult.TermID AS TermID, DemoTerm.TermName AS TermName, "
    "DemoSubject.SubjectTypeID AS SubjectTypeID, DemoSubject.SubjectGroupID AS SubjectGroupID, "
    "DemoSubject.ReportSubjectCode AS ReportSubjectCode, DemoSubject.SubjectName AS SubjectName, "
    "DemoSubject.CreditsHours AS CreditsHours, DemoGrade.GradeName AS GradeName "
    "FROM DemoResult "
    "INNER JOIN RegTClassRoom ON RegTClassRoom.PersonID = DemoResult.PersonID "
    "AND RegTClassRoom.AcademicYear = DemoResult.AcademicYear "
    "INNER JOIN RegBClass ON RegBClass.ClassID = RegTClassRoom.ClassID "
    "INNER JOIN DemoTerm ON DemoTerm.TermID = DemoResult.TermID "
    "INNER JOIN DemoSubject ON DemoSubject.SubjectID = DemoResult.SubjectID "
    "INNER JOIN DemoGrade ON DemoGrade.GradeID = DemoResult.GradeID",

    // Grouped by exactly the columns the program filters on, so SQLite pushes those filters
    // down into the key look-up instead of averaging every student first.
    "CREATE VIEW VRegGPATerm AS SELECT DemoResult.PersonID AS PersonID, "
    "DemoResult.AcademicYear AS AcademicYear, DemoResult.TermID AS TermID, "
    "SUM(DemoSubject.CreditsHours) AS CreditAll, "
    "ROUND(SUM(DemoSubject.CreditsHours * DemoGrade.GradePoint) / "
    "SUM(CASE WHEN DemoGrade.GradePoint IS NOT NULL THEN DemoSubject.CreditsHours END), 2) AS GPA "
    "FROM DemoResult "
    "INNER JOIN DemoSubject ON DemoSubject.SubjectID = DemoResult.SubjectID "
    "INNER JOIN DemoGrade ON DemoGrade.GradeID = DemoResult.GradeID "
    "GROUP BY DemoResult.PersonID, DemoResult.AcademicYear, DemoResult.TermID",
};

// One average per subject group, with the same rule as the overall one.
QString groupAverage(int groupId, const char *column)
{
    return QStringLiteral("ROUND(SUM(CASE WHEN DemoSubject.SubjectGroupID = %1 "
                          "THEN DemoSubject.CreditsHours * DemoGrade.GradePoint END) / "
                          "SUM(CASE WHEN DemoSubject.SubjectGroupID = %1 "
                          "AND DemoGrade.GradePoint IS NOT NULL "
                          "THEN DemoSubject.CreditsHours END), 2) AS %2")
        .arg(groupId)
        .arg(utf8(column));
}

QString subjectGroupView()
{
    const char *const columns[] = {"ThaiGPA",   "MathGPA", "ScienceGPA", "SocialGPA",
                                   "HealthGPA", "ArtGPA",  "JobGPA",     "EngGPA"};
    QStringList averages;
    for (int group = 1; group <= 8; ++group)
        averages << groupAverage(group, columns[group - 1]);
    return QStringLiteral(
               "CREATE VIEW VRegGPASubjectGroup AS SELECT RegBClass.CurriculumID AS CurriculumID, "
               "DemoResult.PersonID AS PersonID, %1, "
               "ROUND(SUM(DemoSubject.CreditsHours * DemoGrade.GradePoint) / "
               "SUM(CASE WHEN DemoGrade.GradePoint IS NOT NULL "
               "THEN DemoSubject.CreditsHours END), 2) AS GPA "
               "FROM DemoResult "
               "INNER JOIN RegTClassRoom ON RegTClassRoom.PersonID = DemoResult.PersonID "
               "AND RegTClassRoom.AcademicYear = DemoResult.AcademicYear "
               "INNER JOIN RegBClass ON RegBClass.ClassID = RegTClassRoom.ClassID "
               "INNER JOIN DemoSubject ON DemoSubject.SubjectID = DemoResult.SubjectID "
               "INNER JOIN DemoGrade ON DemoGrade.GradeID = DemoResult.GradeID "
               "GROUP BY RegBClass.CurriculumID, DemoResult.PersonID")
        .arg(averages.join(QStringLiteral(", ")));
}

void createSchema(const QSqlDatabase &db)
{
    for (const char *statement : schema)
        execute(db, utf8(statement));
    execute(db, subjectGroupView());
}

// ---------------------------------------------------------------------------------------------
// Rows

void writeSchool(const QSqlDatabase &db, int codeLength)
{
    Inserter school(db, QStringLiteral("INSERT INTO ComMSchool VALUES (?, ?, ?, ?, ?, ?)"));
    school(QStringLiteral("1034250123"), utf8(schoolPrefix), utf8(schoolName),
           QStringLiteral("16/05"), QStringLiteral("01/11"), 1);

    // ParamID 2 is what the program reads; the others only make the table look lived-in.
    Inserter param(db, QStringLiteral("INSERT INTO SysMParam VALUES (?, ?, ?)"));
    param(1, 1, QStringLiteral("1"));
    param(2, 1, QStringLiteral("60"));
    param(2, 2, QString::number(codeLength));
    param(3, 1, QStringLiteral("A4"));
}

void writeLookups(const QSqlDatabase &db, const Catalogue &catalogue)
{
    Inserter prefix(db, QStringLiteral("INSERT INTO ComBPrefix VALUES (?, ?)"));
    prefix(int(Boy), utf8("เด็กชาย"));
    prefix(int(Girl), utf8("เด็กหญิง"));
    prefix(int(Mister), utf8("นาย"));
    prefix(int(Miss), utf8("นางสาว"));

    Inserter term(db, QStringLiteral("INSERT INTO DemoTerm VALUES (?, ?)"));
    term(1, utf8("ภาคเรียนที่ 1"));
    term(2, utf8("ภาคเรียนที่ 2"));

    Inserter grade(db, QStringLiteral("INSERT INTO DemoGrade VALUES (?, ?, ?)"));
    for (std::size_t i = 0; i < gradeScale.size(); ++i) {
        const Grade &g = gradeScale[i];
        grade(int(i + 1), utf8(g.name),
              g.points < 0 ? QVariant(QMetaType::fromType<double>()) : QVariant(g.points));
    }

    Inserter subject(db, QStringLiteral("INSERT INTO DemoSubject VALUES (?, ?, ?, ?, ?, ?)"));
    int id = 0;
    for (const Subject &s : catalogue.subjects())
        subject(++id, s.code, s.name, s.typeId, s.groupId, s.credits);
}

void writeClasses(const QSqlDatabase &db, const ClassLayout &layout)
{
    Inserter curriculum(db, QStringLiteral("INSERT INTO RegBCurriculum VALUES (?, ?)"));
    curriculum(int(LowerSecondary), utf8("แกนกลาง ม.ต้น"));
    for (const Programme &programme : programmes)
        curriculum(int(programme.curriculum), utf8(programme.name));

    // Rooms are numbered through the level, the programmes one after another.
    Inserter classRow(db, QStringLiteral("INSERT INTO RegBClass VALUES (?, ?, ?)"));
    for (int level = 1; level <= 6; ++level) {
        int room = 0;
        for (int curriculumId = 1; curriculumId <= curriculumCount; ++curriculumId) {
            for (int i = 0; i < layout.rooms[level][curriculumId]; ++i) {
                classRow(layout.firstId[level][curriculumId] + i,
                         QStringLiteral("ม.%1/%2").arg(level).arg(++room), curriculumId);
            }
        }
    }
}

class StudentWriter
{
public:
    StudentWriter(const QSqlDatabase &db,
                  const Catalogue &catalogue,
                  const ClassLayout &layout,
                  const Term &current,
                  int codeLength)
        : m_person(db, QStringLiteral("INSERT INTO ComMPerson VALUES (?, ?, ?, ?, ?, ?)"))
        , m_classRoom(db, QStringLiteral("INSERT INTO RegTClassRoom VALUES (?, ?, ?)"))
        , m_result(db, QStringLiteral("INSERT INTO DemoResult VALUES (?, ?, ?, ?, ?)"))
        , m_catalogue(catalogue)
        , m_layout(layout)
        , m_current(current)
        , m_codeLength(codeLength)
    {}

    void write(int index, const Student &student, Random &random);

private:
    void writePerson(int personId, const Student &student);
    void
    writeTerm(int personId, const Student &student, const Term &term, int level, Random &random);

    Inserter m_person;
    Inserter m_classRoom;
    Inserter m_result;
    const Catalogue &m_catalogue;
    const ClassLayout &m_layout;
    Term m_current;
    int m_codeLength;
};

void StudentWriter::write(int index, const Student &student, Random &random)
{
    const int personId = index + 1;
    writePerson(personId, student);
    for (int year = student.entryYear; year <= m_current.academicYear; ++year) {
        const int level = student.entryLevel + (year - student.entryYear);
        m_classRoom(personId, classIdFor(student, level, m_layout), year);
        const int lastTerm = year == m_current.academicYear ? m_current.termId : 2;
        for (int termId = 1; termId <= lastTerm; ++termId)
            writeTerm(personId, student, {year, termId}, level, random);
    }
}

void StudentWriter::writePerson(int personId, const Student &student)
{
    const bool upper = student.level >= 4;
    const int prefix = student.girl ? (upper ? Miss : Girl) : (upper ? Mister : Boy);
    const char *firstName = student.girl ? girlNames[std::size_t(student.firstName)]
                                         : boyNames[std::size_t(student.firstName)];
    m_person(personId, codeFor(personId - 1, m_codeLength), student.birthDate.toString(Qt::ISODate),
             prefix, utf8(firstName), utf8(lastNames[std::size_t(student.lastName)]));
}

void StudentWriter::writeTerm(
    int personId, const Student &student, const Term &term, int level, Random &random)
{
    const int curriculum = level <= 3 ? int(LowerSecondary) : int(student.programme);
    for (int subjectId : m_catalogue.plan(curriculum, level, term.termId)) {
        const int group = m_catalogue.subjects()[std::size_t(subjectId - 1)].groupId;
        const double score = student.ability + groupEase[std::size_t(group - 1)] +
                             student.groupBias[std::size_t(group - 1)] + 0.45 * random.normal();
        int gradeId = gradeIdFor(score);
        // A few marks are still open or withheld, as in any real term.
        if (random.chance(0.003))
            gradeId = pendingGradeId;
        else if (random.chance(0.002))
            gradeId = notAdmittedGradeId;
        m_result(personId, term.academicYear, term.termId, subjectId, gradeId);
    }
}

// The earliest-joined student of each level: histories from one term (ม.1) up to six years,
// and in ม.4-ม.6 students who also have lower-secondary terms under another curriculum.
QStringList sampleCodes(const std::vector<Student> &students, int codeLength)
{
    std::array<int, 7> firstOfLevel{};
    firstOfLevel.fill(-1);
    for (int i = 0; i < int(students.size()); ++i) {
        int &first = firstOfLevel[std::size_t(students[std::size_t(i)].level)];
        if (first < 0)
            first = i;
    }
    std::vector<int> picked;
    for (int level = 1; level <= 6; ++level) {
        if (firstOfLevel[std::size_t(level)] >= 0)
            picked.push_back(firstOfLevel[std::size_t(level)]);
    }
    std::sort(picked.begin(), picked.end());
    QStringList codes;
    for (int index : picked)
        codes << codeFor(index, codeLength);
    return codes;
}

DemoSummary writeDatabase(const QSqlDatabase &db, const DemoOptions &options)
{
    // Nothing needs to survive a crash half-way: the file is only renamed into place at the end.
    execute(db, QStringLiteral("PRAGMA journal_mode = OFF"));
    execute(db, QStringLiteral("PRAGMA synchronous = OFF"));
    execute(db, QStringLiteral("BEGIN"));

    const Term current = termOn(options.today);
    const Catalogue catalogue;
    const ClassLayout layout = makeClassLayout(options.students);
    Random random(options.seed);
    const std::vector<Student> students = makeStudents(options.students, current, layout, random);

    createSchema(db);
    const int codeLength = codeLengthFor(options.students);
    writeSchool(db, codeLength);
    writeLookups(db, catalogue);
    writeClasses(db, layout);
    {
        StudentWriter writer(db, catalogue, layout, current, codeLength);
        for (int i = 0; i < int(students.size()); ++i)
            writer.write(i, students[std::size_t(i)], random);
    }
    execute(db, QStringLiteral("COMMIT"));

    return {utf8(schoolPrefix) + utf8(schoolName), current.academicYear,
            sampleCodes(students, codeLength)};
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

DemoSummary createDemoDatabase(const QString &path, const DemoOptions &options)
{
    // Six-digit codes from 100001 leave room for this many students.
    if (options.students < 1 || options.students > MaxDemoStudents)
        throw AppError(QStringLiteral("The demo school needs between 1 and %1 students.")
                           .arg(MaxDemoStudents));
    if (!options.today.isValid())
        throw AppError(QStringLiteral("The demo database needs a valid date for today."));

    // Built beside the target and renamed over it, so a failure never leaves half a school.
    const QString partPath = path + QStringLiteral(".part");
    QFile::remove(partPath);
    DemoSummary summary;
    try {
        Connection connection(partPath, path);
        summary = writeDatabase(connection.db(), options);
    } catch (...) {
        QFile::remove(partPath);
        throw;
    }

    std::error_code error;
    std::filesystem::rename(fsPath(partPath), fsPath(path), error);
    if (error) {
        QFile::remove(partPath);
        throw AppError(QStringLiteral("Cannot write the demo database %1: %2")
                           .arg(path, QString::fromStdString(error.message())));
    }
    return summary;
}
