/*
 * Tests IniFile reading and writing and the CodePage874 conversions with Qt Test. Reads cover
 * matching rules, comments, quotes, value length, line ends and encodings: Windows-874, UTF-8 with
 * or without a byte order mark, and UTF-16 in either byte order. Writes compare the exact bytes on
 * disk, so layout, line ends and encoding are pinned down. Error rows cover irregular, oversized,
 * unreadable and unwritable paths, and a write that fails under a file-size limit. Each data slot
 * fills a table whose columns its test slot fetches in the same order, and every test works on a
 * fresh Config.ini inside its own QTemporaryDir.
 */
#include "data/apperror.h"
#include "data/codepage874.h"
#include "data/inifile.h"
#include "filesizelimit.h"
#include "runningasroot.h"
#include "watchdog.h"
#include "windowsfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// How prepare sets up the path before a test: write the row's bytes, leave nothing there, or make
// a directory of that name.
enum class FileKind { Contents, Missing, Directory };
// Lets the enum serve as a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(FileKind)

enum class IrregularKind { Fifo, LinkToDevZero, Directory, TooLarge };
// Only Directory and TooLarge can be built off Unix; the test skips the other two there before
// calling prepareIrregular.
Q_DECLARE_METATYPE(IrregularKind)

enum class FailureKind {
    // Each member makes writeFailureThrows' second write fail for a different reason; only the two
    // read-only members depend on permission bits.
    MissingDirectory,
    ParentIsFile,
    PathIsDirectory,
    ReadOnlyDirectory,
    ReadOnlyFile
};
Q_DECLARE_METATYPE(FailureKind)

namespace {

// Passed as the default to readString, so getting exactly this string back means the key was not
// found. No row expects it as a real value, and the literal "<default>" in readString_data is the
// same string.
const QString Default = QStringLiteral("<default>");

// "สวัสดี" in each encoding.
const QString ThaiText = QString::fromUtf16(u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35");
const QByteArray Thai874("\xCA\xC7\xD1\xCA\xB4\xD5");
const QByteArray
    ThaiUtf8("\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5");
// The UTF-8 byte order mark; the write rows check that a file starting with it still starts with
// it.
const QByteArray Bom("\xEF\xBB\xBF");

// A CRLF file with a comment, blank lines, three sections, keys containing spaces and an empty
// value; RealKeys lists its six keys in order. Its size matters: largestFileReads pads it to
// exactly 1 MiB, and failedWriteKeepsTheFile caps writes at half of it.
const QByteArray RealConfig = "; Results display settings\r\n"
                              "\r\n"
                              "[Database]\r\n"
                              "Provider = MSSQL\r\n"
                              "\r\n"
                              "[MSAccess]\r\n"
                              "Database File = C:\\Results\\Results.mdb\r\n"
                              "\r\n"
                              "[MSSQL]\r\n"
                              "Database Server=SCHOOL-SRV\\SQLEXPRESS\r\n"
                              "Database Name=Results\r\n"
                              "User ID=sa\r\n"
                              "Password=\r\n";

// What `iconv -f CP874 -t UTF-16BE` gives for the bytes 0x80-0xFF, 0 where it rejects the byte
// as undefined. Bytes below 0x80 are ASCII.
const char16_t IconvCp874HighHalf[128] = {
    0x20AC, 0x0000, 0x0000, 0x0000, 0x0000, 0x2026, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x00A0, 0x0E01, 0x0E02, 0x0E03,
    0x0E04, 0x0E05, 0x0E06, 0x0E07, 0x0E08, 0x0E09, 0x0E0A, 0x0E0B, 0x0E0C, 0x0E0D, 0x0E0E, 0x0E0F,
    0x0E10, 0x0E11, 0x0E12, 0x0E13, 0x0E14, 0x0E15, 0x0E16, 0x0E17, 0x0E18, 0x0E19, 0x0E1A, 0x0E1B,
    0x0E1C, 0x0E1D, 0x0E1E, 0x0E1F, 0x0E20, 0x0E21, 0x0E22, 0x0E23, 0x0E24, 0x0E25, 0x0E26, 0x0E27,
    0x0E28, 0x0E29, 0x0E2A, 0x0E2B, 0x0E2C, 0x0E2D, 0x0E2E, 0x0E2F, 0x0E30, 0x0E31, 0x0E32, 0x0E33,
    0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E38, 0x0E39, 0x0E3A, 0x0000, 0x0000, 0x0000, 0x0000, 0x0E3F,
    0x0E40, 0x0E41, 0x0E42, 0x0E43, 0x0E44, 0x0E45, 0x0E46, 0x0E47, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B,
    0x0E4C, 0x0E4D, 0x0E4E, 0x0E4F, 0x0E50, 0x0E51, 0x0E52, 0x0E53, 0x0E54, 0x0E55, 0x0E56, 0x0E57,
    0x0E58, 0x0E59, 0x0E5A, 0x0E5B, 0x0000, 0x0000, 0x0000, 0x0000,
};

// Prefixes that utf16Le and utf16Be put in front of the encoded text.
const QByteArray Utf16LeBom("\xFF\xFE");
const QByteArray Utf16BeBom("\xFE\xFF");

// Turns each UTF-16 code unit into two bytes in the chosen order, with no byte order mark.
// Surrogates are copied unit by unit, so a lone surrogate survives. Example: U+0E0A little-endian
// gives 0A 0E, which is why the line-break rows need it.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes;
    // Iterating a QString yields code units, not code points.
    for (const QChar c : text) {
        char unit[2];
        if (littleEndian)
            qToLittleEndian<char16_t>(c.unicode(), unit);
        else
            qToBigEndian<char16_t>(c.unicode(), unit);
        // Both bytes of the unit, always exactly two per character.
        bytes.append(unit, 2);
    }
    return bytes;
}

// A file as Notepad saves it with "Unicode" (UTF-16 LE) or "Unicode big endian".
QByteArray utf16Le(const QString &text)
{
    // For example "A" becomes FF FE 41 00.
    return Utf16LeBom + utf16(text, true);
}

// For example "A" becomes FE FF 00 41.
QByteArray utf16Be(const QString &text)
{
    return Utf16BeBom + utf16(text, false);
}

// Same layout as Windows874Config but held as text, so utf16Le and utf16Be can encode it.
const QString Utf16Config =
    "; " + ThaiText + "\r\n[School]\r\nName=" + ThaiText + "\r\nYear=2567\r\n";

// Built by concatenating byte arrays, so the Thai bytes reach the file unchanged.
const QByteArray Windows874Config =
    "; " + Thai874 + "\r\n[School]\r\nName=" + Thai874 + "\r\nYear=2567\r\n";

// One section and key pair, kept as C strings so RealKeys can be a plain static array; they become
// QStrings at each call.
struct Entry
{
    const char *section;
    const char *key;
};

// The order matches the value lists in roundTrip_data. roundTrip indexes this array by position in
// those lists, so a list may hold at most six values.
const Entry RealKeys[] = {
    {"Database", "Provider"},   {"MSAccess", "Database File"}, {"MSSQL", "Database Server"},
    {"MSSQL", "Database Name"}, {"MSSQL", "User ID"},          {"MSSQL", "Password"},
};

// True only if the file opened and every byte was written. WriteOnly truncates, and empty bytes
// give an empty file and still return true.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives an empty array when the file cannot be opened, which looks the same as an empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns whether the setup worked, so callers can wrap it in QVERIFY.
bool prepare(FileKind kind, const QString &path, const QByteArray &contents)
{
    switch (kind) {
    case FileKind::Contents:
        return writeBytes(path, contents);
    case FileKind::Missing:
        return true;
    case FileKind::Directory:
        return QDir().mkpath(path);
    }
    // Reached only for a value outside the enum.
    return false;
}

// Pushes the values in readString_data's column order: kind, contents, section, key, expected,
// with the kind always Contents.
void addRead(const char *name,
             const QByteArray &contents,
             const QString &section,
             const QString &key,
             const QString &expected)
{
    QTest::newRow(name) << FileKind::Contents << contents << section << key << expected;
}

// Pushes the values in writeString_data's column order, with the kind always Contents.
void addWrite(const char *name,
              const QByteArray &before,
              const QString &section,
              const QString &key,
              const QString &value,
              const QByteArray &expected)
{
    QTest::newRow(name) << FileKind::Contents << before << section << key << value << expected;
}

// Returns false when the kind cannot be built on this platform or creation fails.
bool prepareIrregular(IrregularKind kind, const QString &path)
{
    // mkfifo needs the path in the file system's byte encoding.
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
#ifdef Q_OS_UNIX
    case IrregularKind::Fifo:
        // Owner read and write; mkfifo returns 0 on success.
        return ::mkfifo(native.constData(), 0600) == 0;
    case IrregularKind::LinkToDevZero:
        // Config.ini becomes a symbolic link to /dev/zero, so opening it by name would read
        // without end.
        return QFile::link("/dev/zero", path);
#else
    case IrregularKind::Fifo:
    case IrregularKind::LinkToDevZero:
        Q_UNUSED(native)
        return false;
#endif
    case IrregularKind::Directory:
        return QDir().mkpath(path);
    case IrregularKind::TooLarge:
        // One MiB of padding plus RealConfig, so the file is larger than 1 MiB by RealConfig's
        // size, unlike the exactly 1 MiB file in largestFileReads.
        return writeBytes(path, RealConfig + QByteArray(1024 * 1024, ';'));
    }
    return false;
}

} // namespace

