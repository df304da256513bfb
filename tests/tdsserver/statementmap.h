#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The program's statements as a SQL Server receives them through QODBC (every placeholder a ?),
// each with the SQLite text that gives the same rows, so that the stand-in server answers the
// SQL Server dialect from a SQLite file.
class StatementMap
{
public:
    static QJsonObject build();
    // The text with each :Name placeholder written as ?, as Qt passes it to ODBC; names gets
    // the placeholders in order.
    static QString positional(const QString &text, QStringList *names = nullptr);
};
