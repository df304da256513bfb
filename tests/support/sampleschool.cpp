/*
 * Builds the shared sample school in the fixture's SQLite file: two curricula, three classes tied
 * to them, then six students, each added, enrolled and given transcript lines, term totals and
 * group averages as that case needs. Curricula must exist before the classes and lines that carry
 * their ids, and each student before anything keyed by their person id. Tests find a student's
 * person id by code through ids, which the chained assignments fill as each student is added.
 */
#include "sampleschool.h"

SampleSchool::SampleSchool()
{
    // A short alias only; every row still goes through the one ResultsFixture connection held in
    // school.
    ResultsFixture &s = school;
    lower = s.addCurriculum(QStringLiteral("แกนกลาง ม.ต้น"));
    science = s.addCurriculum(QStringLiteral("วิทย์-คณิต"));
    m2 = s.addClass(QStringLiteral("ม.2/1"), lower);
    m3 = s.addClass(QStringLiteral("ม.3/1"), lower);
    m4 = s.addClass(QStringLiteral("ม.4/1"), science);
    ids.clear();

    // Three terms: 2568/1, 2568/2 and 2569/1.
    const int somchai = ids[QStringLiteral("12345")] =
        s.addStudent(QStringLiteral("12345"), ResultsFixture::Boy, QStringLiteral("สมชาย"),
                     QStringLiteral("ใจดี"));
    s.enrol(somchai, m2, 2568);
    s.enrol(somchai, m3, 2569);
    s.addTerm(somchai, lower, 2568, 1, {"ท21101", "ค21101", "ว21101"});
    s.addTerm(somchai, lower, 2568, 2, {"ท21102", "ค21102"});
    s.addTerm(somchai, lower, 2569, 1, {"ท22101"});
    s.setTermTotals(somchai, 2568, 1, 3.0, 3.5);
    s.setTermTotals(somchai, 2568, 2, 2.0, 3.25);
    // Totals are stored as given rather than summed from the lines: 2569/1 has one line of one
    // credit, yet CreditAll is 1.5.
    s.setTermTotals(somchai, 2569, 1, 1.5, 4.0);
    // The third of the nine values, ScienceGPA by the header's order, is a null QVariant, so that
    // column is stored empty while the other eight hold numbers.
    s.setGroupGrades(lower, somchai, {3.5, 3.0, QVariant(), 2.5, 4.0, 3.75, 1.5, 2.0, 3.08});

    // One term.
    const int malee = ids[QStringLiteral("23456")] =
        s.addStudent(QStringLiteral("23456"), ResultsFixture::Girl, QStringLiteral("มาลี"),
                     QStringLiteral("มีสุข"));
    s.enrol(malee, m3, 2569);
    s.addTerm(malee, lower, 2569, 1, {"ท22101", "ค22101"});

    // Two terms.
    const int somsak = ids[QStringLiteral("34567")] =
        s.addStudent(QStringLiteral("34567"), ResultsFixture::Boy, QStringLiteral("สมศักดิ์"),
                     QStringLiteral("รักเรียน"));
    s.enrol(somsak, m3, 2569);
    // The 2568/2 line is added although this student is enrolled only in 2569.
    s.addTerm(somsak, lower, 2568, 2, {"อ21102"});
    s.addTerm(somsak, lower, 2569, 1, {"ส22101", "พ22101"});

    // In a class this year, no results yet.
    const int wichai = ids[QStringLiteral("45678")] =
        s.addStudent(QStringLiteral("45678"), ResultsFixture::Boy, QStringLiteral("วิชัย"),
                     QStringLiteral("ใหม่มา"));
    s.enrol(wichai, m3, 2569);

    // Left the school last year.
    const int former = ids[QStringLiteral("56789")] =
        s.addStudent(QStringLiteral("56789"), ResultsFixture::Mister, QStringLiteral("อดีต"),
                     QStringLiteral("นักเรียน"));
    s.enrol(former, m2, 2568);
    // Enrolled only in 2568 with one 2568/1 line, so nothing ties this student to a class in 2569.
    s.addTerm(former, lower, 2568, 1, {"ท21101"});

    // Moved from the lower-secondary curriculum to science this year: only the science term
    // belongs to the list.
    const int napa = ids[QStringLiteral("67890")] =
        s.addStudent(QStringLiteral("67890"), ResultsFixture::Miss, QStringLiteral("นภา"),
                     QStringLiteral("ฟ้าใส"));
    s.enrol(napa, m3, 2568);
    s.enrol(napa, m4, 2569);
    s.addTerm(napa, lower, 2568, 1, {"ท23101"});
    s.addTerm(napa, lower, 2568, 2, {"ท23102"});
    s.addTerm(napa, science, 2569, 1, {"ว31101", "ค31101", "อ31101", "ส31101"});
    // These averages are filed under the lower-secondary curriculum, not under science where the
    // current term is.
    s.setGroupGrades(lower, napa, {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0});
}

QString SampleSchool::yearCaption(int year, int termId)
{
    // Academic year, then term, with three spaces between the parts; for example yearCaption(2569,
    // 1) puts 2569 in the first slot and 1 in the second.
    return QStringLiteral("ปีการศึกษา %1   ภาคเรียนที่ %2").arg(year).arg(termId);
}
