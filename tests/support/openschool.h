#pragma once

#include "schoolfixture.h"

#include <memory>

class SchoolDatabase;

// What the screens' tests start from: a one-school SQLite database made the working directory,
// Config.ini pointing at it, and SchoolDatabase opened on it.
class OpenSchool
{
public:
    OpenSchool();
    ~OpenSchool();
    OpenSchool(const OpenSchool &) = delete;
    OpenSchool &operator=(const OpenSchool &) = delete;

    bool isValid() const { return m_fixture.isValid(); }
    const QString &error() const { return m_fixture.error(); }
    // Only when isValid().
    SchoolDatabase &database() const { return *m_database; }

private:
    SchoolFixture m_fixture;
    std::unique_ptr<CurrentDirectory> m_cwd;
    std::unique_ptr<SchoolDatabase> m_database;
};
