// libFuzzer target for IniFile (src/data/inifile.cpp).
//
// Input layout (missing bytes read as 0 / empty):
//   [0]  operation mix, see the Op* bits below
//   [1]  selects a section header of the file (when OpSectionFromFile)
//   [2]  selects a key line of the file (when OpKeyFromFile)
//   [3]  length of the section name, then its UTF-8 bytes
//   [.]  length of the key name, then its UTF-8 bytes
//   [.]  length of the value, then its UTF-8 bytes
//   rest the Config.ini content, written to a scratch file before each run
//
// Checks, each aborting with a description of the violation:
//  - readString agrees with a small reference reader (first section of the name, first key of
//    the name in it, value trimmed of spaces and tabs, one pair of matching quotes dropped, cut to
//    2047 UTF-16 units), before and after the write, for the written pair and a few pairs taken
//    from the file;
//  - with valid names, the written value reads back (line breaks as spaces, trimmed, unquoted,
//    cut), also with ASCII case flipped and blanks around the names, and a second identical
//    write changes nothing;
//  - the write changes bytes inside one line only or inserts bytes at one place; with valid names
//    line by line: one line's text changed, or whole lines inserted; the text of every other line
//    reads as before. A Windows-874 file may move to UTF-8 as a whole, but only when
//    Windows-874 cannot hold the new text or its edited bytes would read as UTF-8. A UTF-16 file
//    (with its BOM) is checked the same way in code units, and keeps its BOM and odd last byte.

#include "data/apperror.h"
#include "data/codepage874.h"
#include "data/inifile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <type_traits>

namespace {

enum : std::uint8_t {
    OpReadCount = 0x03,       // 0..3 extra section/key pairs read before and after the write
    OpSectionFromFile = 0x04, // the section name is one of the file's headers
    OpKeyFromFile = 0x08,     // the key name is one of the file's key names
    OpLongValue = 0x10,       // the value is repeated past the 2047-unit read limit
    OpWriteTwice = 0x20,      // a second identical write must leave the file unchanged
    OpVaryNames = 0x40,       // read back with ASCII case flipped and blanks around the names
    OpNoFile = 0x80,          // with empty content: the file does not exist at all
};

constexpr qsizetype MaxValueLength = 2047;
const QString Default = QChar(u'\x01') + QStringLiteral("default");
const QByteArray Utf8Bom("\xEF\xBB\xBF");
const QByteArray Utf16LeBom("\xFF\xFE");
const QByteArray Utf16BeBom("\xFE\xFF");

QTemporaryDir *scratchDir = nullptr;
QString iniPath;

void removeScratchDir()
{
    if (scratchDir)
        scratchDir->remove();
}

// ---- input ----------------------------------------------------------------------------------

class Cursor
{
public:
    Cursor(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {}

    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    QByteArray bytes(std::size_t count)
    {
        count = std::min(count, m_size - m_pos);
        QByteArray result(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(count));
        m_pos += count;
        return result;
    }

    QByteArray sized() { return bytes(byte()); }
    QByteArray rest() { return bytes(m_size - m_pos); }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// ---- reporting ------------------------------------------------------------------------------

QByteArray escaped(const QByteArray &bytes, qsizetype limit = 600)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n\n    ";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c >= 0x7F)
            out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
        else
            out += char(c);
    }
    if (bytes.size() > limit)
        out += "...(" + QByteArray::number(bytes.size()) + " bytes)";
    return out;
}

QByteArray escaped(const QString &text)
{
    return escaped(text.toUtf8());
}

struct Context
{
    QString section;
    QString key;
    QString value;
    QByteArray before;
    QByteArray after;
};

[[noreturn]] void fail(const Context &context, const char *what, const QByteArray &detail = {})
{
    std::fprintf(stderr,
                 "\n*** IniFile invariant violated: %s\n%s%s"
                 "  section: \"%s\"\n  key:     \"%s\"\n  value:   \"%s\"\n"
                 "  file before:\n    %s\n  file after:\n    %s\n",
                 what, detail.constData(), detail.isEmpty() ? "" : "\n",
                 escaped(context.section).constData(), escaped(context.key).constData(),
                 escaped(context.value).constData(), escaped(context.before).constData(),
                 escaped(context.after).constData());
    removeScratchDir();
    std::abort();
}

// ---- reference reader -----------------------------------------------------------------------

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(decoder(bytes));
    return !decoder.hasError();
}