// QTest runs each private slot as a test, and each slot ending in _data fills the rows for the
// slot of the same name.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void readString_data();
    void readString();
    void readUnreadableFileGivesDefault();
    void irregularFileIsAnError_data();
    void irregularFileIsAnError();
    void largestFileReads();
    void writeString_data();
    void writeString();
    void writeFailureThrows_data();
    void writeFailureThrows();
    void failedWriteKeepsTheFile_data();
    void failedWriteKeepsTheFile();
    void roundTrip_data();
    void roundTrip();
    void codePage874Byte_data();
    void codePage874Byte();
    void codePage874Unencodable_data();
    void codePage874Unencodable();
};

// Each row is one file, one lookup and the string readString must return.
void TestIniFile::readString_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    addRead("plain", "[Database]\nProvider=MSSQL\n", "Database", "Provider", "MSSQL");
    // Only a mark at the very start of the file is dropped; inside a value it stays as U+FEFF.
    addRead("byte order mark inside a value", "[S]\nK=\xef\xbb\xbfv\n", "S", "K",
            QStringLiteral("\uFEFFv"));
    // The mark becomes the first character of the key, so looking up "K" misses.
    addRead("byte order mark before a key is part of it", "[S]\n\xef\xbb\xbfK=v\n", "S", "K",
            "<default>");
    addRead("section case", "[DATABASE]\nProvider=MSSQL\n", "database", "Provider", "MSSQL");
    addRead("key case", "[Database]\nPROVIDER=MSSQL\n", "Database", "provider", "MSSQL");
    // Spaces and tabs are trimmed at both ends of key and value, while the double space inside the
    // value stays.
    addRead("blanks around key, = and value", "[S]\n \t Key \t=\t  two  words \t \n", "S", "Key",
            "two  words");
    addRead("blanks around section name", "  [ S ]  \nKey=v\n", "S", "Key", "v");
    addRead("empty value", "[S]\nKey=\n", "S", "Key", "");
    addRead("blank value", "[S]\nKey =  \t\n", "S", "Key", "");
    addRead("value containing =", "[S]\nKey=a=b\n", "S", "Key", "a=b");
    // Matching ignores case, so "key" is a duplicate of "Key" and the earlier line wins.
    addRead("duplicate key: first wins", "[S]\nKey=first\nkey=second\n", "S", "Key", "first");
    // "[s]" matches "S" too, but only the first matching section is searched, so A reads 1 and C
    // in the later one is not found.
    addRead("duplicate section: first is searched", "[S]\nA=1\n[T]\nB=2\n[s]\nA=9\nC=3\n", "S", "A",
            "1");
    addRead("duplicate section: later one is not searched", "[S]\nA=1\n[T]\nB=2\n[s]\nA=9\nC=3\n",
            "S", "C", Default);
    // A comment starts with ';', even after leading blanks.
    addRead("comment lines skipped", "[S]\n;Key=one\n \t; Key=two\nKey=real\n", "S", "Key", "real");
    addRead("commented-out key only", "[S]\n; Key=old\n", "S", "Key", Default);
    addRead("line without = ignored", "[S]\nKey\nKey=value\n", "S", "Key", "value");
    addRead("key before any section", "Key=orphan\n[S]\nOther=1\n", "S", "Key", Default);
    addRead("key in another section", "[S]\nA=1\n[T]\nKey=2\n", "S", "Key", Default);
    addRead("missing section", "[S]\nKey=1\n", "T", "Key", Default);
    addRead("missing key", "[S]\nKey=1\n", "S", "Other", Default);
    addRead("empty file", "", "S", "Key", Default);
    addRead("CRLF", "[S]\r\nKey=value\r\nNext=2\r\n", "S", "Key", "value");
    // A lone CR ends a line just as LF or CRLF do.
    addRead("lone CR", "[S]\rKey=value\rNext=2\r", "S", "Key", "value");
    addRead("no final line break", "[S]\nKey=value", "S", "Key", "value");
    addRead("key with spaces", "[MSAccess]\r\nDatabase File = C:\\Data\\Results.mdb\r\n",
            "MSAccess", "Database File", "C:\\Data\\Results.mdb");
    // The Thai bytes are not valid UTF-8, so the file is decoded as Windows-874.
    addRead("windows-874 Thai", "[S]\nKey=" + Thai874 + "\n", "S", "Key", ThaiText);
    addRead("windows-874 NBSP kept",
            "[S]\nKey=a\xA0"
            "b\xA0\n",
            "S", "Key", QString::fromUtf16(u"a\u00A0b\u00A0"));
    addRead("windows-874 Thai key", "[S]\n" + Thai874 + "=1\n", "S", ThaiText, "1");
    addRead("windows-874 punctuation", "[S]\nKey=\x80\x85\x91\x92\x93\x94\x95\x96\x97\n", "S",
            "Key", QString::fromUtf16(u"\u20AC\u2026\u2018\u2019\u201C\u201D\u2022\u2013\u2014"));
    addRead("windows-874 first and last Thai characters", "[S]\nKey=\xA1\xDA\xDF\xFB\n", "S", "Key",
            QString::fromUtf16(u"\u0E01\u0E3A\u0E3F\u0E5B"));
    // Bytes the code page leaves undefined become private-use characters; 0x81 reads as U+F781,
    // the same value codePage874Byte_data computes as UndefinedByteBase plus the byte.
    addRead("windows-874 undefined bytes read as private use", "[S]\nKey=a\x81\xDB\xFF\n", "S",
            "Key", QString::fromUtf16(u"a\uF781\uF7DB\uF7FF"));
    // Valid UTF-8 without a mark is read as UTF-8, not as Windows-874.
    addRead("UTF-8 Thai", "[S]\nKey=" + ThaiUtf8 + "\n", "S", "Key", ThaiText);
    addRead("UTF-8 BOM", Bom + "[S]\r\nKey=" + ThaiUtf8 + "\r\n", "S", "Key", ThaiText);
    addRead("UTF-16 LE Thai", utf16Le("[S]\r\nKey=" + ThaiText + "\r\n"), "S", "Key", ThaiText);
    addRead("UTF-16 BE Thai", utf16Be("[S]\r\nKey=" + ThaiText + "\r\n"), "S", "Key", ThaiText);
    addRead("UTF-16 LE Thai key", utf16Le("[S]\r\n" + ThaiText + " = 1\r\n"), "S", ThaiText, "1");
    // U+0E0A and U+0E0D hold the bytes 0x0A and 0x0D, which must not end a line.
    addRead("UTF-16 LE letters holding line-break bytes",
            utf16Le(QString::fromUtf16(u"[S]\r\nA=\u0E0A\u0E0D\r\nB=2\r\n")), "S", "A",
            QString::fromUtf16(u"\u0E0A\u0E0D"));
    addRead("UTF-16 LE key after letters holding line-break bytes",
            utf16Le(QString::fromUtf16(u"[S]\r\nA=\u0E0A\u0E0D\r\nB=2\r\n")), "S", "B", "2");
    // In big-endian order U+0A0E is stored as 0A 0E, so the line-break bytes again sit inside
    // letters.
    addRead("UTF-16 BE letters holding line-break bytes",
            utf16Be(QString::fromUtf16(u"[S]\nA=\u0A0E\u0D0E\nB=2\n")), "S", "A",
            QString::fromUtf16(u"\u0A0E\u0D0E"));
    addRead("UTF-16 LE lone CR", utf16Le("[S]\rKey=v\rNext=2\r"), "S", "Next", "2");
    addRead("UTF-16 LE byte order mark inside a value",
            utf16Le(QString::fromUtf16(u"[S]\nK=\uFEFFv")), "S", "K", QStringLiteral("\uFEFFv"));
    // A trailing odd byte cannot form a code unit and is skipped.
    addRead("UTF-16 LE odd last byte ignored", utf16Le("[S]\nKey=v") + 'x', "S", "Key", "v");
    addRead("double quotes dropped", "[MSAccess]\r\nDatabase File=\"C:\\My DB\\x.mdb\"\r\n",
            "MSAccess", "Database File", "C:\\My DB\\x.mdb");
    addRead("single quotes dropped", "[S]\nKey='v'\n", "S", "Key", "v");
    // Quotes are removed after the outer blanks are trimmed, and blanks inside the quotes stay.
    addRead("quotes after blanks dropped, blanks inside kept", "[S]\nKey = \t\"  two  \" \t\n", "S",
            "Key", "  two  ");
    // Only the outermost pair goes, leaving the inner quotes.
    addRead("only one pair of quotes dropped", "[S]\nKey=\"\"v\"\"\n", "S", "Key", "\"v\"");
    addRead("empty quotes", "[S]\nKey=\"\"\n", "S", "Key", "");
    // A single quote character is both first and last, but it is not a pair, so it stays.
    addRead("lone double quote stays", "[S]\nKey=\"\n", "S", "Key", "\"");
    addRead("lone single quote stays", "[S]\nKey='\n", "S", "Key", "'");
    addRead("opening quote only stays", "[S]\nKey=\"v\n", "S", "Key", "\"v");
    addRead("closing quote only stays", "[S]\nKey=v\"\n", "S", "Key", "v\"");
    // The opening and closing quote must be the same character.
    addRead("different quotes stay", "[S]\nKey=\"v'\n", "S", "Key", "\"v'");
    addRead("quotes inside stay", "[S]\nKey=a \"b\" c\n", "S", "Key", "a \"b\" c");
    addRead("quotes in UTF-16 dropped", utf16Le("[S]\r\nKey=\"" + ThaiText + " \"\r\n"), "S", "Key",
            ThaiText + ' ');
    // The 3002-character quoted value loses its quotes first and is then cut to 2047 characters,
    // the same as the unquoted case.
    addRead("quoted long value cut after the quotes go",
            "[S]\nKey=\"" + QByteArray(3000, 'x') + "\"\n", "S", "Key", QString(2047, u'x'));
    addRead("long value cut", "[S]\nKey=" + QByteArray(3000, 'x') + "\n", "S", "Key",
            QString(2047, u'x'));
    addRead("real: Provider", RealConfig, "Database", "Provider", "MSSQL");
    addRead("real: Database File", RealConfig, "MSAccess", "Database File",
            "C:\\Results\\Results.mdb");
    addRead("real: Database Server", RealConfig, "MSSQL", "Database Server",
            "SCHOOL-SRV\\SQLEXPRESS");
    addRead("real: Database Name", RealConfig, "MSSQL", "Database Name", "Results");
    addRead("real: User ID", RealConfig, "MSSQL", "User ID", "sa");
    addRead("real: Password", RealConfig, "MSSQL", "Password", "");
    // A missing file gives the default instead of throwing.
    QTest::newRow("missing file") << FileKind::Missing << QByteArray() << "S"
                                  << "Key" << Default;
}

