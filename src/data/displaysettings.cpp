/*
 * Loads the program's settings from Config.ini and writes back the ones the settings dialog edits.
 * read() first classifies the file with stateOf(); only a file found readable goes on to
 * readValues(), where a Reader looks up each key and overwrites the struct's defaults, listing
 * numbers it cannot use in unusable. An AppError thrown partway through the read discards
 * everything read so far. write() goes through configFile(), so the password keys decide whether
 * the saved file loses its group and other read bits.
 */
#include "data/displaysettings.h"

#include "data/apperror.h"
#include "data/inifile.h"
#include "data/regularfile.h"
#include "data/tointor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// No value read from a line can hold a line break: this default tells an absent key apart.
const QString Absent = QStringLiteral("\n");

class Reader
{
public:
    Reader(const QString &path, QList<DisplaySettings::Unusable> &unusable)
        : m_ini(path)
        , m_unusable(unusable)
    {}

    std::optional<QString> value(const DisplaySettings::Key &key) const
    {
        const QString text = m_ini.readString(key.section, key.name, Absent);
        // readString gives back the default only for a missing file, section or key, since a found
        // value can never hold a line break.
        if (text == Absent)
            return std::nullopt;
        return text;
    }

    void text(const DisplaySettings::Key &key, QString &target) const
    {
        if (const std::optional<QString> found = value(key))
            target = *found;
    }

    void number(const DisplaySettings::Key &key, int min, int max, int &target) const
    {
        const std::optional<QString> found = value(key);
        if (!found)
            return;
        // Two different defaults agree only when the text is a number.
        const int number = toIntOr(*found, min - 1);
        if (number == toIntOr(*found, max + 1) && number >= min && number <= max) {
            target = number;
            return;
        }
        // A two-value range, such as the 0 to 1 of flag(), names both values; any wider range
        // names its bounds.
        const QString expected = max - min == 1
                                     ? QStringLiteral("ค่า %1 หรือ %2").arg(min).arg(max)
                                     : QStringLiteral("จำนวนเต็ม %1 ถึง %2").arg(min).arg(max);
        // target has not been changed at this point, so the entry records the default that stays
        // in use.
        m_unusable.append({key, *found, expected, QString::number(target)});
    }

    void flag(const DisplaySettings::Key &key, bool &target) const
    {
        // Going through number() with the range 0 to 1 means anything but 0 or 1 is listed as
        // unusable and the default stays.
        int value = target ? 1 : 0;
        number(key, 0, 1, value);
        target = value == 1;
    }

    bool holdsText(const DisplaySettings::Key &key) const
    {
        // An absent key and an empty value both count as holding no text.
        return !value(key).value_or(QString()).isEmpty();
    }

private:
    IniFile m_ini;
    QList<DisplaySettings::Unusable> &m_unusable;
};

// Reads the file once only to classify it; the Reader then rereads it for each key, so the file
// can change in between, which read() catches.
DisplaySettings::FileState stateOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return DisplaySettings::FileState::Missing;
    // Only a regular file is opened: opening a FIFO would block for ever.
    const RegularFile::Contents contents = RegularFile::read(path, IniFile::MaxFileSize);
    switch (contents.status) {
    case RegularFile::Status::Unreadable:
        return DisplaySettings::FileState::Unreadable;
    case RegularFile::Status::NotRegular:
        return DisplaySettings::FileState::NotRegular;
    case RegularFile::Status::Read:
        break;
    }
    return contents.complete ? DisplaySettings::FileState::Read
                             : DisplaySettings::FileState::TooLarge;
}

void readValues(const QString &configPath, DisplaySettings &settings)
{
    using S = DisplaySettings;
    // reader keeps a reference to settings.unusable, so it must not outlive settings.
    const Reader reader(configPath, settings.unusable);
    reader.text(S::ProviderKey, settings.provider);
    reader.number(S::StatementTimeoutKey, S::MinSeconds, S::MaxSeconds,
                  settings.statementTimeoutSeconds);
    reader.text(S::DatabaseFileKey, settings.databaseFile);
    reader.text(S::DatabasePasswordKey, settings.databasePassword);
    reader.text(S::ServerKey, settings.server);
    reader.text(S::DatabaseNameKey, settings.databaseName);
    reader.text(S::UserIdKey, settings.userId);
    reader.text(S::PasswordKey, settings.password);
    reader.text(S::OdbcDriverKey, settings.odbcDriver);
    reader.flag(S::KioskEnabledKey, settings.kioskEnabled);
    reader.number(S::KioskRetrySecondsKey, S::MinSeconds, S::MaxSeconds,
                  settings.kioskRetrySeconds);
    reader.text(S::KioskAdminPinKey, settings.kioskAdminPin);
    // Taken from the file itself, not from the fields, so a stored password equal to the default
    // still counts.
    settings.storesPassword =
        reader.holdsText(S::DatabasePasswordKey) || reader.holdsText(S::PasswordKey);
}

} // namespace

