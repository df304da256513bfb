#pragma once

class DbConnection;
class SchoolDatabase;

// The two operating values every screen on one database shares, rows (2, 1) and (2, 2) of
// SysMParam, each with its default stated here only.
struct SystemParameters
{
    static constexpr int ParamId = 2;
    static constexpr int ScreenOffIndex = 1;
    static constexpr int CodeLengthIndex = 2;
    static constexpr int DefaultScreenOffSeconds = 60;
    static constexpr int DefaultCodeLength = 5;

    int screenOffSeconds = DefaultScreenOffSeconds;
    int codeLength = DefaultCodeLength;

    // A row that is missing, unreadable or not a whole number gives its default.
    static SystemParameters read(SchoolDatabase &database);
    // Changes the rows that exist and creates none; throws DatabaseError when one cannot be
    // written.
    void write(DbConnection *connection) const;

    friend bool operator==(const SystemParameters &, const SystemParameters &) = default;
};