// U+FEFF is an ordinary character except as the file's own BOM: QString::fromUtf8 would drop it
// at the start of every piece it decodes.
QString fromUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

// The code page table itself is checked against iconv by tst_inifile.
QString fromThai(const QByteArray &bytes)
{
    return CodePage874::decode(bytes);
}

bool isUtf16File(const QByteArray &bytes)
{
    return bytes.startsWith(Utf16LeBom) || bytes.startsWith(Utf16BeBom);
}

// Unit by unit, lone surrogates included; an odd last byte is no character.
QString fromUtf16File(const QByteArray &bytes)
{
    const bool littleEndian = bytes.startsWith(Utf16LeBom);
    QString text;
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
        const char *unit = bytes.constData() + i;
        text += QChar(littleEndian ? qFromLittleEndian<char16_t>(unit)
                                   : qFromBigEndian<char16_t>(unit));
    }
    return text;
}

// The file as text: a UTF-16 BOM makes it UTF-16; a UTF-8 BOM counts only in front of valid
// UTF-8; anything else that is not valid UTF-8 is Windows-874. *utf8 is false only for
// Windows-874.
QString decodeFile(const QByteArray &bytes, bool *utf8 = nullptr)
{
    if (isUtf16File(bytes)) {
        if (utf8)
            *utf8 = true;
        return fromUtf16File(bytes);
    }
    const bool bom = bytes.startsWith(Utf8Bom) && isUtf8(bytes.mid(Utf8Bom.size()));
    const QByteArray body = bom ? bytes.mid(Utf8Bom.size()) : bytes;
    const bool isUtf8Body = isUtf8(body);
    if (utf8)
        *utf8 = isUtf8Body;
    return isUtf8Body ? fromUtf8(body) : fromThai(body);
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\r' && text.at(i) != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

std::optional<QString> headerName(const QString &line)
{
    const QString text = trimmed(line);
    if (!text.startsWith(u'['))
        return std::nullopt;
    qsizetype close = text.indexOf(u']');
    if (close < 0)
        close = text.size();
    return trimmed(text.mid(1, close - 1));
}

std::optional<QString> keyName(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    const QString key = trimmed(line.left(equals));
    if (key.startsWith(u';'))
        return std::nullopt;
    return key;
}

// One pair of matching single or double quotes around a value goes, as Windows reads it.
QString unquoted(const QString &value)
{
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                        value.back() == value.front();
    return quoted ? value.mid(1, value.size() - 2) : value;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Windows semantics: only the first section of a name counts, and in it the first key.
QString
referenceRead(const QStringList &lines, const QString &section, const QString &key, bool fileExists)
{
    if (!fileExists)
        return Default;
    const QString wantedSection = trimmed(section);
    const QString wantedKey = trimmed(key);
    bool inSection = false;
    for (const QString &line : lines) {
        if (const std::optional<QString> header = headerName(line)) {
            if (inSection)
                break;
            inSection = sameName(*header, wantedSection);
            continue;
        }
        if (!inSection)
            continue;
        const std::optional<QString> name = keyName(line);
        if (name && sameName(*name, wantedKey))
            return unquoted(trimmed(line.mid(line.indexOf(u'=') + 1))).left(MaxValueLength);
    }
    return Default;
}

// ---- names ----------------------------------------------------------------------------------

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// A name that a write can store and a read can find again: not empty after trimming, no line
// break, no brackets; a key also has no '=' and does not start with ';' (a comment).
bool isValidSection(const QString &name)
{
    const QString text = trimmed(name);
    return !text.isEmpty() && !hasLineBreak(text) && !text.contains(u'[') && !text.contains(u']');
}

bool isValidKey(const QString &name)
{
    return isValidSection(name) && !name.contains(u'=') && !trimmed(name).startsWith(u';');
}

QString flipAsciiCase(QString text)
{
    for (QChar &c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
        else if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return text;
}

struct Names
{
    QStringList sections;
    QStringList keys;
};

Names namesIn(const QStringList &lines)
{
    Names names;
    for (const QString &line : lines) {
        if (const std::optional<QString> header = headerName(line))
            names.sections.append(*header);
        else if (const std::optional<QString> key = keyName(line))
            names.keys.append(*key);
    }
    return names;
}

QString pick(const QStringList &choices, std::size_t index, const QString &fallback)
{
    return choices.isEmpty() ? fallback
                             : choices.at(qsizetype(index % std::size_t(choices.size())));
}

// ---- file -----------------------------------------------------------------------------------

void putFile(const QByteArray &content, bool exists)
{
    if (!exists) {
        QFile::remove(iniPath);
        return;
    }
    QFile file(iniPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        std::fprintf(stderr, "cannot write the scratch file %s\n", qPrintable(iniPath));
        std::abort();
    }
}

QByteArray getFile()
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the scratch file %s\n", qPrintable(iniPath));
        std::abort();
    }
    return file.readAll();
}

// ---- the single-line edit -------------------------------------------------------------------

// True when `after` is `before` with at most one run of units inside a single line replaced
// (or a run inserted anywhere): after == before[0,a) + X + before[b,n) where before[a,b) holds no
// '\r' or '\n'. Exact: tries every feasible a with the smallest feasible b.
bool isBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool isBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

template <typename Seq> bool isSingleLineEdit(const Seq &before, const Seq &after)
{
    const qsizetype n = before.size();
    const qsizetype m = after.size();
    const qsizetype shorter = std::min(n, m);
    qsizetype prefix = 0;
    while (prefix < shorter && before.at(prefix) == after.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter && before.at(n - 1 - suffix) == after.at(m - 1 - suffix))
        ++suffix;
    QList<qsizetype> breaks(n + 1, 0); // breaks[i]: line break units in before[0,i)
    for (qsizetype i = 0; i < n; ++i)
        breaks[i + 1] = breaks[i] + (isBreak(before.at(i)) ? 1 : 0);
    const qsizetype shrink = std::max<qsizetype>(0, n - m);
    for (qsizetype a = 0; a <= prefix; ++a) {
        const qsizetype b = std::max({n - suffix, a, a + shrink});
        if (b <= n && breaks[b] == breaks[a])
            return true;
    }
    return false;
}

// The same file as lines with their endings ("\r\n", "\n", "\r" or none for an unterminated
// last line); a leading UTF-8 BOM is left out.
template <typename Seq> struct EndedLine
{
    Seq text;
    Seq ending;
    bool operator==(const EndedLine &) const = default;
};

template <typename Seq> QList<EndedLine<Seq>> endedLines(Seq all)
{
    if constexpr (std::is_same_v<Seq, QByteArray>) {
        if (all.startsWith(Utf8Bom))
            all.remove(0, Utf8Bom.size());
    }
    QList<EndedLine<Seq>> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (!isBreak(all.at(i)))
            continue;
        const qsizetype endingSize =
            all.at(i) == '\r' && i + 1 < all.size() && all.at(i + 1) == '\n' ? 2 : 1;
        lines.append({all.mid(start, i - start), all.mid(i, endingSize)});
        i += endingSize - 1;
        start = i + 1;
    }
    if (start < all.size())
        lines.append({all.mid(start), Seq()});
    return lines;
}