QString DisplaySettings::Key::text() const
{
    return QStringLiteral("[%1] %2").arg(section, name);
}

QString DisplaySettings::defaultOdbcDriver()
{
#ifdef Q_OS_WIN
    return QStringLiteral("SQL Server");
#else
    return QStringLiteral("FreeTDS");
#endif
}

QString DisplaySettings::defaultPassword()
{
    return QStringLiteral("pym84");
}

QString DisplaySettings::workingDirectory()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

QString DisplaySettings::configPathIn(const QString &appDir)
{
    const QString name = QStringLiteral("Config.ini");
    // Avoids a doubled separator: an appDir of "/" gives "/Config.ini".
    if (appDir.endsWith(QDir::separator()))
        return appDir + name;
    return appDir + QDir::separator() + name;
}

QString DisplaySettings::fileProblem() const
{
    switch (fileState) {
    case FileState::Read:
        break;
    case FileState::Missing:
        return QStringLiteral("ไม่พบ Config.ini ในโฟลเดอร์ %1")
            .arg(QDir::toNativeSeparators(QFileInfo(configPath).absolutePath()));
    case FileState::Unreadable:
        return QStringLiteral("อ่าน Config.ini ไม่ได้ (%1)").arg(QDir::toNativeSeparators(configPath));
    case FileState::NotRegular:
        return QStringLiteral("อ่าน Config.ini ไม่ได้ (%1): ไม่ใช่ไฟล์ธรรมดา")
            .arg(QDir::toNativeSeparators(configPath));
    case FileState::TooLarge:
        return QStringLiteral("อ่าน Config.ini ไม่ได้ (%1): ใหญ่เกิน 1 MiB")
            .arg(QDir::toNativeSeparators(configPath));
    }
    // Reached only for Read, which has no problem to name.
    return {};
}

DisplaySettings DisplaySettings::read(const QString &configPath)
{
    DisplaySettings settings;
    settings.configPath = configPath;
    settings.fileState = stateOf(configPath);
    if (settings.fileState != FileState::Read)
        return settings;
    try {
        readValues(configPath, settings);
    } catch (const AppError &) {
        // Replaced by something else since it was looked at: it gives nothing, as it would then.
        DisplaySettings fresh;
        fresh.configPath = configPath;
        fresh.fileState = stateOf(configPath);
        if (fresh.fileState == FileState::Read)
            fresh.fileState = FileState::Unreadable;
        return fresh;
    }
    return settings;
}

IniFile DisplaySettings::configFile(const QString &configPath)
{
    IniFile ini(configPath);
    ini.setCreatePrivate(true);
    // Only a non-empty value in one of these two keys makes writeStrings remove the group and
    // other read bits.
    ini.setSecretKeys({{DatabasePasswordKey.section, DatabasePasswordKey.name, {}},
                       {PasswordKey.section, PasswordKey.name, {}}});
    return ini;
}

QString DisplaySettings::madePrivateNote()
{
    return QStringLiteral("Config.ini เก็บรหัสผ่าน จึงให้เจ้าของอ่านได้ผู้เดียว (ตัดสิทธิ์อ่านของกลุ่มและผู้อื่น)");
}

IniFile::WriteOutcome DisplaySettings::write(const QString &configPath) const
{
    const auto entry = [](const Key &key, const QString &value) {
        return IniFile::Entry{key.section, key.name, value};
    };
    // Timeout, database password, ODBC driver and kiosk keys are not written, so their lines in
    // the file stay as they are.
    return configFile(configPath)
        .writeStrings({entry(ProviderKey, provider), entry(DatabaseFileKey, databaseFile),
                       entry(ServerKey, server), entry(DatabaseNameKey, databaseName),
                       entry(UserIdKey, userId), entry(PasswordKey, password)});
}