// Each row gets a new file and a new IniFile, so nothing carries over between rows.
void TestIniFile::readString()
{
    QFETCH(FileKind, kind);
    QFETCH(QByteArray, contents);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Config.ini");
    QVERIFY(prepare(kind, path, contents));

    // The IniFile is a temporary used only for this one call.
    QCOMPARE(IniFile(path).readString(section, key, Default), expected);
}

// With only the owner write bit left, the file cannot be opened for reading; readString then
// returns the default, while the irregular files below throw instead.
void TestIniFile::readUnreadableFileGivesDefault()
{
    if (runningAsRoot())
        QSKIP("Permission bits do not stop root");
    // The same value is the condition and the skip message.
    if (WindowsFiles::noModeBits())
        QSKIP(WindowsFiles::noModeBits());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Config.ini");
    QVERIFY(writeBytes(path, "[S]\nKey=1\n"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));

    QCOMPARE(IniFile(path).readString("S", "Key", Default), Default);
}

// Each reason follows "Unable to read <path>: " in the AppError message.
void TestIniFile::irregularFileIsAnError_data()
{
    QTest::addColumn<IrregularKind>("kind");
    QTest::addColumn<QString>("reason");

    const QString notRegular = QStringLiteral("it is not a regular file");
    QTest::newRow("FIFO") << IrregularKind::Fifo << notRegular;
    QTest::newRow("link to /dev/zero") << IrregularKind::LinkToDevZero << notRegular;
    QTest::newRow("directory") << IrregularKind::Directory << notRegular;
    // The size check has its own reason, separate from the one for files that are not regular.
    QTest::newRow("over 1 MiB") << IrregularKind::TooLarge
                                << QStringLiteral("it is larger than 1 MiB");
}

