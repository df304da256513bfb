#include "data/dbquery.h"

#include "data/apperror.h"
#include "data/dbconnection.h"

#include <QCoreApplication>
#include <QSqlError>

DbQuery::DbQuery(DbConnection *connection, StatementText statement, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_statement(statement)
{
    connect(m_connection, &DbConnection::closing, this, &DbQuery::releaseStatement);
}

DbQuery::~DbQuery() = default;

QString DbQuery::sql() const
{
    return m_statement(m_connection->dialect());
}

void DbQuery::setParam(int index, const QVariant &value)
{
    if (index >= m_params.size())
        m_params.resize(index + 1);
    m_params[index] = value;
}

void DbQuery::open()
{
    close();
    QSqlQuery &query = bound();
    QSqlRecord columns;
    QList<QVariantList> rows;
    run(query, [&] {
        columns = query.record();
        const int columnCount = columns.count();
        while (query.next()) {
            QVariantList row;
            row.reserve(columnCount);
            for (int c = 0; c < columnCount; ++c)
                row.append(query.value(c));
            rows.append(std::move(row));
        }
    });
    m_columns = std::move(columns);
    m_rows = std::move(rows);
    m_row = 0;
    m_active = true;
}

void DbQuery::open(const QVariantList &values)
{
    setParams(values);
    open();
}

void DbQuery::execute(const QVariantList &values)
{
    setParams(values);
    execute();
}

void DbQuery::setParams(const QVariantList &values)
{
    m_params = values;
}

void DbQuery::execute()
{
    close();
    QSqlQuery &query = bound();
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

QSqlQuery &DbQuery::bound()
{
    if (!m_connection->isConnected())
        throw DatabaseError(QStringLiteral("ไม่ได้เชื่อมต่อฐานข้อมูล"),
                            DatabaseError::Kind::ConnectionLost);
    prepare();
    for (int i = 0; i < m_params.size(); ++i)
        m_prepared->bindValue(i, m_params.at(i));
    return *m_prepared;
}

void DbQuery::close()
{
    if (!m_active)
        return;
    m_active = false;
    m_columns = QSqlRecord();
    m_rows.clear();
    m_row = 0;
}

void DbQuery::next()
{
    if (!eof())
        ++m_row;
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
    close();
    m_prepared.reset();
}

QVariant DbQuery::field(const QString &name) const
{
    const int column = m_columns.indexOf(name);
    if (column < 0)
        throw DatabaseError(
            QCoreApplication::translate("DbQuery", "Field '%1' not found").arg(name));
    return eof() ? QVariant() : m_rows.at(m_row).at(column);
}

QString DbQuery::fieldAsString(const QString &name) const
{
    return valueText(field(name));
}

int DbQuery::fieldAsInteger(const QString &name) const
{
    return toInteger(field(name));
}

int DbQuery::toInteger(const QVariant &value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const bool isText =
        value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
    const int number = isText ? value.toString().trimmed().toInt(&ok) : value.toInt(&ok);
    if (!ok)
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(valueText(value)));
    return number;
}

QString DbQuery::valueText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    // The database's own text of a floating-point value has 15 significant digits, so 0.1 + 0.2
    // shows as 0.3; toString() gives the shortest round-trip form, 0.30000000000000004.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}
