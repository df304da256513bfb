/*
 * Opens the connection, catching only DatabaseError; any other exception passes to the caller.
 */
#include "openfailure.h"

#include "data/apperror.h"
#include "data/dbconnection.h"

QString openFailure(DbConnection &connection)
{
    try {
        connection.open();
    } catch (const DatabaseError &error) {
        return error.message();
    }
    return {};
}
