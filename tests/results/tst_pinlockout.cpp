/*
 * Tests PinLockout's counting of wrong PINs against a clock the test moves by hand, and
 * settingsAccess's choice between opening the settings, keeping them closed or asking for a PIN.
 * init gives each test a new lockout that reads m_now, so every time in a test comes only from
 * advance calls. The cases show the rules: three wrong PINs lock for a minute, each further lock
 * with no right PIN in between doubles up to an hour, and a right PIN resets both the count and
 * the doubling. The data-driven access test maps kiosk mode and the stored PIN text to a
 * SettingsAccess value.
 */
#include "results/pinlockout.h"
#include "results/settingsaccess.h"

#include <QTest>

using namespace std::chrono_literals;

class TestPinLockout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void twoWrongDoNotLock();
    void threeWrongLockForAMinute();
    void rightPinResetsTheCount();
    void failuresWhileLockedDoNotExtend();
    void afterTheLockAFreshCount();
    void eachFurtherRunLocksTwiceAsLong();
    void rightPinEndsTheDoubling();
    void access_data();
    void access();

private:
    // Moves only the test's clock; the lockout sees the new time on its next call through the
    // clock set in init.
    void advance(std::chrono::milliseconds step) { m_now += step; }

    // The time the lockout reads; only init and advance change it.
    std::chrono::steady_clock::time_point m_now;
    PinLockout m_lockout;
};

void TestPinLockout::init()
{
    // A fixed starting time, so each test begins from the same point and moves only by advance.
    m_now = std::chrono::steady_clock::time_point(1000h);
    // The clock is set after this assignment, because the assignment replaces the whole object
    // together with any clock set on the previous test's lockout.
    m_lockout = PinLockout();
    m_lockout.setClock([this] { return m_now; });
}

void TestPinLockout::twoWrongDoNotLock()
{
    m_lockout.recordFailure();
    m_lockout.recordFailure();
    QVERIFY(!m_lockout.isLocked());
    QCOMPARE(m_lockout.failures(), 2);
}

void TestPinLockout::threeWrongLockForAMinute()
{
    for (int i = 0; i < 3; ++i)
        m_lockout.recordFailure();
    QVERIFY(m_lockout.isLocked());
    // Remaining time counts down to the millisecond: 59.999 s in, 1 ms is left, and at exactly 60
    // s the lock has ended with 0 ms left.
    QCOMPARE(m_lockout.remaining(), std::chrono::milliseconds(60s));
    advance(59s + 999ms);
    QVERIFY(m_lockout.isLocked());
    QCOMPARE(m_lockout.remaining(), 1ms);
    advance(1ms);
    QVERIFY(!m_lockout.isLocked());
    QCOMPARE(m_lockout.remaining(), 0ms);
}

void TestPinLockout::rightPinResetsTheCount()
{
    m_lockout.recordFailure();
    m_lockout.recordFailure();
    m_lockout.recordSuccess();
    m_lockout.recordFailure();
    m_lockout.recordFailure();
    QVERIFY(!m_lockout.isLocked());
}

void TestPinLockout::failuresWhileLockedDoNotExtend()
{
    for (int i = 0; i < 3; ++i)
        m_lockout.recordFailure();
    advance(30s);
    m_lockout.recordFailure();
    // The fourth failure, 30 s into the lock, leaves the end where the third one put it.
    QCOMPARE(m_lockout.remaining(), std::chrono::milliseconds(30s));
    advance(30s);
    QVERIFY(!m_lockout.isLocked());
}

void TestPinLockout::afterTheLockAFreshCount()
{
    for (int i = 0; i < 3; ++i)
        m_lockout.recordFailure();
    advance(61s);
    QVERIFY(!m_lockout.isLocked());
    // The right PIN now gets through; two more wrong ones would not lock again.
    m_lockout.recordSuccess();
    QCOMPARE(m_lockout.failures(), 0);
    m_lockout.recordFailure();
    m_lockout.recordFailure();
    QVERIFY(!m_lockout.isLocked());
    m_lockout.recordFailure();
    QVERIFY(m_lockout.isLocked());
}

// 1, 2, 4 … minutes, never more than an hour.
void TestPinLockout::eachFurtherRunLocksTwiceAsLong()
{
    // After the 32-minute lock the next doubling, 64 minutes, is cut to 60, and it stays at 60
    // from then on.
    const std::chrono::minutes expected[] = {1min, 2min, 4min, 8min, 16min, 32min, 60min, 60min};
    for (const std::chrono::minutes lock : expected) {
        m_lockout.recordFailure();
        m_lockout.recordFailure();
        // No right PIN comes between runs, yet two failures after a lock do not lock again: the
        // count restarts when a lock ends, while the length keeps doubling.
        QVERIFY(!m_lockout.isLocked());
        m_lockout.recordFailure();
        QCOMPARE(m_lockout.remaining(), std::chrono::milliseconds(lock));
        advance(lock - 1ms);
        QVERIFY(m_lockout.isLocked());
        advance(1ms);
        QVERIFY(!m_lockout.isLocked());
    }
}

void TestPinLockout::rightPinEndsTheDoubling()
{
    for (int run = 0; run < 3; ++run) {
        for (int i = 0; i < 3; ++i)
            m_lockout.recordFailure();
        // Advancing by exactly what remains ends each lock; the three locks last 1, 2 and 4
        // minutes, so the next one would last 8.
        advance(m_lockout.remaining());
    }
    QCOMPARE(m_lockout.nextLockTime(), std::chrono::seconds(8min));
    m_lockout.recordSuccess();
    QCOMPARE(m_lockout.nextLockTime(), std::chrono::seconds(1min));
    for (int i = 0; i < 3; ++i)
        m_lockout.recordFailure();
    QCOMPARE(m_lockout.remaining(), std::chrono::milliseconds(1min));
}

void TestPinLockout::access_data()
{
    QTest::addColumn<bool>("kiosk");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<SettingsAccess>("access");
    const QString hash = QStringLiteral("pbkdf2-sha256$1000$c2FsdHNhbHQ=$a2V5");
    // Rows differ only in mode and stored text: any non-blank text asks for a PIN in both modes,
    // while an empty value opens the settings on a desktop, and an empty or all-blank value keeps
    // them closed in kiosk mode.
    QTest::newRow("desktop, no PIN") << false << "" << SettingsAccess::Open;
    QTest::newRow("desktop, PIN") << false << hash << SettingsAccess::AskPin;
    QTest::newRow("kiosk, no PIN") << true << "" << SettingsAccess::Closed;
    QTest::newRow("kiosk, PIN") << true << hash << SettingsAccess::AskPin;
    QTest::newRow("kiosk, blank PIN") << true << "  " << SettingsAccess::Closed;
    // A value no PIN matches still asks: it must not open the settings to anybody.
    QTest::newRow("desktop, damaged PIN") << false << "1234" << SettingsAccess::AskPin;
}

void TestPinLockout::access()
{
    QFETCH(bool, kiosk);
    QFETCH(QString, stored);
    // QTEST compares the result with the row's "access" column, named here.
    QTEST(settingsAccess(kiosk, stored), "access");
}

QTEST_GUILESS_MAIN(TestPinLockout)
#include "tst_pinlockout.moc"
