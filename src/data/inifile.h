#pragma once

#include <QList>
#include <QString>

#include <utility>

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

    struct Entry
    {
        QString section;
        QString key;
        QString value;
    };

    // What a write did besides the values.
    struct WriteOutcome
    {
        bool madePrivate = false; // group and other read bits were taken away
    };

    // Keys whose value is a secret: a file that holds any of them with a value is written
    // without read bits for group and others.
    void setSecretKeys(QList<Entry> keys) { m_secretKeys = std::move(keys); }
    // A file the write creates is readable and writable by its owner only.
    void setCreatePrivate(bool createPrivate) { m_createPrivate = createPrivate; }

    // Sets every entry as writeString would, in order, and replaces the file once: a failure at
    // any point (a full disk, a read-only file system, the process killed) leaves the old file
    // or the complete new one, never a mix. An existing file keeps its owner and group (a root
    // process writing a user's file hands it back); a new file written by root takes the
    // folder's. Throws AppError("Unable to write to <path>") on failure.
    WriteOutcome writeStrings(const QList<Entry> &entries);

    // The largest file read; a bigger one is an error.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

private:
    QString m_path;
    QList<Entry> m_secretKeys;
    bool m_createPrivate = false;
};
