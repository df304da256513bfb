/*
 * Tests the administrator PIN: the acceptance rules for typed text, the stored text that
 * AdminPin::hash produces and verify and check read back, store's writing of that text into an INI
 * file, and the asynchronous AdminPinCheck. The stored text has four '$'-separated fields: scheme,
 * iteration count, Base64 salt and Base64 key. Most malformed cases are built by splitting a good
 * text, replacing one field and joining it again. Most cases hash with FewIterations to stay
 * quick, while defaultStrength checks the program's own count and the 16-byte salt and 32-byte
 * key. AdminPinCheck reports through its finished signal once the event loop runs, and it can be
 * deleted while its derivation still runs.
 */
#include "data/adminpin.h"
#include "data/adminpincheck.h"
#include "data/apperror.h"
#include "data/displaysettings.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

// Enough to exercise the derivation; the real count is checked once, in defaultStrength.
constexpr int FewIterations = 1000;

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array, so the comparison that follows fails
    // instead of this helper.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAdminPin : public QObject
{
    Q_OBJECT

private slots:
    void acceptable_data();
    void acceptable();
    void rightPinVerifies_data();
    void rightPinVerifies();
    void wrongPinRefused_data();
    void wrongPinRefused();
    void saltDiffersPerCall();
    void storedTextHoldsNoPin_data();
    void storedTextHoldsNoPin();
    void malformedStoredTextRefused_data();
    void malformedStoredTextRefused();
    void defaultStrength();
    void storeCreatesOwnerOnlyFile();
    void storeKeepsOtherLines();
    void iterationCount_data();
    void iterationCount();
    void checkReportsLater_data();
    void checkReportsLater();
    void checkDeletedWhileRunning();
};

void TestAdminPin::acceptable_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("six digits") << "123456" << true;
    QTest::newRow("five digits") << "12345" << false;
    QTest::newRow("four digits") << "1234" << false;
    QTest::newRow("three digits") << "123" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("Thai letters") << "รหัสผ่าน" << true;
    QTest::newRow("Thai digits") << "๑๒๓๔๕๖" << true;
    // Blanks count towards the length: three digits and three blanks make six characters, which is
    // accepted.
    QTest::newRow("blanks count") << "1 2 3 " << true;
    // Each emoji takes two UTF-16 units, so the text is six units but three characters; the length
    // is counted in characters and falls below the six that the first row accepts.
    QTest::newRow("three emoji are three characters, not six") << "😀😀😀" << false;
    QTest::newRow("a line break") << "12\n34" << false;
    QTest::newRow("a carriage return") << "1234\r" << false;
    // Exactly MaxLength characters is accepted and one more is refused, so the limit is inclusive.
    QTest::newRow("longest") << QString(AdminPin::MaxLength, QLatin1Char('7')) << true;
    QTest::newRow("too long") << QString(AdminPin::MaxLength + 1, QLatin1Char('7')) << false;
}

void TestAdminPin::acceptable()
{
    QFETCH(QString, pin);
    QTEST(AdminPin::isAcceptable(pin), "acceptable");
}

void TestAdminPin::rightPinVerifies_data()
{
    QTest::addColumn<QString>("pin");
    // Four digits fails isAcceptable, yet hash and verify still work for it: they do not apply the
    // acceptance rule.
    QTest::newRow("digits") << "2468";
    QTest::newRow("Thai") << "รหัสผู้ดูแล๑๒";
    QTest::newRow("blanks kept") << " 24 68 ";
    // A '$' in the PIN does no harm, because the PIN never becomes one of the '$'-separated
    // fields.
    QTest::newRow("separator inside") << "ab$cd$ef";
}

void TestAdminPin::rightPinVerifies()
{
    QFETCH(QString, pin);
    QVERIFY(AdminPin::verify(pin, AdminPin::hash(pin, FewIterations)));
}

