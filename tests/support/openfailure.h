#pragma once

#include <QString>

class DbConnection;

// The message of the DatabaseError that opening the connection throws; empty when it opened.
QString openFailure(DbConnection &connection);