template <typename Seq>
const char *lineListProblem(const QList<EndedLine<Seq>> &before, const QList<EndedLine<Seq>> &after)
{
    const qsizetype n = before.size();
    const qsizetype m = after.size();
    if (m < n)
        return "lines disappeared";
    qsizetype prefix = 0;
    while (prefix < n && before.at(prefix) == after.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < n && before.at(n - 1 - suffix) == after.at(m - 1 - suffix))
        ++suffix;
    if (m == n) {
        if (prefix == n)
            return nullptr;
        if (prefix + suffix < n - 1)
            return "more than one line changed";
        if (before.at(prefix).ending != after.at(prefix).ending)
            return "the line structure changed: a line end changed, or lines were joined";
        return nullptr;
    }
    if (prefix + suffix < n)
        return "lines were inserted and others changed";
    return nullptr;
}

// For a write with valid names, line by line: either one line changed its text but not its
// ending, or whole lines were inserted at one place, an unterminated last line then gaining a
// line end. Returns the problem, or null when there is none.
template <typename Seq> const char *lineEditProblem(const Seq &beforeAll, const Seq &afterAll)
{
    QList<EndedLine<Seq>> before = endedLines(beforeAll);
    const QList<EndedLine<Seq>> after = endedLines(afterAll);
    const char *problem = lineListProblem(before, after);
    if (problem && !before.isEmpty() && before.last().ending.isEmpty() &&
        after.size() > before.size()) {
        before.last().ending = after.at(before.size() - 1).ending;
        if (!lineListProblem(before, after))
            return nullptr;
    }
    return problem;
}