// A FIFO blocked the program's start for ever, and /dev/zero read until memory ran out. Writing
// must not touch them either.
void TestIniFile::irregularFileIsAnError()
{
    QFETCH(IrregularKind, kind);
    QFETCH(QString, reason);
#ifndef Q_OS_UNIX
    if (kind == IrregularKind::Fifo || kind == IrregularKind::LinkToDevZero)
        QSKIP("FIFOs and /dev/zero are Unix files");
#endif

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Config.ini");
    QVERIFY(prepareIrregular(kind, path));
    // A snapshot taken before the calls, to check that the failed write did not replace or resize
    // the path.
    const QFileInfo before(path);

    // Kept alive for the rest of the function, so it spans both the read and the write.
    Watchdog watchdog("reading or writing a Config.ini that is no regular file");
    IniFile ini(path);
    try {
        // Must throw rather than return the default as for a missing file.
        ini.readString("Database", "Provider", Default);
        QFAIL("readString did not throw");
    } catch (const AppError &error) {
        QCOMPARE(error.message(), QString("Unable to read %1: %2").arg(path, reason));
    }
    try {
        // The write message names the path but gives no reason.
        ini.writeString("Database", "Provider", "MSAccess");
        QFAIL("writeString did not throw");
    } catch (const AppError &error) {
        QCOMPARE(error.message(), QString("Unable to write to %1").arg(path));
    }
    const QFileInfo after(path);
    // A link must still be a link and a directory a directory, with the same size as before.
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.size(), before.size());
}

void TestIniFile::largestFileReads()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Config.ini");
    // Pads RealConfig to exactly 1024 * 1024 bytes; this must still read, so the limit applies
    // only to files larger than 1 MiB.
    QVERIFY(writeBytes(path, RealConfig + QByteArray(1024 * 1024 - RealConfig.size(), ';')));

    QCOMPARE(IniFile(path).readString("MSSQL", "User ID", Default), QString("sa"));
}

