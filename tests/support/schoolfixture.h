#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A small SQLite school database in a folder of its own, built from the statements given, with
// the folder ready to serve as the program's working directory.
class SchoolFixture
{
public:
    explicit SchoolFixture(const QStringList &statements = {});

    bool isValid() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    QString dir() const { return m_dir.path(); }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("school.sqlite")); }

    void writeConfig(const QByteArray &content) const;
    // A Config.ini that points at this fixture's database.
    void writeSqliteConfig() const;

    static QStringList schoolTable(const QString &values);
    static QStringList paramTable(const QStringList &rows);

private:
    QTemporaryDir m_dir;
    QString m_error;
};

// Makes a folder the working directory for one scope.
class CurrentDirectory
{
public:
    explicit CurrentDirectory(const QString &dir);
    ~CurrentDirectory();

private:
    QString m_previous;
};
