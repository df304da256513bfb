/*
 * Wraps a lookup's reads in one transaction when the driver supports transactions, and ends it on
 * destruction by committing it, or by rolling it back when the commit fails.
 */
#include "data/readtransaction.h"

#include "data/dbconnection.h"

#include <QSqlDatabase>
#include <QSqlDriver>

ReadTransaction::ReadTransaction(DbConnection *connection)
    : m_connection(connection)
{
    if (!m_connection->isConnected())
        return;
    QSqlDatabase database = m_connection->sqlDatabase();
    const CallWatch::Scope watched = m_connection->watchCall();
    if (database.driver()->hasFeature(QSqlDriver::Transactions))
        m_active = database.transaction();
}

ReadTransaction::~ReadTransaction()
{
    // Nothing is ended when no transaction was begun, or when the connection dropped meanwhile.
    if (!m_active || !m_connection->isConnected())
        return;
    QSqlDatabase database = m_connection->sqlDatabase();
    const CallWatch::Scope watched = m_connection->watchCall();
    if (!database.commit())
        database.rollback();
}