// Each row is the file before one writeString call and its exact bytes afterwards.
void TestIniFile::writeString_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    addWrite("replace value", "[S]\nKey=old\nOther=1\n", "S", "Key", "new",
             "[S]\nKey=new\nOther=1\n");
    // Found by fuzzing: without its only invalid UTF-8 bytes a Windows-874 file would read as
    // UTF-8 and garble "เขต" (E0 A2 B5); it moves to UTF-8 whole instead.
    addWrite("windows-874 file that would turn into UTF-8", "[S]\nA=\xe0\xa2\xb5\nB=\xca\n", "S",
             "B", "x", "[S]\nA=\xe0\xb9\x80\xe0\xb8\x82\xe0\xb8\x95\nB=x\n");
    // U+FEFF inside a value is written as its UTF-8 bytes EF BB BF, not dropped.
    addWrite("byte order mark inside a value kept", "[S]\nK=1\n", "S", "K",
             QStringLiteral("\uFEFFv"), "[S]\nK=\xef\xbb\xbfv\n");
    // The CRLF after X=1 counts as one line end, so the LF after it stays a blank line and the new
    // key goes between them.
    addWrite("lone CR line ends keep a blank LF line", "[A]\rX=1\r\n\n[B]\rY=2\r\rZ=3\r", "A", "K",
             "v", "[A]\rX=1\r\nK=v\r\n\n[B]\rY=2\r\rZ=3\r");
    // Indentation, the key's spelling and the blanks around '=' stay; the old value and its
    // trailing blanks are replaced.
    addWrite("replace keeps everything before the value", "[S]\n \tkEY \t= old value \t\n", "S",
             "Key", "new", "[S]\n \tkEY \t= new\n");
    addWrite("replace empty value", "[S]\nKey=\nB=2\n", "S", "Key", "new", "[S]\nKey=new\nB=2\n");
    addWrite("replace with empty value", "[S]\nKey=old\n", "S", "Key", "", "[S]\nKey=\n");
    addWrite("case-insensitive match keeps spelling", "[database]\nPROVIDER=MSAccess\n", "Database",
             "Provider", "MSSQL", "[database]\nPROVIDER=MSSQL\n");
    addWrite("replace first duplicate only", "[S]\nKey=1\nKey=2\n", "S", "Key", "new",
             "[S]\nKey=new\nKey=2\n");
    // The new key goes into the first "[S]" even though a later "[S]" already has B.
    addWrite("duplicate section: first one gets the key", "[S]\nA=1\n[T]\n[S]\nB=2\n", "S", "B",
             "new", "[S]\nA=1\nB=new\n[T]\n[S]\nB=2\n");
    // A new key goes after the section's last non-blank line, before the blank line and the next
    // header.
    addWrite("add key before blank line and next section", "[A]\nX=1\n\n[B]\nY=2\n", "A", "Key",
             "v", "[A]\nX=1\nKey=v\n\n[B]\nY=2\n");
    addWrite("add key after trailing comment of section", "[A]\nX=1\n; note\n\n[B]\n", "A", "Key",
             "v", "[A]\nX=1\n; note\nKey=v\n\n[B]\n");
    addWrite("add key to header-only section", "[A]\n\n[B]\n", "A", "Key", "v",
             "[A]\nKey=v\n\n[B]\n");
    // The missing line break is added before the new key, and the new line ends the same way.
    addWrite("add key to last section without final line break", "[A]\nX=1", "A", "Key", "v",
             "[A]\nX=1\nKey=v\n");
    addWrite("add key next to commented-out key", "[S]\n;Key=old\n", "S", "Key", "v",
             "[S]\n;Key=old\nKey=v\n");
    addWrite("key before any section is not the key", "Key=orphan\n[S]\n", "S", "Key", "v",
             "Key=orphan\n[S]\nKey=v\n");
    // The new section is added at the end, after a line break is added to the last line.
    addWrite("add section to file without final line break", "[A]\nX=1", "B", "Key", "v",
             "[A]\nX=1\n[B]\nKey=v\n");
    addWrite("add section after trailing blank line", "[A]\nX=1\n\n", "B", "Key", "v",
             "[A]\nX=1\n\n[B]\nKey=v\n");
    addWrite("CRLF file: add key", "[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n", "A", "Key", "v",
             "[A]\r\nX=1\r\nKey=v\r\n\r\n[B]\r\nY=2\r\n");
    addWrite("CRLF file: add section", "[A]\r\nX=1\r\n", "B", "Key", "v",
             "[A]\r\nX=1\r\n[B]\r\nKey=v\r\n");
    addWrite("CRLF file: replace value", "[A]\r\nX=1\r\n", "A", "X", "2", "[A]\r\nX=2\r\n");
    // The existing LF after X=1 stays, and the new line gets CRLF because two of the three line
    // ends are CRLF.
    addWrite("mixed line ends stay, new line uses the dominant one", "[A]\r\nX=1\n[B]\r\n", "A",
             "Key", "v", "[A]\r\nX=1\nKey=v\r\n[B]\r\n");
    // In a file that uses only lone CRs, the new line ends with CR.
    addWrite("lone CR file", "[S]\rA=1\r", "S", "Key", "v", "[S]\rA=1\rKey=v\r");
    // With no line end to copy, CRLF is used; the empty-file row also gets a new section this way.
    addWrite("file without line ends gets CRLF", "[A]", "A", "Key", "v", "[A]\r\nKey=v\r\n");
    addWrite("empty file", "", "S", "Key", "v", "[S]\r\nKey=v\r\n");
    addWrite("windows-874: replace ASCII value", Windows874Config, "School", "Year", "2568",
             "; " + Thai874 + "\r\n[School]\r\nName=" + Thai874 + "\r\nYear=2568\r\n");
    // Everything stays encodable, so the file stays Windows-874 and the new value is written as
    // bytes B4 D5.
    addWrite("windows-874: add Thai value", Windows874Config, "School", "Motto",
             QString::fromUtf16(u"\u0E14\u0E35"), Windows874Config + "Motto=\xB4\xD5\r\n");
    addWrite("windows-874: replace with Thai and NBSP", Windows874Config, "School", "Name",
             ThaiText + QChar(0x00A0),
             "; " + Thai874 + "\r\n[School]\r\nName=" + Thai874 + "\xA0\r\nYear=2567\r\n");
    // One character with no Windows-874 byte turns the whole file into UTF-8, including the
    // untouched comment and Name lines.
    addWrite("windows-874: value outside the code page makes the file UTF-8", Windows874Config,
             "School", "Year", QString::fromUtf16(u"\u4E2D"),
             "; " + ThaiUtf8 + "\r\n[School]\r\nName=" + ThaiUtf8 + "\r\nYear=\xE4\xB8\xAD\r\n");
    // U+F7DB is what byte DB reads as, and it is written back as that same byte.
    addWrite("windows-874: undefined byte read back is written as that byte", Windows874Config,
             "School", "Name", ThaiText + QChar(0xF7DB),
             "; " + Thai874 + "\r\n[School]\r\nName=" + Thai874 + "\xDB\r\nYear=2567\r\n");
    // The key is matched in its private-use form and the key bytes are kept unchanged.
    addWrite("windows-874: key with an undefined byte found and kept", "[S]\r\nK\xFC = old\r\n",
             "S", QString::fromUtf16(u"K\uF7FC"), "new", "[S]\r\nK\xFC = new\r\n");
    // U+F7CA is not how byte CA reads, so it has no code-page byte; the file becomes UTF-8 and the
    // character is written as EF 9F 8A.
    addWrite("windows-874: private-use character of a defined byte makes the file UTF-8",
             "[S]\nA=\xCA\n", "S", "B", QString(QChar(0xF7CA)),
             "[S]\nA=\xE0\xB8\xAA\nB=\xEF\x9F\x8A\n");
    // Undefined bytes already in the file become their private-use characters when the file moves
    // to UTF-8.
    addWrite("windows-874: undefined bytes move to UTF-8 as private use",
             "[S]\n; \xDB\xFF\nA=\xCA\n", "S", "A", QString::fromUtf16(u"\u4E2D"),
             "[S]\n; \xEF\x9F\x9B\xEF\x9F\xBF\nA=\xE4\xB8\xAD\n");
    // A UTF-16 file stays UTF-16 in the same byte order, with its byte order mark.
    addWrite("UTF-16 LE: replace value", utf16Le(Utf16Config), "School", "Year", ThaiText,
             utf16Le("; " + ThaiText + "\r\n[School]\r\nName=" + ThaiText + "\r\nYear=" + ThaiText +
                     "\r\n"));
    addWrite("UTF-16 BE: replace value", utf16Be(Utf16Config), "School", "Year", "2568",
             utf16Be("; " + ThaiText + "\r\n[School]\r\nName=" + ThaiText + "\r\nYear=2568\r\n"));
    addWrite("UTF-16 LE: add key", utf16Le(Utf16Config), "School", "Motto", "v",
             utf16Le(Utf16Config + "Motto=v\r\n"));
    addWrite("UTF-16 BE: add section", utf16Be(Utf16Config), "MSSQL", "User ID", "sa",
             utf16Be(Utf16Config + "[MSSQL]\r\nUser ID=sa\r\n"));
    // The file's only line end is LF, so the added break and the new line use LF.
    addWrite("UTF-16 LE: add key after unterminated last line", utf16Le("[S]\nA=1"), "S", "B", "2",
             utf16Le("[S]\nA=1\nB=2\n"));
    // UTF-16 can hold any character, so a value outside Windows-874 does not change the encoding.
    addWrite("UTF-16 LE: value outside Windows-874 stays UTF-16", utf16Le(Utf16Config), "School",
             "Year", QString::fromUtf16(u"\u4E2D"),
             utf16Le("; " + ThaiText + "\r\n[School]\r\nName=" + ThaiText + "\r\nYear=\u4E2D\r\n"));
    addWrite("UTF-16 LE: replace keeps letters holding line-break bytes before the value",
             utf16Le(QString::fromUtf16(u"[S]\r\n\u0E0A\u0E0D \t= old\r\n")), "S",
             QString::fromUtf16(u"\u0E0A\u0E0D"), "new",
             utf16Le(QString::fromUtf16(u"[S]\r\n\u0E0A\u0E0D \t= new\r\n")));
    // The key holding an unpaired surrogate is still matched, and the unit is written back as it
    // was.
    addWrite("UTF-16 LE: lone surrogate in the written line stays",
             utf16Le("[S]\r\nK" + QString(QChar(0xD800)) + "=old\r\n"), "S",
             "K" + QString(QChar(0xD800)), "new",
             utf16Le("[S]\r\nK" + QString(QChar(0xD800)) + "=new\r\n"));
    // The odd trailing byte stays after the inserted line, still as the last byte.
    addWrite("UTF-16 LE: odd last byte stays last", utf16Le("[S]\r\nA=1\r\n") + 'x', "S", "B", "2",
             utf16Le("[S]\r\nA=1\r\nB=2\r\n") + 'x');
    addWrite("UTF-8 file stays UTF-8", "[S]\nName=" + ThaiUtf8 + "\n", "S", "Other", ThaiText,
             "[S]\nName=" + ThaiUtf8 + "\nOther=" + ThaiUtf8 + "\n");
    addWrite("UTF-8 BOM kept on replace", Bom + "[S]\nKey=old\n", "S", "Key", ThaiText,
             Bom + "[S]\nKey=" + ThaiUtf8 + "\n");
    addWrite("UTF-8 BOM kept on new section", Bom + "[S]\r\nKey=old\r\n", "T", "Key", "v",
             Bom + "[S]\r\nKey=old\r\n[T]\r\nKey=v\r\n");
    // Each CR and each LF in the value becomes one space, so CRLF turns into two spaces and the
    // value stays on one line.
    addWrite("embedded line breaks cannot add keys", "[S]\nKey=old\n", "S", "Key",
             "a\r\nEvil=1\nb\rc", "[S]\nKey=a  Evil=1 b c\n");
    // Nothing is quoted or escaped on writing; the quotes given are stored as they are.
    addWrite("value written as given", "[S]\n", "S", "Password", "\"p@ss=w;rd #1\"",
             "[S]\nPassword=\"p@ss=w;rd #1\"\n");
    // Only that value changes; the rest of the file must match byte for byte.
    addWrite("comments, blank lines and unknown keys untouched", RealConfig, "MSSQL", "User ID",
             "teacher", QByteArray(RealConfig).replace("User ID=sa", "User ID=teacher"));
    // A missing file is created with the section header and CRLF line ends.
    QTest::newRow("new file") << FileKind::Missing << QByteArray() << "Database"
                              << "Provider"
                              << "MSSQL" << QByteArray("[Database]\r\nProvider=MSSQL\r\n");
    QTest::newRow("new file is UTF-8 without BOM")
        << FileKind::Missing << QByteArray() << "S"
        << "Key" << ThaiText << QByteArray("[S]\r\nKey=" + ThaiUtf8 + "\r\n");
}

