#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

class QSqlQuery;

// One fetched row of a result, read by column name. A row without values stands for a result
// that had no rows: its columns read as Null.
class DbRow
{
public:
    DbRow() = default;
    explicit DbRow(const QSqlRecord &columns, QVariantList values = {});

    // The rows left in the query's current result, fetched to the last.
    static QList<DbRow> fetchAll(QSqlQuery &query);

    // A missing column throws DatabaseError.
    QVariant value(const QString &name) const;
    QString text(const QString &name) const { return textOf(value(name)); }
    // Null reads as 0; anything that is not a whole number throws AppError.
    int integer(const QString &name) const { return integerOf(value(name)); }
    QVariant at(int column) const { return m_values.value(column); }

    const QSqlRecord &columns() const { return m_columns; }
    const QVariantList &values() const { return m_values; }

    static QString textOf(const QVariant &value);
    static int integerOf(const QVariant &value);

    friend bool operator==(const DbRow &, const DbRow &) = default;

private:
    QSqlRecord m_columns;
    QVariantList m_values;
};
