#pragma once

#include <QList>
#include <QString>

#include <array>
#include <exception>

// What the results screen shows, as plain values: the lookup fills them, the screen only
// renders them.

// The nine grade-point averages of the header, in screen order.
struct AverageGroup
{
    const char *caption; // as the header shows it
    const char *field;   // column of VRegGPASubjectGroup
};
inline constexpr std::array<AverageGroup, 9> AverageGroups{{
    {"ไทย", "ThaiGPA"},
    {"คณิต", "MathGPA"},
    {"วิทย์", "ScienceGPA"},
    {"สังคม", "SocialGPA"},
    {"สุขศึกษา", "HealthGPA"},
    {"ศิลปะ", "ArtGPA"},
    {"การงานฯ", "JobGPA"},
    {"ภาษาฯ", "EngGPA"},
    {"รวม", "GPA"},
}};

struct StudentSummary
{
    int personId = -1;
    int curriculumId = -1;
    QString nameLine;   // code, first name with prefix, last name
    QString detailLine; // curriculum and class
    // Display texts in AverageGroups order; all empty when the student has no row of averages.
    std::array<QString, AverageGroups.size()> averages;
    bool hasAverages = false;
    int matchingRows = 0; // more than one: the first row is shown
    // Set when the averages could not be read: what was read is shown, then the error.
    std::exception_ptr failure;
};

// One subject line of a term's grid.
struct SubjectRow
{
    QString code;
    QString name;
    QString credits;
    QString grade;

    friend bool operator==(const SubjectRow &, const SubjectRow &) = default;
};

// One of the two term boxes. A slot past the end of the list, or a term without subjects,
// shows an empty grid and no texts.
struct TermSlot
{
    QString caption; // "ปีการศึกษา 2569   ภาคเรียนที่ 1"
    QString credits;
    QString average;
    QList<SubjectRow> subjects;

    bool isBlank() const { return caption.isEmpty() && subjects.isEmpty(); }
};

struct TermPage
{
    std::array<TermSlot, 2> terms;
    // How many slots hold a term of the list: fewer than two only at its end.
    int termCount = 0;
    // Set when a term could not be read: the terms read so far are shown, then the error, and
    // the same code again starts at the term that failed.
    std::exception_ptr failure;
};
