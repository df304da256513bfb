#include "app/resultsapplication.h"
#include "data/schooldatabase.h"
#include "display/keypreview.h"
#include "display/resultsscreen.h"
#include "robustsupport.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Robust;

namespace {

const QChar Enter(13);
constexpr qsizetype Megabyte = 1024 * 1024;
// Chunks of this many characters go in one key event each, as an input method commits text;
// every character of a chunk takes the same path as a key of its own.
constexpr qsizetype Chunk = 64 * 1024;

QString described(const QStringList &messages)
{
    return messages.isEmpty() ? QStringLiteral("(none)") : messages.join(QStringLiteral(" // "));
}

QString codeLengthStatement(int codeLength)
{
    return QStringLiteral("UPDATE SysMParam SET ParamValue = '%1' WHERE ParamID = 2 AND "
                          "ParamIndex = 2")
        .arg(codeLength);
}

} // namespace

class TestHostileInput : public QObject
{
    Q_OBJECT

private slots:
    void megabyteWithoutEnter_data();
    void megabyteWithoutEnter();
    void hostileCodeFindsNobody_data();
    void hostileCodeFindsNobody();
    void controlCharacters_data();
    void controlCharacters();

private:
    // The school untouched: same objects, same rows, and the person table still there.
    static void verifyUnchanged(const DemoSchool &demo,
                                const QByteArray &fingerprint,
                                const QMap<QString, qint64> &counts);
};

void TestHostileInput::verifyUnchanged(const DemoSchool &demo,
                                       const QByteArray &fingerprint,
                                       const QMap<QString, qint64> &counts)
{
    QCOMPARE(demo.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                        "AND name = 'ComMPerson'"))
                 .toInt(),
             1);
    QCOMPARE(demo.rowCounts(), counts);
    QCOMPARE(demo.fingerprint().toHex(), fingerprint.toHex());
}

// ---------------------------------------------------------------------------------------------
// A stuck key or a scanner without Enter

void TestHostileInput::megabyteWithoutEnter_data()
{
    QTest::addColumn<QString>("pattern"); // repeated to a megabyte of UTF-16 characters

    QTest::newRow("digits") << "0123456789";
    QTest::newRow("Thai letters") << "กขคงจฉชซฌญ";
    QTest::newRow("surrogate pairs") << "😀🎓";
    QTest::newRow("Latin letters and quotes") << "abc'\"; --";
}

void TestHostileInput::megabyteWithoutEnter()
{
    QFETCH(QString, pattern);
    DemoSchool demo;
    QVERIFY2(demo.isValid(), qPrintable(demo.error()));
    const QByteArray fingerprint = demo.fingerprint();
    const QMap<QString, qint64> counts = demo.rowCounts();
    ErrorBox box;
    RunningDisplay display(demo.dir());
    QVERIFY(display.start());
    ResultsScreen &form = display.form();
    QCOMPARE(form.parameters().codeLength, 5);

    QString chunk;
    while (chunk.size() < Chunk)
        chunk += pattern;
    chunk.truncate(Chunk);
    // A first chunk warms up what the typing path allocates once.
    display.typeAtOnce(chunk);
    const qint64 before = memoryInUse();
    QElapsedTimer clock;
    clock.start();

    qsizetype typed = Chunk;
    while (typed < Megabyte) {
        display.typeAtOnce(chunk);
        typed += Chunk;
    }
    // And a few thousand single key presses, as a held-down key gives them.
    for (int i = 0; i < 200; ++i)
        display.type(pattern);
    const qint64 after = memoryInUse();
    QCOMPARE(display.lookups(), 0);

    qInfo("%lld characters typed in %lld ms", qint64(typed + 200 * pattern.size()),
          clock.elapsed());

    if (before < 0 || after < 0) {
        qInfo("no way to measure the memory in use here; growth not checked");
    } else {
        // Under ASan the live heap; elsewhere the resident set, which moves in larger steps.
        const qint64 allowed = memoryIsHeap() ? 512 * 1024 : 8 * 1024 * 1024;
        QVERIFY2(after - before <= allowed,
                 qPrintable(QStringLiteral("grew by %1 bytes").arg(after - before)));
    }
    QCOMPARE(box.messages, QStringList());

    // Enter looks up only the last CodeLength characters: nobody.
    QCOMPARE(display.pressEnterAlone(), pattern.repeated(5).right(form.parameters().codeLength));
    QCOMPARE(display.text("LabelPerson"), QString());
    QCOMPARE(display.lastFound(), -1);
    QVERIFY2(box.messages.isEmpty(), qPrintable(described(box.messages)));
    // And nothing of it is left.
    QCOMPARE(display.pressEnterAlone(), QString());

    // The screen still answers.
    const QString code = demo.summary().sampleCodes.value(0);
    display.enter(code);
    QCOMPARE(display.text("LabelPerson"), demo.personText(code));
    verifyUnchanged(demo, fingerprint, counts);
}