// Besides the file's bytes, the write must leave nothing else in the directory.
void TestIniFile::writeString()
{
    QFETCH(FileKind, kind);
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Config.ini");
    QVERIFY(prepare(kind, path, before));

    IniFile(path).writeString(section, key, value);

    QCOMPARE(readBytes(path), expected);
    // Hidden entries are not listed here, unlike in failedWriteKeepsTheFile.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"Config.ini"});
}

void TestIniFile::writeFailureThrows_data()
{
    QTest::addColumn<FailureKind>("kind");

    QTest::newRow("missing directory") << FailureKind::MissingDirectory;
    QTest::newRow("parent is a file") << FailureKind::ParentIsFile;
    QTest::newRow("path is a directory") << FailureKind::PathIsDirectory;
    QTest::newRow("read-only directory") << FailureKind::ReadOnlyDirectory;
    QTest::newRow("read-only file") << FailureKind::ReadOnlyFile;
}

void TestIniFile::writeFailureThrows()
{
    QFETCH(FailureKind, kind);
    // Only these two kinds rely on permission bits, and only they leave a file to read back
    // afterwards.
    const bool needsPermissions =
        kind == FailureKind::ReadOnlyDirectory || kind == FailureKind::ReadOnlyFile;
    if (needsPermissions && runningAsRoot())
        QSKIP("Permission bits do not stop root");
    // Only the read-only directory is skipped when mode bits are missing; the read-only file row
    // still runs.
    if (kind == FailureKind::ReadOnlyDirectory && WindowsFiles::noModeBits())
        QSKIP(WindowsFiles::noModeBits());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Config.ini goes inside "sub", so each kind can break the path at the directory or at the
    // file.
    const QString sub = dir.filePath("sub");
    const QString path = sub + "/Config.ini";
    // Gives the owner back read, write and execute on "sub" so QTemporaryDir can delete it. Its
    // result is ignored, so kinds where "sub" is missing or is a file do not matter.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
    });
    switch (kind) {
    // "sub" is never created, so the file's parent directory is missing.
    case FailureKind::MissingDirectory:
        break;
    case FailureKind::ParentIsFile:
        // "sub" is a regular file, so nothing can be created under it.
        QVERIFY(writeBytes(sub, "not a directory"));
        break;
    case FailureKind::PathIsDirectory:
        QVERIFY(QDir().mkpath(path));
        break;
    case FailureKind::ReadOnlyDirectory:
        QVERIFY(QDir().mkpath(sub));
        // Written while "sub" is still writable, so Config.ini exists with First=1 before the
        // directory loses its write bit. The file itself keeps its permissions.
        IniFile(path).writeString("S", "First", "1");
        QVERIFY(QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        break;
    case FailureKind::ReadOnlyFile:
        QVERIFY(QDir().mkpath(sub));
        IniFile(path).writeString("S", "First", "1");
        // Only the file loses write permission; the directory stays writable.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        break;
    }

    IniFile ini(path);
    try {
        ini.writeString("S", "Second", "2");
        QFAIL("writeString did not throw");
    } catch (const AppError &error) {
        // Each kind must give the same message, with no reason added.
        QCOMPARE(error.message(), QString("Unable to write to %1").arg(path));
    }
    // The earlier First=1 must still be there after the failed write.
    if (needsPermissions)
        QCOMPARE(ini.readString("S", "First", Default), QString("1"));
}

