#include "openschool.h"

#include "data/schooldatabase.h"

OpenSchool::OpenSchool()
    : m_fixture(SchoolFixture::schoolTable(
          QStringLiteral("('1', 'โรงเรียน', 'บ้านสวนวิทยาคม', '16/05', '01/11', 0)")))
{
    if (!m_fixture.isValid())
        return;
    m_fixture.writeSqliteConfig();
    m_cwd = std::make_unique<CurrentDirectory>(m_fixture.dir());
    m_database = std::make_unique<SchoolDatabase>();
    m_database->open();
}

// The database closes before the working directory goes back and the folder goes.
OpenSchool::~OpenSchool() = default;
