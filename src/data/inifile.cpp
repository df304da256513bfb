#include "data/inifile.h"

#include "data/apperror.h"
#include "data/codepage874.h"
#include "data/regularfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The buffer limit of the Windows program that shares this file.
constexpr qsizetype MaxValueLength = 2047;

// A Config.ini is a few hundred bytes. Each key reads the whole file again, so a huge one (or a
// link to /dev/zero) would take all the memory.
constexpr qint64 MaxFileSize = IniFile::MaxFileSize;

const QByteArray Utf8Bom("\xEF\xBB\xBF");
const QByteArray Utf16LeBom("\xFF\xFE");
const QByteArray Utf16BeBom("\xFE\xFF");
const QByteArray Crlf("\r\n");

// UTF-16 is what Notepad writes when "Unicode" is chosen, always with its byte order mark.
enum class Encoding { Utf8, Windows874, Utf16Le, Utf16Be };

struct Line
{
    QByteArray text;   // raw bytes in the file's encoding, without the line end
    QByteArray ending; // "\r\n", "\n", "\r", or empty for an unterminated last line; encoded
                       // only when the file is written
};

struct Document
{
    QByteArray bom;
    Encoding encoding = Encoding::Utf8;
    QList<Line> lines;
    QByteArray tail; // the odd last byte of a UTF-16 file, written back as it was
};

struct Range
{
    qsizetype header;
    qsizetype end; // the next section header or the line count
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Only spaces and tabs count: QString::trimmed() would also strip U+00A0.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

bool isUtf16(Encoding encoding)
{
    return encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be;
}

char16_t utf16Unit(Encoding encoding, const char *bytes)
{
    return encoding == Encoding::Utf16Le ? qFromLittleEndian<char16_t>(bytes)
                                         : qFromBigEndian<char16_t>(bytes);
}

// Unit by unit, without QStringDecoder: a lone surrogate must survive, or rewriting the line
// it is in would change it.
QString decodeUtf16(Encoding encoding, const QByteArray &bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(utf16Unit(encoding, bytes.constData() + 2 * i));
    return text;
}

QByteArray encodeUtf16(Encoding encoding, const QString &text)
{
    QByteArray bytes(2 * text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (encoding == Encoding::Utf16Le)
            qToLittleEndian<char16_t>(text.at(i).unicode(), bytes.data() + 2 * i);
        else
            qToBigEndian<char16_t>(text.at(i).unicode(), bytes.data() + 2 * i);
    }
    return bytes;
}

// Decoding is lossless in every encoding, so encoding decoded text gives back the same bytes.
QString decode(Encoding encoding, const QByteArray &bytes)
{
    switch (encoding) {
    case Encoding::Utf8: {
        // U+FEFF stays: QString::fromUtf8 would drop it at the start of every line and value.
        // parse() has already taken off the file's own BOM.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        return decoder(bytes);
    }
    case Encoding::Windows874:
        return CodePage874::decode(bytes);
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
        return decodeUtf16(encoding, bytes);
    }
    return {};
}

// std::nullopt when the encoding cannot hold the text, which only Windows-874 can fail at.
std::optional<QByteArray> encode(Encoding encoding, const QString &text)
{
    switch (encoding) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Windows874:
        return CodePage874::encode(text);
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
        return encodeUtf16(encoding, text);
    }
    return std::nullopt;
}

qsizetype unitSize(Encoding encoding)
{
    return isUtf16(encoding) ? 2 : 1;
}

// Splits at CR and LF code units: in UTF-16 the bytes 0x0D and 0x0A also occur inside
// characters, such as the Thai letters U+0E0A and U+0E0D.
QList<Line> splitLines(Encoding encoding, const QByteArray &bytes)
{
    const qsizetype size = unitSize(encoding);
    const qsizetype count = bytes.size() / size;
    const auto unitAt = [&](qsizetype i) -> char16_t {
        return size == 2 ? utf16Unit(encoding, bytes.constData() + 2 * i)
                         : char16_t(static_cast<unsigned char>(bytes.at(i)));
    };
    QList<Line> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = unitAt(i);
        if (unit != u'\n' && unit != u'\r')
            continue;
        const bool crlf = unit == u'\r' && i + 1 < count && unitAt(i + 1) == u'\n';
        lines.append({bytes.mid(start * size, (i - start) * size),
                      crlf ? Crlf : QByteArray(1, static_cast<char>(unit))});
        i += crlf ? 1 : 0;
        start = i + 1;
    }
    if (start < count)
        lines.append({bytes.mid(start * size, (count - start) * size), {}});
    return lines;
}

