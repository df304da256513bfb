/*
 * Builds a JSON object that maps each program statement's SQL Server text, in the form QODBC sends
 * it, to SQLite text that returns the same rows. positional turns each :Name outside quotes into ?
 * and collects the names in order. numbered runs it again on the SQLite text and swaps each ? for
 * ?N, where N is that name's place in the SQL Server list. build pairs the two dialects for a
 * fixed list of Statements functions.
 */
#include "statementmap.h"

#include "data/statements.h"

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The SQLite text with each :Name as ?N, N being where the SQL Server text binds Name, so both
// take the values in the SQL Server text's order.
QString numbered(const QString &sqliteText, const QStringList &serverNames)
{
    QStringList names;
    const QString text = StatementMap::positional(sqliteText, &names);
    QString result;
    qsizetype next = 0;
    for (const QChar c : text) {
        if (c != QLatin1Char('?')) {
            result += c;
            continue;
        }
        // Looks up the SQLite placeholder's name among the SQL Server names. Example: the server
        // binds :Id then :Term, and SQLite uses :Term then :Id, which gives ?2 then ?1. A name
        // that the server text never binds becomes the literal NULL.
        const qsizetype at = serverNames.indexOf(names.value(next++));
        result += at < 0 ? QStringLiteral("NULL") : QStringLiteral("?%1").arg(at + 1);
    }
    return result;
}

} // namespace

QString StatementMap::positional(const QString &text, QStringList *names)
{
    QString result;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside a quoted literal, characters pass through unchanged until the same quote
        // character closes it, so a colon inside a string is never a placeholder.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            result += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            result += c;
            continue;
        }
        // A colon counts only when a letter, digit or underscore follows it. A lone colon, or one
        // before a space, is copied as it is.
        if (c == QLatin1Char(':') && i + 1 < text.size() && isNameChar(text.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < text.size() && isNameChar(text.at(end)))
                ++end;
            if (names)
                names->append(text.mid(i + 1, end - i - 1));
            result += QLatin1Char('?');
            // Leaves i on the name's last character, so the loop's ++i resumes just after the
            // name.
            i = end - 1;
            continue;
        }
        result += c;
    }
    return result;
}

QJsonObject StatementMap::build()
{
    using Statement = QString (*)(SqlDialect);
    const Statement statements[] = {
        &Statements::school,         &Statements::readParam,  &Statements::editParam,
        &Statements::updateParam,    &Statements::person,     &Statements::gpaGroup,
        &Statements::termList,       &Statements::transcript, &Statements::termTotals,
        &Statements::classRoomCount,
    };
    QJsonObject map;
    for (Statement statement : statements) {
        QStringList names;
        const QString serverText = positional(statement(SqlDialect::SqlServer), &names);
        // The converted SQL Server text is the key. If two statements produce the same text, the
        // later insert replaces the earlier one.
        map.insert(serverText, numbered(statement(SqlDialect::Sqlite), names));
    }
    return map;
}
