/*
 * Reads and writes the two SysMParam rows behind SystemParameters. read() turns each stored text
 * into a number, or its default. write() updates each existing row through writeParam and labels
 * any DatabaseError with the value it concerns.
 */
#include "data/systemparameters.h"

#include "data/apperror.h"
#include "data/dbquery.h"
#include "data/schooldatabase.h"
#include "data/tointor.h"

namespace {

void writeParam(DbConnection *connection, int paramIndex, int value)
{
    DbQuery current(connection, &Statements::editParam);
    DbQuery update(connection, &Statements::updateParam);
    const int paramId = SystemParameters::ParamId;
    // Rows are selected by (ParamID, ParamIndex); with none, nothing is written, so no row is ever
    // created.
    const QList<DbRow> rows = current.select({paramId, paramIndex});
    if (rows.isEmpty())
        return;
    // The old value goes into the WHERE, so only rows still holding it change. A null old value
    // sets :OldValueIsNull to 1, since = never matches NULL.
    const QVariant oldValue = rows.first().value(QStringLiteral("ParamValue"));
    // Plain decimal digits, whatever digits the editors showed.
    update.execute(
        {QString::number(value), paramId, paramIndex, oldValue, oldValue.isNull() ? 1 : 0});
}

} // namespace

SystemParameters SystemParameters::read(SchoolDatabase &database)
{
    SystemParameters parameters;
    parameters.screenOffSeconds =
        toIntOr(database.readParam(ParamId, ScreenOffIndex), DefaultScreenOffSeconds);
    parameters.codeLength =
        toIntOr(database.readParam(ParamId, CodeLengthIndex), DefaultCodeLength);
    return parameters;
}

// A row the database refuses (locked, read-only) says which value it was.
void SystemParameters::write(DbConnection *connection) const
{
    const struct
    {
        int index;
        int value;
        const char *what;
    } rows[] = {{ScreenOffIndex, screenOffSeconds, "เวลาดับหน้าจอ"},
                {CodeLengthIndex, codeLength, "ความยาวรหัสนักเรียน"}};
    for (const auto &row : rows) {
        try {
            // The loop stops at the first failure, after any earlier row was already sent.
            writeParam(connection, row.index, row.value);
        } catch (const DatabaseError &error) {
            // Keeps the error's kind and prefixes its message with the row's description.
            throw DatabaseError(QStringLiteral("บันทึก%1ไม่สำเร็จ: %2")
                                    .arg(QString::fromUtf8(row.what), error.message()),
                                error.kind());
        }
    }
}