Document parse(const QByteArray &bytes)
{
    Document doc;
    QByteArray body = bytes;
    // Neither UTF-8 nor Windows-874 text can start with FF FE or FE FF.
    if (body.startsWith(Utf16LeBom) || body.startsWith(Utf16BeBom)) {
        doc.encoding = body.startsWith(Utf16LeBom) ? Encoding::Utf16Le : Encoding::Utf16Be;
        doc.bom = body.left(2);
        body.remove(0, 2);
        if (body.size() % 2 != 0)
            doc.tail = body.right(1);
        doc.lines = splitLines(doc.encoding, body);
        return doc;
    }
    if (body.startsWith(Utf8Bom) && isValidUtf8(body.mid(Utf8Bom.size()))) {
        doc.bom = Utf8Bom;
        body.remove(0, Utf8Bom.size());
    }
    doc.encoding = isValidUtf8(body) ? Encoding::Utf8 : Encoding::Windows874;
    doc.lines = splitLines(doc.encoding, body);
    return doc;
}

QByteArray serialize(const Document &doc)
{
    QByteArray bytes = doc.bom;
    for (const Line &line : doc.lines)
        bytes += line.text + *encode(doc.encoding, QString::fromLatin1(line.ending));
    return bytes + doc.tail;
}

QString lineText(const Document &doc, qsizetype index)
{
    return decode(doc.encoding, doc.lines.at(index).text);
}

std::optional<QString> sectionName(const QString &trimmedLine)
{
    if (!trimmedLine.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = trimmedLine.indexOf(u']');
    const qsizetype end = close < 0 ? trimmedLine.size() : close;
    return trimBlanks(trimmedLine.mid(1, end - 1));
}

std::optional<QString> sectionName(const Document &doc, qsizetype index)
{
    return sectionName(trimBlanks(lineText(doc, index)));
}

// Windows searches only the first section of a name; later duplicates stay invisible.
std::optional<Range> findSection(const Document &doc, const QString &section)
{
    std::optional<Range> range;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const std::optional<QString> name = sectionName(doc, i);
        if (!name)
            continue;
        if (range) {
            range->end = i;
            return range;
        }
        if (sameName(*name, section))
            range = Range{i, doc.lines.size()};
    }
    return range;
}

std::optional<QString> keyName(const Document &doc, qsizetype index)
{
    const QString line = lineText(doc, index);
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    const QString key = trimBlanks(line.left(equals));
    if (key.startsWith(u';'))
        return std::nullopt;
    return key;
}

std::optional<qsizetype> findKey(const Document &doc, const Range &range, const QString &key)
{
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        const std::optional<QString> name = keyName(doc, i);
        if (name && sameName(*name, key))
            return i;
    }
    return std::nullopt;
}