void TestIniFile::failedWriteKeepsTheFile_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Against RealConfig, the rows change "sa" to a value of the same length, shorten the server
    // name to one letter, fill the empty password, and add a new key and a new section.
    QTest::newRow("same length") << "MSSQL"
                                 << "User ID"
                                 << "xy";
    QTest::newRow("shorter") << "MSSQL"
                             << "Database Server"
                             << "S";
    QTest::newRow("longer") << "MSSQL"
                            << "Password"
                            << "secret";
    QTest::newRow("new key") << "MSSQL"
                             << "ODBC Driver"
                             << "FreeTDS";
    QTest::newRow("new section") << "Kiosk"
                                 << "Enabled"
                                 << "1";
}

// On a full disk the new file could not be written, and the empty file replaced Config.ini.
// A file-size limit below the file's size fails the write the same way.
void TestIniFile::failedWriteKeepsTheFile()
{
    if (!FileSizeLimit::IsAvailable)
        QSKIP(FileSizeLimit::Unavailable);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Config.ini");
    QVERIFY(writeBytes(path, RealConfig));
    IniFile ini(path);

    bool threw = false;
    QString message;
    {
        // Half the original size, so the rewritten file goes over the limit whether it gets
        // shorter or longer. The inner block ends the limit before the checks and before the
        // second write.
        const FileSizeLimit limit(RealConfig.size() / 2);
        QVERIFY(limit.isActive());
        try {
            ini.writeString(section, key, value);
        } catch (const AppError &error) {
            threw = true;
            message = error.message();
        }
    }
    QVERIFY(threw);
    QCOMPARE(message, QString("Unable to write to %1").arg(path));
    // The original bytes must survive unchanged.
    QCOMPARE(readBytes(path), RealConfig);
    // QDir::Hidden is included so a leftover hidden file would also fail the check.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{"Config.ini"});

    // Without the limit the same write goes through.
    ini.writeString(section, key, value);
    // Reading the value back proves the unlimited write went through.
    QCOMPARE(ini.readString(section, key, Default), value);
}

