#pragma once

#include "data/statements.h"

#include <QList>
#include <QObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <functional>
#include <optional>

class DbConnection;

// A read query on the connection: parameters set by position, all rows fetched at open, and a
// current row that moves forward. The statement is prepared once and reused until its text
// changes or the connection closes.
class DbQuery : public QObject
{
    Q_OBJECT

public:
    using StatementText = QString (*)(SqlDialect);

    DbQuery(DbConnection *connection, StatementText statement, QObject *parent = nullptr);
    ~DbQuery() override;

    QString sql() const;
    void setParam(int index, const QVariant &value);

    bool isActive() const { return m_active; }
    void open(); // throws DatabaseError
    // Sets the parameters by position, then opens.
    void open(const QVariantList &values);
    // Runs a statement that returns no rows; throws DatabaseError.
    void execute();
    void execute(const QVariantList &values);
    void close();

    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    bool eof() const { return m_row >= m_rows.size(); }
    void first() { m_row = 0; }
    void next();

    // Reading a column of the current row; a missing column throws, a missing row reads as Null.
    QVariant field(const QString &name) const;
    QString fieldAsString(const QString &name) const;
    int fieldAsInteger(const QString &name) const;

    const QSqlRecord &columns() const { return m_columns; }
    const QList<QVariantList> &rows() const { return m_rows; }

    static QString valueText(const QVariant &value);
    // Null reads as 0; anything that is not a whole number throws AppError.
    static int toInteger(const QVariant &value);

private:
    void setParams(const QVariantList &values);
    void prepare();
    QSqlQuery &bound();
    // Runs the bound statement within the connection's time-out; throws DatabaseError.
    void run(QSqlQuery &query, const std::function<void()> &fetch);
    void releaseStatement();

    DbConnection *m_connection;
    StatementText m_statement;
    QString m_preparedText;
    std::optional<QSqlQuery> m_prepared;
    QList<QVariant> m_params;
    QSqlRecord m_columns;
    QList<QVariantList> m_rows;
    qsizetype m_row = 0;
    bool m_active = false;
};