// As Windows reads a value: one pair of matching quotes around it goes, which lets a value keep
// blanks at its ends.
QString withoutQuotes(const QString &value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

QString valueOf(const Document &doc, qsizetype index)
{
    const QString line = lineText(doc, index);
    return withoutQuotes(trimBlanks(line.mid(line.indexOf(u'=') + 1))).left(MaxValueLength);
}

// Nothing when the file cannot be read. A FIFO or a device would block or never end, and a huge
// file cannot be a Config.ini: those are errors, not an absent file.
std::optional<QByteArray> readBytes(const QString &path)
{
    const RegularFile::Contents contents = RegularFile::read(path, MaxFileSize);
    switch (contents.status) {
    case RegularFile::Status::Unreadable:
        return std::nullopt;
    case RegularFile::Status::NotRegular:
        throw AppError(
            QCoreApplication::translate("IniFile", "Unable to read %1: it is not a regular file")
                .arg(path));
    case RegularFile::Status::Read:
        break;
    }
    if (!contents.complete)
        throw AppError(
            QCoreApplication::translate("IniFile", "Unable to read %1: it is larger than 1 MiB")
                .arg(path));
    return contents.bytes;
}

QByteArray dominantLineEnd(const Document &doc)
{
    qsizetype crlf = 0;
    qsizetype lf = 0;
    qsizetype cr = 0;
    for (const Line &line : doc.lines) {
        crlf += line.ending == Crlf;
        lf += line.ending == "\n";
        cr += line.ending == "\r";
    }
    if (lf > crlf && lf >= cr)
        return "\n";
    if (cr > crlf && cr > lf)
        return "\r";
    return Crlf; // also for a file without any line end: the workstations run Windows
}

void terminateLine(Line &line, const QByteArray &eol)
{
    if (line.ending.isEmpty())
        line.ending = eol;
}

qsizetype lastContentLine(const Document &doc, const Range &range)
{
    for (qsizetype i = range.end - 1; i > range.header; --i) {
        if (!trimBlanks(lineText(doc, i)).isEmpty())
            return i;
    }
    return range.header;
}

// Keeps everything up to the value, including the blanks after '=', so the line changes
// only where it must.
bool replaceValue(Document &doc, qsizetype index, const QString &value)
{
    const QString line = lineText(doc, index);
    qsizetype valueStart = line.indexOf(u'=') + 1;
    while (valueStart < line.size() && isBlank(line.at(valueStart)))
        ++valueStart;
    const std::optional<QByteArray> encoded = encode(doc.encoding, line.left(valueStart) + value);
    if (!encoded)
        return false;
    doc.lines[index].text = *encoded;
    return true;
}

bool insertKey(Document &doc, const Range &range, const QString &key, const QString &value)
{
    const std::optional<QByteArray> encoded = encode(doc.encoding, key + u'=' + value);
    if (!encoded)
        return false;
    const qsizetype after = lastContentLine(doc, range);
    QByteArray eol = dominantLineEnd(doc);
    // A lone CR in front of an empty LF line would join both into one CRLF.
    if (eol == "\r" && after + 1 < doc.lines.size() && doc.lines.at(after + 1).text.isEmpty() &&
        doc.lines.at(after + 1).ending == "\n")
        eol = Crlf;
    terminateLine(doc.lines[after], eol);
    doc.lines.insert(after + 1, Line{*encoded, eol});
    return true;
}

bool appendSection(Document &doc, const QString &section, const QString &key, const QString &value)
{
    const std::optional<QByteArray> header = encode(doc.encoding, u'[' + section + u']');
    const std::optional<QByteArray> entry = encode(doc.encoding, key + u'=' + value);
    if (!header || !entry)
        return false;
    const QByteArray eol = dominantLineEnd(doc);
    if (!doc.lines.isEmpty())
        terminateLine(doc.lines.last(), eol);
    doc.lines.append(Line{*header, eol});
    doc.lines.append(Line{*entry, eol});
    return true;
}

// Returns false when the file's code page cannot hold the new text; the document is then
// unchanged.
bool setValue(Document &doc, const QString &section, const QString &key, const QString &value)
{
    const std::optional<Range> range = findSection(doc, section);
    if (!range)
        return appendSection(doc, section, key, value);
    if (const std::optional<qsizetype> index = findKey(doc, *range, key))
        return replaceValue(doc, *index, value);
    return insertKey(doc, *range, key, value);
}

// A Windows-874 document whose bytes have become valid UTF-8, because the edit took out the
// only bytes that were not, would read back as UTF-8 with its Thai text garbled.
bool wouldReadAsUtf8(const Document &doc)
{
    if (doc.encoding != Encoding::Windows874)
        return false;
    const QByteArray bytes = serialize(doc);
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return !ascii && parse(bytes).encoding == Encoding::Utf8;
}

// Only the encoding of the other lines changes, not their text or line ends.
void convertToUtf8(Document &doc)
{
    for (Line &line : doc.lines)
        line.text = decode(doc.encoding, line.text).toUtf8();
    doc.encoding = Encoding::Utf8;
}

// A value must stay on its own line; a line break in it could otherwise inject keys.
QString withoutLineBreaks(QString value)
{
    return value.replace(u'\r', u' ').replace(u'\n', u' ');
}

// A missing file is a new, empty one; an existing file that cannot be read must not be
// overwritten.
std::optional<Document> loadForWrite(const QString &path)
{
    if (!QFileInfo::exists(path))
        return Document{};
    std::optional<QByteArray> bytes;
    try {
        bytes = readBytes(path);
    } catch (const AppError &) {
        return std::nullopt;
    }
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

bool syncToDisk(QSaveFile &file)
{
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return fsync(file.handle()) == 0;
#endif
}

// Who the replaced file belongs to and what its mode bits are to be.
struct FileRights
{
    bool known = false;
    bool existed = false;
    uint owner = 0;
    uint group = 0;
};

#ifdef Q_OS_UNIX
// An existing file keeps its owner and group. A file root creates belongs to the folder's owner:
// a technician running the doctor as root in the kiosk user's folder must not leave a file the
// kiosk cannot read.
FileRights rightsFor(const QString &path)
{
    FileRights rights;
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        rights = {true, true, info.st_uid, info.st_gid};
    } else if (::geteuid() == 0 &&
               ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &info) == 0) {
        rights = {true, false, info.st_uid, info.st_gid};
    }
    return rights;
}

