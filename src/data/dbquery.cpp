#include "data/dbquery.h"

#include "data/apperror.h"
#include "data/dbconnection.h"

#include <QSqlError>

DbQuery::DbQuery(DbConnection *connection, StatementText statement)
    : m_connection(connection)
    , m_statement(statement)
{
    // The prepared statement goes before the connection it belongs to closes.
    m_closing = QObject::connect(
        m_connection, &DbConnection::closing, m_connection, [this] { releaseStatement(); },
        Qt::DirectConnection);
}

DbQuery::~DbQuery()
{
    QObject::disconnect(m_closing);
}

QString DbQuery::sql() const
{
    return m_statement(m_connection->dialect());
}

QList<DbRow> DbQuery::select(const QVariantList &values)
{
    m_columns = QSqlRecord();
    QSqlQuery &query = bound(values);
    QSqlRecord columns;
    QList<DbRow> rows;
    run(query, [&] {
        columns = query.record();
        rows = DbRow::fetchAll(query);
    });
    m_columns = std::move(columns);
    return rows;
}

void DbQuery::execute(const QVariantList &values)
{
    m_columns = QSqlRecord();
    QSqlQuery &query = bound(values);
    run(query, [] {});
}

// The statement's time runs from its start to the last row fetched: SQLite does much of its
// work while rows are fetched, and a failure there is as much the statement's as one at exec.
void DbQuery::run(QSqlQuery &query, const std::function<void()> &fetch)
{
    m_connection->startStatement(query);
    bool ok = query.exec();
    if (ok) {
        fetch();
        ok = !query.lastError().isValid();
    }
    const bool timedOut = m_connection->stopStatement();
    if (!ok) {
        const DatabaseError error = m_connection->statementError(query, timedOut);
        query.finish();
        // A cancelled statement, or one on a lost connection, is prepared afresh next time.
        if (error.kind() != DatabaseError::Kind::Failed)
            m_prepared.reset();
        throw error;
    }
    // Ends the statement so that SQLite releases its read lock at once.
    query.finish();
}

QSqlQuery &DbQuery::bound(const QVariantList &values)
{
    if (!m_connection->isConnected())
        throw DatabaseError(QStringLiteral("ไม่ได้เชื่อมต่อฐานข้อมูล"),
                            DatabaseError::Kind::ConnectionLost);
    prepare();
    for (int i = 0; i < values.size(); ++i)
        m_prepared->bindValue(i, values.at(i));
    return *m_prepared;
}

void DbQuery::prepare()
{
    const QString text = sql();
    if (m_prepared && m_preparedText == text)
        return;
    m_prepared.emplace(m_connection->sqlDatabase());
    m_prepared->setForwardOnly(true);
    m_preparedText = text;
    const CallWatch::Scope watched = m_connection->watchCall();
    if (!m_prepared->prepare(text)) {
        const DatabaseError error = m_connection->statementError(*m_prepared, false);
        m_prepared.reset();
        throw error;
    }
}

void DbQuery::releaseStatement()
{
    m_columns = QSqlRecord();
    m_prepared.reset();
}