void TestAdminPin::wrongPinRefused_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("typed");
    QTest::newRow("one digit off") << "2468"
                                   << "2469";
    QTest::newRow("a digit short") << "2468"
                                   << "246";
    QTest::newRow("a digit more") << "2468"
                                  << "24680";
    QTest::newRow("empty") << "2468"
                           << "";
    QTest::newRow("a blank before") << "2468"
                                    << " 2468";
    // Case matters: no folding happens before the derivation.
    QTest::newRow("other case") << "Admin"
                                << "admin";
    // Thai digits are not mapped to ASCII digits, so they give a different key.
    QTest::newRow("Thai digits for Arabic ones") << "2468"
                                                 << "๒๔๖๘";
}

void TestAdminPin::wrongPinRefused()
{
    QFETCH(QString, pin);
    QFETCH(QString, typed);
    QVERIFY(!AdminPin::verify(typed, AdminPin::hash(pin, FewIterations)));
}

void TestAdminPin::saltDiffersPerCall()
{
    // Field 2 is the salt: scheme 0, count 1, salt 2, key 3.
    const auto salt = [](const QString &stored) { return stored.section(QLatin1Char('$'), 2, 2); };
    const QString first = AdminPin::hash(QStringLiteral("2468"), FewIterations);
    const QString second = AdminPin::hash(QStringLiteral("2468"), FewIterations);
    const QString other = AdminPin::hash(QStringLiteral("1357"), FewIterations);
    QVERIFY(!salt(first).isEmpty());
    QVERIFY(salt(first) != salt(second));
    QVERIFY(salt(first) != salt(other));
    // Same PIN, different salt: different keys, and each still verifies.
    QVERIFY(first != second);
    QVERIFY(AdminPin::verify(QStringLiteral("2468"), first));
    QVERIFY(AdminPin::verify(QStringLiteral("2468"), second));
}

void TestAdminPin::storedTextHoldsNoPin_data()
{
    QTest::addColumn<QString>("pin");
    QTest::newRow("digits") << "97531";
    QTest::newRow("Thai") << "ลับเฉพาะ";
    QTest::newRow("letters") << "kioskadmin";
}

void TestAdminPin::storedTextHoldsNoPin()
{
    QFETCH(QString, pin);
    const QString stored = AdminPin::hash(pin, FewIterations);
    QVERIFY2(!stored.contains(pin), qPrintable(stored));
    // Neither the Base64 nor the hex form of the UTF-8 PIN may appear in the stored text.
    QVERIFY(!stored.contains(QString::fromLatin1(pin.toUtf8().toBase64())));
    QVERIFY(!stored.contains(QString::fromLatin1(pin.toUtf8().toHex())));
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("Config.ini"));
    AdminPin::store(config, stored);
    // The written file is searched for the raw UTF-8 bytes of the PIN as well.
    QVERIFY(!fileContent(config).contains(pin.toUtf8()));
}

