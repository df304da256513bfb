#include "app/resultsapplication.h"
#include "display/resultsscreen.h"
#include "robustsupport.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTest>

using namespace Robust;

namespace {

const QChar Enter(13);
constexpr int Lookups = 10000;
constexpr int SameCodeRepeats = 3;
constexpr int ResetEvery = 50;
// Past this many lookups the caches are warm; from here on the memory in use must stay put.
constexpr int WarmUp = 1000;

// What the screen should show: the student's header and two terms a page, paging on with each
// repeat of the same code until an empty page, which starts the list again.
class PagingModel
{
public:
    struct Page
    {
        QString year1;
        QString year2;
    };

    Page lookUp(const QString &code, const QStringList &terms)
    {
        if (code != m_current) {
            m_current = code;
            m_position = 0;
        }
        Page page;
        if (m_position < terms.size())
            page.year1 = terms.at(m_position++);
        else
            m_current.clear(); // the list is over; the next look-up starts afresh
        if (m_position < terms.size() && !page.year1.isEmpty())
            page.year2 = terms.at(m_position++);
        return page;
    }

    void reset() { m_current.clear(); }

private:
    QString m_current;
    qsizetype m_position = 0;
};

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void tenThousandLookups();
};

void TestSoak::tenThousandLookups()
{
    DemoSchool demo(20);
    QVERIFY2(demo.isValid(), qPrintable(demo.error()));
    const QStringList codes = demo.currentCodes();
    QVERIFY(codes.size() >= 10);
    QHash<QString, QString> people;
    QHash<QString, QStringList> terms;
    for (const QString &code : codes) {
        people.insert(code, demo.personText(code));
        terms.insert(code, demo.termCaptions(code));
        QVERIFY2(!terms.value(code).isEmpty(), qPrintable(code));
    }

    ErrorBox box;
    RunningDisplay display(demo.dir());
    QVERIFY(display.start());
    ResultsScreen &form = display.form();
    QCOMPARE(form.parameters().codeLength, 5);
    const int resetTicks = form.parameters().screenOffSeconds + 2;
    // The run is about lookups and memory; waiting for each answer would otherwise paint the
    // window ten thousand times.
    form.setUpdatesEnabled(false);

    PagingModel model;
    qint64 memoryAtWarmUp = -1;
    int resets = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Lookups; ++i) {
        const QString &code = codes.at((i / SameCodeRepeats) % codes.size());
        for (const QChar key : code)
            form.typeCharacter(key);
        form.typeCharacter(Enter);
        QVERIFY(display.settle());

        const PagingModel::Page page = model.lookUp(code, terms.value(code));
        const QString at = QStringLiteral("look-up %1 of %2").arg(i).arg(code);
        QVERIFY2(display.text("LabelPerson") == people.value(code), qPrintable(at));
        QVERIFY2(display.text("LabelYear1") == page.year1,
                 qPrintable(at + QStringLiteral(": ") + display.text("LabelYear1")));
        QVERIFY2(display.text("LabelYear2") == page.year2,
                 qPrintable(at + QStringLiteral(": ") + display.text("LabelYear2")));
        QVERIFY2(box.messages.isEmpty(),
                 qPrintable(at + QStringLiteral(": ") + box.messages.value(0)));

        if ((i + 1) % ResetEvery == 0) {
            for (int tick = 0; tick < resetTicks; ++tick)
                form.idleTick();
            model.reset();
            ++resets;
            // Nobody is shown; the model expects the next code to start at its first page.
            QVERIFY2(display.text("LabelPerson").isEmpty(), qPrintable(at));
        }
        if (i + 1 == WarmUp)
            memoryAtWarmUp = memoryInUse();
    }
    const qint64 memoryAtEnd = memoryInUse();
    qInfo("%d look-ups and %d idle resets in %lld ms", Lookups, resets, clock.elapsed());

    QCOMPARE(box.messages, QStringList());
    if (memoryAtWarmUp < 0 || memoryAtEnd < 0) {
        qInfo("no way to measure the memory in use here; growth not checked");
    } else {
        const qint64 allowed = memoryIsHeap() ? 1024 * 1024 : 8 * 1024 * 1024;
        qInfo("memory in use grew by %lld bytes after the warm-up", memoryAtEnd - memoryAtWarmUp);
        QVERIFY2(memoryAtEnd - memoryAtWarmUp <= allowed,
                 qPrintable(QStringLiteral("grew by %1 bytes").arg(memoryAtEnd - memoryAtWarmUp)));
    }

    // At the end, the screen is as fresh as at the start: one look-up shows the first page.
    for (int tick = 0; tick < resetTicks; ++tick)
        form.idleTick();
    const QString &last = codes.constLast();
    display.enter(last);
    QCOMPARE(display.text("LabelPerson"), people.value(last));
    QCOMPARE(display.text("LabelDetail"), demo.detailText(last));
    QCOMPARE(display.text("LabelYear1"), terms.value(last).value(0));
    QCOMPARE(display.text("LabelYear2"), terms.value(last).value(1));
    QVERIFY(display.gridRows("GridTranscript1") > 0);
    QVERIFY(!display.text("LabelGPA").isEmpty());
    QCOMPARE(display.lookups(), Lookups + 1);
    QCOMPARE(display.pressEnterAlone(), QString());
    QCOMPARE(box.messages, QStringList());
}

int main(int argc, char *argv[])
{
    ResultsApplication app(argc, argv);
    TestSoak test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soak.moc"
