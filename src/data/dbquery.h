#pragma once

#include "data/dbrow.h"
#include "data/statements.h"

#include <QList>
#include <QMetaObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <functional>
#include <optional>

class DbConnection;

// A statement on the connection, its values given by position. The statement is prepared once
// and reused until its text changes or the connection closes.
class DbQuery
{
public:
    using StatementText = QString (*)(SqlDialect);

    DbQuery(DbConnection *connection, StatementText statement);
    ~DbQuery();
    DbQuery(const DbQuery &) = delete;
    DbQuery &operator=(const DbQuery &) = delete;

    QString sql() const;
    // Runs the statement and fetches every row; throws DatabaseError.
    QList<DbRow> select(const QVariantList &values = {});
    // Runs a statement that returns no rows; throws DatabaseError.
    void execute(const QVariantList &values = {});
    // The columns of the last select, also when it gave no rows; none after a failed one.
    const QSqlRecord &columns() const { return m_columns; }

private:
    void prepare();
    QSqlQuery &bound(const QVariantList &values);
    // Runs the bound statement within the connection's time-out; throws DatabaseError.
    void run(QSqlQuery &query, const std::function<void()> &fetch);
    void releaseStatement();

    DbConnection *m_connection;
    StatementText m_statement;
    QMetaObject::Connection m_closing;
    QString m_preparedText;
    std::optional<QSqlQuery> m_prepared;
    QSqlRecord m_columns;
};