// Applied to the new file before it replaces the old one, so no moment shows other rights.
bool applyRights(
    int fd, const FileRights &rights, bool makePrivate, bool createPrivate, bool &madePrivate)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return false;
    if (rights.known && (info.st_uid != rights.owner || info.st_gid != rights.group)) {
        // The group is kept when it can be; the owner must be.
        if (::fchown(fd, rights.owner, rights.group) != 0 &&
            (::fchown(fd, rights.owner, gid_t(-1)) != 0 && info.st_uid != rights.owner))
            return false;
    }
    mode_t mode = info.st_mode & 07777;
    if (!rights.existed && createPrivate)
        mode &= ~mode_t(S_IRWXG | S_IRWXO);
    if (makePrivate && (mode & (S_IRGRP | S_IROTH))) {
        mode &= ~mode_t(S_IRGRP | S_IROTH);
        madePrivate = rights.existed;
    }
    return mode == (info.st_mode & 07777) || ::fchmod(fd, mode) == 0;
}
#else
FileRights rightsFor(const QString &)
{
    return {};
}

bool applyRights(int, const FileRights &, bool, bool, bool &)
{
    return true;
}
#endif

struct SaveRequest
{
    bool makePrivate = false;
    bool createPrivate = false;
};

// QSaveFile::commit() renames the new file over the old one even when its buffered bytes never
// reached the disk (a full disk, a file-size limit): every step is checked before it may.
bool save(const QString &path,
          const QByteArray &bytes,
          const SaveRequest &request,
          bool &madePrivate)
{
    const FileRights rights = rightsFor(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size() || !file.flush() ||
        !applyRights(file.handle(), rights, request.makePrivate, request.createPrivate,
                     madePrivate) ||
        !syncToDisk(file) || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        madePrivate = false;
        return false;
    }
    if (!file.commit()) {
        madePrivate = false;
        return false;
    }
    return true;
}

AppError writeFailure(const QString &path)
{
    return AppError(QCoreApplication::translate("IniFile", "Unable to write to %1").arg(path));
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{}

QString
IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const std::optional<QByteArray> bytes = readBytes(m_path);
    if (!bytes)
        return defaultValue;
    const Document doc = parse(*bytes);
    const std::optional<Range> range = findSection(doc, trimBlanks(section));
    if (!range)
        return defaultValue;
    const std::optional<qsizetype> index = findKey(doc, *range, trimBlanks(key));
    return index ? valueOf(doc, *index) : defaultValue;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    writeStrings({{section, key, value}});
}

namespace {

// Windows-874 cannot hold the text, or the file would no longer read as Windows-874: the whole
// file moves to UTF-8 rather than lose or garble text.
void setValueKeepingText(Document &doc, const IniFile::Entry &entry)
{
    const QString section = trimBlanks(entry.section);
    const QString key = trimBlanks(entry.key);
    const QString value = withoutLineBreaks(entry.value);
    Document edited = doc;
    if (!setValue(edited, section, key, value) || wouldReadAsUtf8(edited)) {
        edited = doc;
        convertToUtf8(edited);
        setValue(edited, section, key, value);
    }
    doc = std::move(edited);
}

bool holdsSecret(const Document &doc, const QList<IniFile::Entry> &secretKeys)
{
    for (const IniFile::Entry &secret : secretKeys) {
        const std::optional<Range> range = findSection(doc, secret.section);
        if (!range)
            continue;
        const std::optional<qsizetype> index = findKey(doc, *range, secret.key);
        if (index && !valueOf(doc, *index).isEmpty())
            return true;
    }
    return false;
}

} // namespace

IniFile::WriteOutcome IniFile::writeStrings(const QList<Entry> &entries)
{
    std::optional<Document> doc = loadForWrite(m_path);
    if (!doc)
        throw writeFailure(m_path);
    for (const Entry &entry : entries)
        setValueKeepingText(*doc, entry);
    const SaveRequest request{holdsSecret(*doc, m_secretKeys), m_createPrivate};
    WriteOutcome outcome;
    if (!save(m_path, serialize(*doc), request, outcome.madePrivate))
        throw writeFailure(m_path);
    return outcome;
}