void TestAdminPin::malformedStoredTextRefused_data()
{
    QTest::addColumn<QString>("stored");
    // One good text per data run; every row below differs from it in one respect only.
    const QString good = AdminPin::hash(QStringLiteral("2468"), FewIterations);
    const QStringList parts = good.split(QLatin1Char('$'));
    const auto with = [&parts](int index, const QString &value) {
        QStringList changed = parts;
        changed[index] = value;
        return changed.join(QLatin1Char('$'));
    };
    QTest::newRow("empty") << "";
    QTest::newRow("the PIN itself") << "2468";
    QTest::newRow("only the scheme") << "pbkdf2-sha256";
    // Keeps the scheme, count and salt and drops the key, leaving three fields.
    QTest::newRow("a part missing") << QStringList(parts.mid(0, 3)).join(QLatin1Char('$'));
    QTest::newRow("a part more") << good + QStringLiteral("$x");
    QTest::newRow("other scheme") << with(0, QStringLiteral("pbkdf2-sha1"));
    QTest::newRow("scheme in capitals") << with(0, QStringLiteral("PBKDF2-SHA256"));
    QTest::newRow("count not a number") << with(1, QStringLiteral("many"));
    // The count must be plain decimal digits: a sign or a leading blank makes the text malformed
    // even when the number itself is in range.
    QTest::newRow("count with a sign") << with(1, QStringLiteral("+1000"));
    QTest::newRow("count with a blank") << with(1, QStringLiteral(" 1000"));
    QTest::newRow("count zero") << with(1, QStringLiteral("0"));
    QTest::newRow("count negative") << with(1, QStringLiteral("-1000"));
    // One below the floor of 1000 that iterationCount accepts.
    QTest::newRow("count too small") << with(1, QStringLiteral("999"));
    QTest::newRow("count huge") << with(1, QStringLiteral("2000000000"));
    // Larger than an int can hold, so conversion must fail rather than wrap to some other value.
    QTest::newRow("count overflowing") << with(1, QStringLiteral("99999999999999"));
    QTest::newRow("salt not Base64") << with(2, QStringLiteral("!!!!"));
    QTest::newRow("salt empty") << with(2, QString());
    // Valid Base64, but it decodes to fewer bytes than the 16 a salt has in defaultStrength.
    QTest::newRow("salt too short") << with(2, QStringLiteral("AAAA"));
    QTest::newRow("key not Base64") << with(3, QStringLiteral("key?"));
    QTest::newRow("key empty") << with(3, QString());
    // Twenty Base64 characters decode to 15 bytes, less than the 32-byte key.
    QTest::newRow("key cut short") << with(3, parts[3].left(20));
    // A key taken from another hash of the same PIN is well formed but belongs to another salt, so
    // it must not verify.
    QTest::newRow("key of another salt")
        << with(3, AdminPin::hash(QStringLiteral("2468"), FewIterations).section('$', 3, 3));
}

void TestAdminPin::malformedStoredTextRefused()
{
    QFETCH(QString, stored);
    // Each malformed text is refused for the right PIN, for an empty PIN, and when the text itself
    // is typed as the PIN; the last catches the row that stores the bare PIN.
    QVERIFY(!AdminPin::verify(QStringLiteral("2468"), stored));
    QVERIFY(!AdminPin::verify(QString(), stored));
    QVERIFY(!AdminPin::verify(stored, stored));
}

void TestAdminPin::defaultStrength()
{
    // Without an explicit count, hash uses AdminPin::Iterations.
    const QString stored = AdminPin::hash(QStringLiteral("2468"));
    const QStringList parts = stored.split(QLatin1Char('$'));
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts[0], QStringLiteral("pbkdf2-sha256"));
    QCOMPARE(parts[1].toInt(), AdminPin::Iterations);
    QVERIFY(AdminPin::Iterations >= 100000);
    // The salt decodes to 16 bytes and the key to 32.
    QCOMPARE(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    QCOMPARE(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    QVERIFY(AdminPin::verify(QStringLiteral("2468"), stored));
}

void TestAdminPin::storeCreatesOwnerOnlyFile()
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("Config.ini"));
    const QString stored = AdminPin::hash(QStringLiteral("2468"), FewIterations);
    AdminPin::store(config, stored);
    // With no file present, store creates a [Kiosk] section with CRLF line ends, and
    // DisplaySettings reads the same text back.
    QCOMPARE(fileContent(config), "[Kiosk]\r\nAdmin PIN=" + stored.toLatin1() + "\r\n");
    QCOMPARE(DisplaySettings::read(config).kioskAdminPin, stored);
#ifdef Q_OS_UNIX
    // Unix only: none of the read or write bits for group or others may be set on the new file.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    QCOMPARE(QFile::permissions(config) & others, QFileDevice::Permissions());
#endif
}