// ---------------------------------------------------------------------------------------------
// Codes that are no student's

void TestHostileInput::hostileCodeFindsNobody_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("codeLength");

    // Injection: the code is a bound value, never part of the statement.
    QTest::newRow("always true") << "' OR '1'='1" << 60;
    QTest::newRow("second statement") << "1; DROP TABLE ComMPerson" << 60;
    QTest::newRow("comment after a code") << "12345' --" << 60;
    QTest::newRow("parenthesised always true") << "') OR ('a'='a" << 60;
    QTest::newRow("real code then comment") << "10001' --" << 60;
    QTest::newRow("real code or true") << "10001' OR '1'='1" << 60;
    QTest::newRow("double quotes") << "\" OR \"\"=\"" << 60;
    QTest::newRow("union") << "x' UNION SELECT PersonCode FROM ComMPerson --" << 60;
    QTest::newRow("wildcards") << "%" << 60;
    QTest::newRow("single-character wildcards") << "_____" << 5;
    QTest::newRow("delete then comment") << "'; DELETE FROM ComMPerson; --" << 60;
    QTest::newRow("update the school") << "'; UPDATE ComMSchool SET SchoolName = 'x'; --" << 60;
    QTest::newRow("drop at code length") << "1'; DROP TABLE ComMPerson; --" << 29;

    // Characters outside the Thai code page.
    QTest::newRow("Chinese") << "中文中文中" << 5;
    QTest::newRow("emoji pairs, one cut in half") << "😀😀😀" << 5;
    QTest::newRow("emoji after a code") << "10001😀" << 7;
    QTest::newRow("Greek") << "ΩΩΩΩΩ" << 5;
    QTest::newRow("full-width digits") << "１０００１" << 5;
    // Thai digits are typed as digits (๑๐๐๐๑ finds 10001): these make a code nobody has.
    QTest::newRow("Thai digits") << "๙๙๙๙๙" << 5;
    QTest::newRow("right-to-left override") << "\u202E10001" << 6;
    QTest::newRow("zero-width space inside") << "100\u200B01" << 6;
    // (Not in front: SQLite drops a leading U+FEFF of a bound UTF-16 text.)
    QTest::newRow("byte order mark inside") << "100\uFEFF01" << 6;
    QTest::newRow("replacement character") << "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD" << 5;
    QTest::newRow("combining marks") << "1\u03010\u03010" << 5;

    // Blank.
    QTest::newRow("spaces of code length") << "     " << 5;
    QTest::newRow("code with trailing space") << "1000 " << 5;
}

