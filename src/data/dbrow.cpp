/*
 * Turns a query's result into rows that each keep their column record beside the values, and
 * converts single values to text or integers. fetchAll reads every remaining row in column order,
 * and a row then finds a value by name through that record.
 */
#include "data/dbrow.h"

#include "data/apperror.h"

#include <QCoreApplication>
#include <QSqlQuery>

DbRow::DbRow(const QSqlRecord &columns, QVariantList values)
    : m_columns(columns)
    , m_values(std::move(values))
{}

QList<DbRow> DbRow::fetchAll(QSqlQuery &query)
{
    // Read once before fetching; every row keeps this same record to look names up.
    const QSqlRecord columns = query.record();
    const int columnCount = columns.count();
    QList<DbRow> rows;
    while (query.next()) {
        QVariantList values;
        values.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c)
            values.append(query.value(c));
        rows.append(DbRow(columns, std::move(values)));
    }
    return rows;
}

QVariant DbRow::value(const QString &name) const
{
    const int column = m_columns.indexOf(name);
    if (column < 0)
        throw DatabaseError(QCoreApplication::translate("DbRow", "Field '%1' not found").arg(name));
    return at(column);
}

int DbRow::integerOf(const QVariant &value)
{
    // Null is 0 before any parse is tried, so an empty column never throws here.
    if (value.isNull())
        return 0;
    bool ok = false;
    const bool isText =
        value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
    // Text is trimmed before parsing, so " 42 " gives 42, while "4.5" or "abc" fails and throws
    // AppError.
    const int number = isText ? value.toString().trimmed().toInt(&ok) : value.toInt(&ok);
    if (!ok)
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(textOf(value)));
    return number;
}

QString DbRow::textOf(const QVariant &value)
{
    if (value.isNull())
        return QString();
    // The database's own text of a floating-point value has 15 significant digits, so 0.1 + 0.2
    // shows as 0.3; toString() gives the shortest round-trip form, 0.30000000000000004.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}
