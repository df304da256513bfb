#pragma once

#include "resultsfixture.h"

#include <QDate>
#include <QHash>
#include <QString>

// The small school the results tests share: six students with zero to three terms, two
// curricula, and the classes of academic years 2568 and 2569.
//   12345 three terms (2568/1, 2568/2, 2569/1), totals and averages
//   23456 one term;   34567 two terms;   45678 a class this year, no results
//   56789 left last year;   67890 moved to the science curriculum this year
struct SampleSchool
{
    SampleSchool();

    int id(const QString &code) const { return ids.value(code, -1); }

    // 13 December 2026: the second term of academic year 2569.
    static inline const QDate Today{2026, 12, 13};
    static QString yearCaption(int year, int termId);

    ResultsFixture school;
    QHash<QString, int> ids;
    int lower = 0;   // แกนกลาง ม.ต้น
    int science = 0; // วิทย์-คณิต
    int m2 = 0;
    int m3 = 0;
    int m4 = 0;
};