void TestHostileInput::hostileCodeFindsNobody()
{
    QFETCH(QString, code);
    QFETCH(int, codeLength);
    DemoSchool demo;
    QVERIFY2(demo.isValid(), qPrintable(demo.error()));
    if (codeLength != 5) {
        const QString failed = demo.apply({codeLengthStatement(codeLength)});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    const QByteArray fingerprint = demo.fingerprint();
    const QMap<QString, qint64> counts = demo.rowCounts();

    ErrorBox box;
    RunningDisplay display(demo.dir());
    QVERIFY(display.start());
    ResultsScreen &form = display.form();
    QCOMPARE(form.parameters().codeLength, codeLength);

    display.type(code);
    QCOMPARE(display.pressEnterAlone(), KeyPreview::withArabicDigits(code).right(codeLength));
    QVERIFY2(box.messages.isEmpty(), qPrintable(described(box.messages)));
    QVERIFY2(display.lastLookup().failure.isEmpty(), qPrintable(display.lastLookup().failure));
    QCOMPARE(display.lastFound(), -1);
    QCOMPARE(display.text("LabelPerson"), QString());
    QCOMPARE(display.text("LabelDetail"), QString());
    QCOMPARE(display.gridRows("GridTranscript1"), 0);
    QCOMPARE(display.pressEnterAlone(), QString());
    verifyUnchanged(demo, fingerprint, counts);

    // And the screen still works.
    const QString real = demo.summary().sampleCodes.value(0);
    display.enter(real);
    QCOMPARE(display.text("LabelPerson"), demo.personText(real));
    QVERIFY(box.messages.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Control characters, straight into the key handler

void TestHostileInput::controlCharacters_data()
{
    QTest::addColumn<int>("character");
    for (int c = 0; c < 32; ++c)
        QTest::addRow("%02x", c) << c;
    QTest::newRow("7f") << 0x7f;
}

void TestHostileInput::controlCharacters()
{
    QFETCH(int, character);
    const QChar key(character);
    DemoSchool demo;
    QVERIFY2(demo.isValid(), qPrintable(demo.error()));
    const QByteArray fingerprint = demo.fingerprint();
    const QMap<QString, qint64> counts = demo.rowCounts();
    ErrorBox box;
    RunningDisplay display(demo.dir());
    QVERIFY(display.start());
    ResultsScreen &form = display.form();
    const QString real = demo.summary().sampleCodes.value(0);

    // A whole code of it; carriage return and line feed end a code and look up the empty
    // buffer, and DEL (X11's Delete key) is no character.
    const bool endsCode = key == Enter || key == QChar(10);
    const bool dropped = key == QChar(0x7f);
    const int codeLength = form.parameters().codeLength;
    for (int i = 0; i < codeLength; ++i)
        form.typeCharacter(key);
    form.typeCharacter(Enter);
    QVERIFY(display.settle());
    QCOMPARE(display.lastLookup().code, endsCode || dropped ? QString() : QString(codeLength, key));
    QCOMPARE(display.text("LabelPerson"), QString());
    QCOMPARE(display.pressEnterAlone(), QString());

    // Around a real code: before it, it scrolls out; inside or after it, no student matches.
    const QString variants[] = {key + real, real.left(2) + key + real.mid(2), real + key};
    QString lastShown;
    for (const QString &typed : variants) {
        for (const QChar c : typed)
            form.typeCharacter(c);
        form.typeCharacter(Enter);
        QVERIFY(display.settle());
        lastShown = display.text("LabelPerson");
        QCOMPARE(display.pressEnterAlone(), QString());
    }
    QVERIFY2(box.messages.isEmpty(), qPrintable(described(box.messages)));
    // The last code, the real one followed by the character, is nobody's; without the dropped
    // DEL it is the real code.
    QCOMPARE(lastShown, dropped ? demo.personText(real) : QString());

    display.enter(real);
    QCOMPARE(display.text("LabelPerson"), demo.personText(real));
    verifyUnchanged(demo, fingerprint, counts);
}

int main(int argc, char *argv[])
{
    ResultsApplication app(argc, argv);
    TestHostileInput test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostileinput.moc"