// plain holds RealConfig's own values; unusual adds Thai text, a comma, '=', ';', '#' and spaces,
// matched to RealKeys by position.
void TestIniFile::roundTrip_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("values");

    const QStringList plain = {
        "MSSQL", "C:\\Results\\Results.mdb", "SCHOOL-SRV\\SQLEXPRESS", "Results", "sa", ""};
    const QStringList unusual = {"MSAccess",      "D:\\" + ThaiText + "\\Results 2567.mdb",
                                 "10.0.0.5,1433", "Results_2567",
                                 "teacher one",   "p@ss=w;rd #1"};

    QTest::newRow("new file") << FileKind::Missing << QByteArray() << plain;
    QTest::newRow("new file, unusual values") << FileKind::Missing << QByteArray() << unusual;
    QTest::newRow("existing config") << FileKind::Contents << RealConfig << unusual;
    QTest::newRow("windows-874 file") << FileKind::Contents << Windows874Config << unusual;
    // Only "[School]" is there, so every section in RealKeys has to be added.
    QTest::newRow("UTF-8 BOM file") << FileKind::Contents << (Bom + "[School]\r\n") << unusual;
    QTest::newRow("UTF-16 LE file") << FileKind::Contents << utf16Le(Utf16Config) << unusual;
    QTest::newRow("UTF-16 BE file") << FileKind::Contents << utf16Be(Utf16Config) << unusual;
}

void TestIniFile::roundTrip()
{
    QFETCH(FileKind, kind);
    QFETCH(QByteArray, before);
    QFETCH(QStringList, values);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Config.ini");
    QVERIFY(prepare(kind, path, before));

    // Separate writer and reader objects; the reader is const, so readString must work on a const
    // IniFile.
    IniFile writer(path);
    for (qsizetype i = 0; i < values.size(); ++i)
        writer.writeString(RealKeys[i].section, RealKeys[i].key, values.at(i));
    const QByteArray written = readBytes(path);

    const IniFile reader(path);
    for (qsizetype i = 0; i < values.size(); ++i)
        QCOMPARE(reader.readString(RealKeys[i].section, RealKeys[i].key, Default), values.at(i));

    // Writing the same values again must not change a byte.
    for (qsizetype i = 0; i < values.size(); ++i)
        writer.writeString(RealKeys[i].section, RealKeys[i].key, values.at(i));
    // The second pass of the same six writes must leave the file byte for byte as the first pass
    // did.
    QCOMPARE(readBytes(path), written);
}

// One row per byte value from 0x00 to 0xFF. Below 0x80 the expected character has the byte's own
// code; above it comes from the iconv table, and a 0 there is replaced by UndefinedByteBase plus
// the byte, so 0x81 expects a private-use character.
void TestIniFile::codePage874Byte_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("expected");

    for (int byte = 0; byte <= 0xFF; ++byte) {
        char16_t expected = char16_t(byte);
        if (byte >= 0x80) {
            expected = IconvCp874HighHalf[byte - 0x80];
            if (expected == 0)
                expected = char16_t(CodePage874::UndefinedByteBase + byte);
        }
        // Rows are named by the byte in hex, such as "0x81".
        QTest::addRow("0x%02X", byte) << byte << QString(QChar(expected));
    }
}

void TestIniFile::codePage874Byte()
{
    QFETCH(int, byte);
    QFETCH(QString, expected);

    // Decoding must give the character and encoding it must give back the same single byte.
    const QByteArray bytes(1, static_cast<char>(byte));
    QCOMPARE(CodePage874::decode(bytes), expected);
    // encode returns std::optional, empty when some character has no byte.
    QCOMPARE(CodePage874::encode(expected), std::optional<QByteArray>(bytes));
    // In the middle of other text, too.
    QCOMPARE(CodePage874::decode("a" + bytes + "\xCA"), u'a' + expected + QChar(0x0E2A));
    QCOMPARE(CodePage874::encode(u'a' + expected + QChar(0x0E2A)),
             std::optional<QByteArray>("a" + bytes + "\xCA"));
}

// Characters with no Windows-874 byte, including private-use characters that do not stand for an
// undefined byte.
void TestIniFile::codePage874Unencodable_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("gap in the Thai block") << QString(QChar(0x0E3B));
    QTest::newRow("end of the Thai block") << QString(QChar(0x0E5C));
    QTest::newRow("before the Thai block") << QString(QChar(0x0E00));
    QTest::newRow("C1 control") << QString(QChar(0x0080));
    QTest::newRow("Latin-1 letter") << QString(QChar(0x00E9));
    QTest::newRow("Chinese") << QString(QChar(0x4E2D));
    QTest::newRow("replacement character") << QString(QChar(0xFFFD));
    QTest::newRow("lone surrogate") << QString(QChar(0xD800));
    // This private-use character sits where an ASCII byte would be; that byte already has its own
    // character, so it is rejected.
    QTest::newRow("private use of an ASCII byte") << QString(QChar(0xF741));
    QTest::newRow("private use of a defined byte") << QString(QChar(0xF7A1));
    QTest::newRow("private use of the euro byte") << QString(QChar(0xF780));
    // Past the last byte of the private-use range, so it matches no byte.
    QTest::newRow("private use past the bytes") << QString(QChar(0xF800));
    // One unencodable character makes the whole text fail, even after encodable Thai.
    QTest::newRow("after encodable text") << (ThaiText + QChar(0x4E2D));
}

void TestIniFile::codePage874Unencodable()
{
    QFETCH(QString, text);

    // Every row must give no bytes at all, never a partial result.
    QCOMPARE(CodePage874::encode(text), std::nullopt);
}

// Builds a main that runs the tests with a QCoreApplication, with no GUI needed. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