void TestAdminPin::storeKeepsOtherLines()
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("Config.ini"));
    {
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An existing file with LF line ends and an older PIN line is the starting point.
        file.write("[Database]\nProvider=MSSQL\n[Kiosk]\nEnabled=1\nAdmin PIN=old\n");
    }
    const QString stored = AdminPin::hash(QStringLiteral("2468"), FewIterations);
    AdminPin::store(config, stored);
    // Only the PIN value is replaced: the other section, the other kiosk key and the LF line ends
    // all stay as they were.
    QCOMPARE(fileContent(config), "[Database]\nProvider=MSSQL\n[Kiosk]\nEnabled=1\nAdmin PIN=" +
                                      stored.toLatin1() + "\n");
    // A folder where the file should be: the error names it.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Config.ini.d")));
    // A folder stands where store would write the file, so it must throw AppError instead of
    // failing silently.
    QVERIFY_THROWS_EXCEPTION(AppError,
                             AdminPin::store(dir.filePath(QStringLiteral("Config.ini.d")), stored));
}

void TestAdminPin::iterationCount_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("wellFormed");
    QTest::newRow("the fewest") << "1000" << true;
    QTest::newRow("the program's own") << QString::number(AdminPin::Iterations) << true;
    QTest::newRow("the most") << "2000000" << true;
    // A hand-edited count kept the check busy for many seconds on every try.
    QTest::newRow("one over the most") << "2000001" << false;
    QTest::newRow("ten million") << "10000000" << false;
}

// Read back, a count over the cap is refused as malformed, before any key is derived.
void TestAdminPin::iterationCount()
{
    QFETCH(QString, count);
    QFETCH(bool, wellFormed);
    // Only the count field is replaced; the salt and key stay from a real hash, so any refusal
    // comes from the count alone.
    QStringList parts = AdminPin::hash(QStringLiteral("2468"), FewIterations).split('$');
    parts[1] = count;
    const QString stored = parts.join(QLatin1Char('$'));
    QCOMPARE(AdminPin::isWellFormed(stored), wellFormed);
    if (!wellFormed)
        QCOMPARE(AdminPin::check(QStringLiteral("2468"), stored), AdminPin::Verdict::Malformed);
}

void TestAdminPin::checkReportsLater_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("verdict");
    const QString stored = AdminPin::hash(QStringLiteral("2468"), FewIterations);
    QTest::newRow("right") << "2468" << stored << int(AdminPin::Verdict::Matches);
    QTest::newRow("wrong") << "1357" << stored << int(AdminPin::Verdict::Differs);
    // The bare PIN as the stored text lacks the four fields, so the verdict is Malformed, not
    // Differs.
    QTest::newRow("malformed") << "2468"
                               << "2468" << int(AdminPin::Verdict::Malformed);
}

// The verdict comes as an event of the caller's thread, never inside start(); a second start
// while the first runs does nothing.
void TestAdminPin::checkReportsLater()
{
    QFETCH(QString, pin);
    QFETCH(QString, stored);
    QFETCH(int, verdict);
    AdminPinCheck check;
    QSignalSpy finished(&check, &AdminPinCheck::finished);
    check.start(pin, stored);
    // Still running right after start, so the derivation happens off the calling thread.
    QVERIFY(check.isRunning());
    // Ignored while the first check runs: the verdict at the end is for the first PIN, not
    // "other".
    check.start(QStringLiteral("other"), stored);
    // No signal has arrived yet, because finished is never emitted inside start().
    QCOMPARE(finished.count(), 0);
    // QTRY_COMPARE runs the event loop until the one signal arrives or its time limit passes.
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!check.isRunning());
    QCOMPARE(int(finished.at(0).at(0).value<AdminPin::Verdict>()), verdict);
    // Waits for every pool worker and then delivers pending events, so a second emission from the
    // ignored start would be counted.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
}

// Deleting the check never waits for the derivation, and its verdict goes nowhere.
void TestAdminPin::checkDeletedWhileRunning()
{
    auto *check = new AdminPinCheck;
    // 20000 iterations make the derivation likely to still be running when the check is deleted.
    check->start(QStringLiteral("2468"), AdminPin::hash(QStringLiteral("2468"), 20000));
    delete check;
    // After deletion the worker is allowed to finish and its queued result is delivered; the test
    // passes only if that completes without reaching the deleted object.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

QTEST_GUILESS_MAIN(TestAdminPin)
#include "tst_adminpin.moc"