// ---- one write and its checks ---------------------------------------------------------------

QByteArray writeAndCheck(IniFile &ini, Context &context, const QByteArray &before, bool existed)
{
    context.before = before;
    context.after.clear();
    try {
        ini.writeString(context.section, context.key, context.value);
    } catch (const AppError &error) {
        fail(context, "writeString threw on a writable scratch file", error.message().toUtf8());
    }
    const QByteArray after = getFile();
    context.after = after;

    // Names with line breaks or brackets may add lines of their own; any write keeps every
    // byte outside one line, one with valid names also every line but the written one.
    const bool valid = isValidSection(context.section) && isValidKey(context.key);
    bool utf8Before = true;
    const QString textBefore = existed ? decodeFile(before, &utf8Before) : QString();
    bool utf8After = true;
    const QString textAfter = decodeFile(after, &utf8After);
    const bool utf16 = existed && isUtf16File(before);
    const char *problem = nullptr;
    if (utf16) {
        // UTF-16 decodes unit by unit without loss, so the checks on the text below cover the
        // bytes; in the bytes, 0x0A and 0x0D also occur inside characters. Only what the text
        // leaves out is checked here.
        if (after.left(2) != before.left(2))
            problem = "the UTF-16 byte order mark changed";
        else if (after.size() % 2 != before.size() % 2 ||
                 (before.size() % 2 != 0 && after.back() != before.back()))
            problem = "the odd last byte of the UTF-16 file changed";
    } else {
        problem =
            isSingleLineEdit(before, after) ? nullptr : "bytes outside the written line changed";
        if (!problem && valid)
            problem = lineEditProblem(before, after);
    }
    if (problem) {
        // Allowed only for a Windows-874 file that moves to UTF-8 as a whole: because
        // Windows-874 cannot hold the new text, or because the edited bytes would read as UTF-8.
        if (utf16 || utf8Before || !utf8After || isUtf16File(after))
            fail(context, problem);
        const std::optional<QByteArray> inPlace = CodePage874::encode(textAfter);
        if (inPlace && decodeFile(*inPlace) == textAfter)
            fail(context, "a Windows-874 file was converted to UTF-8 without need");
    }
    // Whatever happened to the bytes, no line but the written one may read differently.
    const QByteArray flipped =
        !utf8Before && utf8After ? "  (the Windows-874 file now reads as UTF-8)" : QByteArray();
    if (!isSingleLineEdit(textBefore, textAfter))
        fail(context, "the text outside the written line changed", flipped);
    if (valid) {
        if (const char *textProblem = lineEditProblem(textBefore, textAfter))
            fail(context, textProblem, "  (compared as text)\n" + flipped);
    }

    const QStringList linesAfter = splitLines(textAfter);
    const QString got = ini.readString(context.section, context.key, Default);
    const QString reference = referenceRead(linesAfter, context.section, context.key, true);
    if (got != reference)
        fail(context, "readString after the write differs from the reference reader",
             "  readString: \"" + escaped(got) + "\"\n  reference:  \"" + escaped(reference) + '"');

    if (valid) {
        QString expected = context.value;
        expected = unquoted(trimmed(expected.replace(u'\r', u' ').replace(u'\n', u' ')))
                       .left(MaxValueLength);
        if (got != expected)
            fail(context, "the written value does not read back",
                 "  readString: \"" + escaped(got) + "\"\n  expected:   \"" + escaped(expected) +
                     '"');
    }
    return after;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // One scratch directory per process, in RAM when possible: QSaveFile syncs on commit.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm/fuzz-inifile-XXXXXX")
                             : QString();
    scratchDir = base.isEmpty() ? new QTemporaryDir : new QTemporaryDir(base);
    if (!scratchDir->isValid()) {
        std::fprintf(stderr, "cannot create a scratch directory\n");
        std::abort();
    }
    iniPath = scratchDir->filePath(QStringLiteral("Config.ini"));
    std::atexit(removeScratchDir);
    __sanitizer_set_death_callback(removeScratchDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Cursor input(data, size);
    const std::uint8_t op = input.byte();
    const std::uint8_t sectionChoice = input.byte();
    const std::uint8_t keyChoice = input.byte();
    const QString rawSection = fromUtf8(input.sized());
    const QString rawKey = fromUtf8(input.sized());
    QString value = fromUtf8(input.sized());
    const QByteArray content = input.rest();
    const bool exists = !(op & OpNoFile) || !content.isEmpty();

    putFile(content, exists);
    IniFile ini(iniPath);
    const QStringList lines = exists ? splitLines(decodeFile(content)) : QStringList();
    const Names names = namesIn(lines);

    Context context;
    context.section =
        (op & OpSectionFromFile) ? pick(names.sections, sectionChoice, rawSection) : rawSection;
    context.key = (op & OpKeyFromFile) ? pick(names.keys, keyChoice, rawKey) : rawKey;
    if ((op & OpLongValue) && !value.isEmpty()) {
        while (value.size() <= MaxValueLength + 8)
            value += value;
    }
    context.value = value;
    context.before = content;

    // Reads: the write's own pair plus a few pairs taken from the file.
    QList<std::pair<QString, QString>> pairs{{context.section, context.key}};
    for (int i = 0; i < (op & OpReadCount); ++i)
        pairs.append({pick(names.sections, sectionChoice + std::size_t(i) * 3, rawSection),
                      pick(names.keys, keyChoice + std::size_t(i) * 5, rawKey)});
    for (const auto &[section, key] : pairs) {
        const QString got = ini.readString(section, key, Default);
        const QString reference = referenceRead(lines, section, key, exists);
        if (got != reference)
            fail(context, "readString differs from the reference reader",
                 "  read section: \"" + escaped(section) + "\" key: \"" + escaped(key) +
                     "\"\n  readString: \"" + escaped(got) + "\"\n  reference:  \"" +
                     escaped(reference) + '"');
    }

    const QByteArray after = writeAndCheck(ini, context, content, exists);

    const QStringList linesAfter = splitLines(decodeFile(after));
    for (const auto &[section, key] : pairs) {
        const QString got = ini.readString(section, key, Default);
        const QString reference = referenceRead(linesAfter, section, key, true);
        if (got != reference)
            fail(context, "readString after the write differs from the reference reader",
                 "  read section: \"" + escaped(section) + "\" key: \"" + escaped(key) +
                     "\"\n  readString: \"" + escaped(got) + "\"\n  reference:  \"" +
                     escaped(reference) + '"');
    }

    const bool valid = isValidSection(context.section) && isValidKey(context.key);
    if (valid && (op & OpVaryNames)) {
        const QString section = QStringLiteral(" \t") + flipAsciiCase(context.section) + u' ';
        const QString key = u'\t' + flipAsciiCase(context.key) + QStringLiteral("  ");
        const QString got = ini.readString(section, key, Default);
        const QString original = ini.readString(context.section, context.key, Default);
        if (got != original)
            fail(context, "the names are not case-insensitive or not trimmed",
                 "  varied: \"" + escaped(got) + "\"\n  as written: \"" + escaped(original) + '"');
    }

    if (op & OpWriteTwice) {
        const QByteArray again = writeAndCheck(ini, context, after, true);
        QString safeValue = context.value;
        safeValue.replace(u'\r', u' ').replace(u'\n', u' ');
        const bool leadingBlank = !safeValue.isEmpty() && isBlank(safeValue.at(0));
        // A leading blank is kept in front of the blanks after '=' that a replace skips.
        if (valid && !leadingBlank && again != after)
            fail(context, "writing the same value again changed the file",
                 "  after the second write:\n    " + escaped(again));
    }
    return 0;
}
