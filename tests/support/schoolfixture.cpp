/*
 * Creates a SQLite database in a temporary folder by running the given statements, writes
 * Config.ini beside it, and offers builders for the school and parameter tables. A scope guard
 * switches the working directory and restores it.
 */
#include "schoolfixture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

SchoolFixture::SchoolFixture(const QStringList &statements)
{
    // The object's address makes the connection name unique among live fixtures.
    const QString name = QStringLiteral("fixture-%1").arg(quintptr(this));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath());
        if (!db.open())
            m_error = db.lastError().text();
        for (const QString &statement : statements) {
            QSqlQuery query(db);
            // The first failure stops all later statements, and a failed open stops every one, so
            // error() names only the first problem.
            if (m_error.isEmpty() && !query.exec(statement))
                m_error = statement + QStringLiteral(": ") + query.lastError().text();
        }
        // The QSqlDatabase handle must go out of scope before removeDatabase, which is why it
        // lives in the inner block.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void SchoolFixture::writeConfig(const QByteArray &content) const
{
    // Nothing is written when the file cannot be opened.
    QFile file(m_dir.filePath(QStringLiteral("Config.ini")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

void SchoolFixture::writeSqliteConfig() const
{
    // Names the database by bare file name, the same one databasePath() uses.
    writeConfig("[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\nDatabase File=school.sqlite\r\n");
}

QStringList SchoolFixture::schoolTable(const QString &values)
{
    return {
        QStringLiteral("CREATE TABLE ComMSchool (SchoolCode TEXT, SchooPrefix TEXT, "
                       "SchoolName TEXT, Term1Date TEXT, Term2Date TEXT, GenderSorting INTEGER)"),
        QStringLiteral("INSERT INTO ComMSchool VALUES %1").arg(values)};
}

QStringList SchoolFixture::paramTable(const QStringList &rows)
{
    QStringList statements{QStringLiteral(
        "CREATE TABLE SysMParam (ParamID INTEGER, ParamIndex INTEGER, ParamValue TEXT)")};
    for (const QString &row : rows)
        statements << QStringLiteral("INSERT INTO SysMParam VALUES (%1)").arg(row);
    return statements;
}

CurrentDirectory::CurrentDirectory(const QString &dir)
    : m_previous(QDir::currentPath())
{
    QDir::setCurrent(dir);
}

CurrentDirectory::~CurrentDirectory()
{
    QDir::setCurrent(m_previous);
}
