#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>

// Up to 89,999 students the codes have five digits (10001…), beyond that six (100001…), and
// SysMParam's code length says which.
inline constexpr int MaxDemoStudents = 899999;

struct DemoOptions
{
    int students = 2000;
    std::uint32_t seed = 1;
    QDate today = QDate::currentDate(); // the current term is worked out from this date
};

struct DemoSummary
{
    QString schoolName;      // prefix and name as the school query returns them
    int academicYear = 0;    // current academic year (Buddhist Era) for options.today
    QStringList sampleCodes; // a few student codes with a class-room row in that year
};

// Writes a complete demo school database (SQLite) at path, replacing any file there.
// Throws AppError when the file cannot be written.
DemoSummary createDemoDatabase(const QString &path, const DemoOptions &options = {});
