#pragma once

#include <QString>

// Config.ini access with the semantics of Windows profile strings: case-insensitive section and
// key names, first occurrence wins, and a write touches only the one line it changes.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    // The key's value, trimmed of blanks and then of one pair of matching quotes around it, as
    // Windows reads it; defaultValue when the file, the section or the key is absent (an
    // unreadable file counts as absent). A key present with an empty value gives "".
    // Throws AppError naming the file when it is not a regular file (a FIFO, a device, a
    // directory) or is larger than 1 MiB.
    QString
    readString(const QString &section, const QString &key, const QString &defaultValue) const;

    // Replaces the value in its own line, or appends the key to its section, or appends the
    // section to the file. The value is written as given, quotes included, as Windows writes it.
    // Every other byte stays. The file is replaced atomically, and only once every byte has
    // reached the disk. Throws AppError("Unable to write to <path>", in Thai once ThaiTranslation
    // is installed) on failure; the file is then unchanged.
    void writeString(const QString &section, const QString &key, const QString &value);

private:
    QString m_path;
};
