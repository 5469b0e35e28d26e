#include "controlpanel.h"
#include "fakepanelview.h"
#include "properties.h"
#include "testfiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The panel's sequencing on a window without widgets: start-up order, memory runs, and a
// close asked for while a command is under way.
class TestControlPanel : public QObject
{
    Q_OBJECT

private slots:
    void startUpOrder_data();
    void startUpOrder();
    void settingsLiveInTheFolderHandedIn();
    void stationLinesFillTheirBoxes_data();
    void stationLinesFillTheirBoxes();
    void portGivenAtStartUpIsOpenedAndKept();
    void stopEndsTheRunsThatWaitToo();
    void aScreenReaderHearsTheRun();
    void memoryRunWritesQualifyingSlots_data();
    void memoryRunWritesQualifyingSlots();
    void closeWhileBusyWaitsForTheRun_data();
    void closeWhileBusyWaitsForTheRun();
    void closeBehindWaitingCommandsDropsThem();
    void closingPanelTakesNoPress_data();
    void closingPanelTakesNoPress();
    void stepsBehindASilentExchangeMerge();
    void runReportsTheSlotsNotWritten_data();
    void runReportsTheSlotsNotWritten();
    void runTellsTheTextsPassedOver_data();
    void runTellsTheTextsPassedOver();
    void stopEndsTheRunAfterTheSlotUnderWay();
};

namespace {

struct Panel
{
    Panel() : view(serial), panel(serial, view, dir.path()) {}

    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    RecordingSerialLibrary serial;
    FakePanelView view;
    ControlPanel panel;
};

// The memories a run wrote, in order, read off the serial log: the slot number follows each
// memory command's letter and its reply.
QList<int> memoriesWritten(const QStringList &calls, int letter)
{
    QList<int> memories;
    for (int i = 0; i < calls.size(); ++i) {
        if (calls.at(i) != QString("SENDBYTE %1").arg(letter))
            continue;
        int number = 0;
        for (int j = i + 1; j < calls.size() && calls.at(j) != "SENDBYTE 13"; ++j) {
            if (calls.at(j).startsWith("SENDBYTE "))
                number = number * 10 + calls.at(j).mid(9).toInt() - '0';
        }
        memories << number;
    }
    return memories;
}

} // namespace

void TestControlPanel::startUpOrder_data()
{
    QTest::addColumn<int>("openResult");
    QTest::addColumn<QStringList>("expected");
    const QStringList before{"port box COM1:", "OPENCOM COM1::38400,N,8,1"};
    const QStringList after{"TIMEINIT", "TIMEOUTS 300", "station boxes filled"};
    QTest::newRow("port opens") << 1 << before + after;
    QTest::newRow("port fails: the message comes before the time base")
        << 0 << before + QStringList{"message COM Interface Error"} + after;
}

void TestControlPanel::startUpOrder()
{
    QFETCH(int, openResult);
    QFETCH(QStringList, expected);
    Panel p;
    p.serial.openResult = int16_t(openResult);
    p.panel.startUp();
    QCOMPARE(p.serial.calls, expected);
}

void TestControlPanel::settingsLiveInTheFolderHandedIn()
{
    Panel p;
    QVERIFY(putFile(p.path("COM.ini"), "ttyUSB3\r\n"));
    p.panel.startUp();
    QCOMPARE(p.serial.callsOf("OPENCOM"), QStringList{"OPENCOM ttyUSB3:38400,N,8,1"});
    p.view.boxes[{Band::AM, SlotColumn::Name, 19}] = "last";
    QVERIFY(p.panel.requestClose());
    QVERIFY(fileBytes(p.path("Trelmofreq.ini")).endsWith("\r\nlast\r\n"));
}

void TestControlPanel::stationLinesFillTheirBoxes_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<Band>("band");
    QTest::addColumn<SlotColumn>("column");
    QTest::addColumn<int>("index");
    QTest::newRow("FM slot 1 frequency") << 1 << Band::FM << SlotColumn::Frequency << 0;
    QTest::newRow("FM slot 1 name") << 2 << Band::FM << SlotColumn::Name << 0;
    QTest::newRow("FM slot 2 frequency") << 3 << Band::FM << SlotColumn::Frequency << 1;
    QTest::newRow("FM slot 20 name") << 40 << Band::FM << SlotColumn::Name << 19;
    QTest::newRow("AM slot 1 frequency") << 41 << Band::AM << SlotColumn::Frequency << 0;
    QTest::newRow("AM slot 20 name") << 80 << Band::AM << SlotColumn::Name << 19;
}

// Each slot text has its line in the station file (counted from 1 here): read into its box at
// start-up, written back from it at exit.
void TestControlPanel::stationLinesFillTheirBoxes()
{
    QFETCH(int, line);
    QFETCH(Band, band);
    QFETCH(SlotColumn, column);
    QFETCH(int, index);
    QCOMPARE(StationFile::lineOf(band, column, index), line - 1);
    Panel p;
    QVERIFY(putFile(p.path("Trelmofreq.ini"), numberedLines(StationFile::LineCount)));
    p.panel.startUp();
    QCOMPARE(p.view.slotText(band, column, index), QString("line %1").arg(line));
    p.view.setSlotText(band, column, index, "typed");
    QVERIFY(p.panel.requestClose());
    QList<QByteArray> expected = numberedLines(StationFile::LineCount).split('\n');
    expected[line - 1] = "typed\r";
    QCOMPARE(fileBytes(p.path("Trelmofreq.ini")), expected.join('\n'));
}

// The command line's port is taken as if typed into the port box and opened: opened instead
// of the port file's, shown in the box, written to the port file at exit.
void TestControlPanel::portGivenAtStartUpIsOpenedAndKept()
{
    Panel p;
    QVERIFY(putFile(p.path("COM.ini"), "ttyUSB3\r\n"));
    p.panel.startUp(QString("rfc2217://[::1]:2000"));
    QCOMPARE(p.serial.callsOf("OPENCOM"), QStringList{"OPENCOM rfc2217://[::1]:2000:38400,N,8,1"});
    QCOMPARE(p.view.portBox, QString("rfc2217://[::1]:2000"));
    QVERIFY(p.panel.requestClose());
    QCOMPARE(fileBytes(p.path("COM.ini")), QByteArray("rfc2217://[::1]:2000\r\n"));
}

void TestControlPanel::memoryRunWritesQualifyingSlots_data()
{
    QTest::addColumn<Band>("band");
    QTest::addColumn<QStringList>("frequencies");
    QTest::addColumn<QList<int>>("memories");
    QTest::newRow("FM: threshold itself passed over, just above written")
        << Band::FM << QStringList{"64000", "64000.5", "", "98500"} << QList<int>{2, 4};
    QTest::newRow("FM: MHz and a comma read too low")
        << Band::FM << QStringList{"87.5", "64000,5", "-98500", "FM"} << QList<int>{};
    QTest::newRow("AM: 149 passed over, 149.5 and blanks between digits written")
        << Band::AM << QStringList{"149", "149.5", "1 5 3", "153,5"} << QList<int>{2, 3, 4};
    QTest::newRow("AM: memory 20 and memory 10")
        << Band::AM << QStringList{"", "", "", "", "", "", "", "", "", "531",
                                   "", "", "", "", "", "", "", "", "", "1602"}
        << QList<int>{10, 20};
}

void TestControlPanel::memoryRunWritesQualifyingSlots()
{
    QFETCH(Band, band);
    QFETCH(QStringList, frequencies);
    QFETCH(QList<int>, memories);
    Panel p;
    p.panel.startUp();
    p.view.fill(band, frequencies, "Station");
    p.serial.calls.clear();
    bool disabledDuringRun = false;
    p.view.onEvents = [&] { disabledDuringRun = !p.view.memoryEnabled.value(band, true); };
    p.panel.pressMemory(band);
    QCOMPARE(memoriesWritten(p.serial.calls, band == Band::FM ? 'n' : 'm'), memories);
    QVERIFY(disabledDuringRun);
    QVERIFY(p.view.memoryEnabled.value(band));
    // Events run once at the start, and once more in every FM slot's command.
    const int eventRuns = 1 + (band == Band::FM ? int(memories.size()) : 0);
    QCOMPARE(p.serial.calls.count("events"), eventRuns);
}

void TestControlPanel::closeWhileBusyWaitsForTheRun_data()
{
    QTest::addColumn<int>("atEventRun");
    QTest::addColumn<QList<int>>("written");
    QTest::newRow("at the run's start: no slot under way") << 1 << QList<int>{};
    QTest::newRow("in slot 1's command: it ends whole") << 2 << QList<int>{1};
    QTest::newRow("in slot 3's command") << 4 << QList<int>{1, 2, 3};
}

// A close ends a memory run once the slot command under way is over; the rest of the run is
// not written, and the lists are saved.
void TestControlPanel::closeWhileBusyWaitsForTheRun()
{
    QFETCH(int, atEventRun);
    QFETCH(QList<int>, written);
    Panel p;
    p.panel.startUp();
    p.view.fill(Band::FM, {"98500", "99000", "99500", "100000", "100500"});
    p.serial.calls.clear();
    QSignalSpy closeDue(&p.panel, &ControlPanel::closeDue);
    int eventRuns = 0;
    p.view.onEvents = [&] {
        if (++eventRuns != atEventRun)
            return;
        QVERIFY(!p.panel.requestClose());
        p.serial.mark("close asked");
        QVERIFY(!p.panel.isShutDown());
    };
    p.panel.pressMemory(Band::FM);
    QVERIFY(p.panel.isShutDown());
    QCOMPARE(closeDue.count(), 1);
    QCOMPARE(memoriesWritten(p.serial.calls, 'n'), written);
    // Each slot that went out went out whole, down to its closing pause.
    QCOMPARE(p.serial.calls.count("DELAY 200"), written.size());
    QCOMPARE(p.serial.calls.last(), "CLOSECOM");
    QVERIFY(QFile::exists(p.path("Trelmofreq.ini")));
    // Once shut down, the window may close at once.
    QVERIFY(p.panel.requestClose());
    QCOMPARE(p.serial.callsOf("CLOSECOM").size(), 1);
}

// Forty slider steps wait behind a run on a silent receiver; a close that the window takes
// between two commands ends the panel without sending them.
void TestControlPanel::closeBehindWaitingCommandsDropsThem()
{
    Panel p;
    p.panel.startUp();
    p.view.fill(Band::FM, {"98500"});
    p.serial.answering = false;
    p.serial.calls.clear();
    int eventRuns = 0;
    p.view.onEvents = [&] {
        ++eventRuns;
        if (eventRuns == 1) {
            for (int step = 0; step < 40; ++step)
                p.panel.commitSlider(propertyNumber("volume"), int16_t(62 - step));
        }
        // The first pass after the run's last command: the close the user asked for.
        if (eventRuns == 3) {
            QVERIFY(!p.panel.requestClose());
            p.serial.mark("close asked");
        }
    };
    p.panel.pressMemory(Band::FM);
    QVERIFY(p.panel.isShutDown());
    QCOMPARE(memoriesWritten(p.serial.calls, 'n'), QList<int>{1});
    QVERIFY(!p.serial.calls.contains("SENDBYTE 112"));
    QCOMPARE(p.serial.calls.last(), "CLOSECOM");
}

enum class Press { Open, Slider, Tune, Memory };
Q_DECLARE_METATYPE(Press)

void TestControlPanel::closingPanelTakesNoPress_data()
{
    QTest::addColumn<Press>("press");
    QTest::addColumn<bool>("duringARun");
    // What the press would have sent.
    QTest::addColumn<QString>("call");
    const struct
    {
        const char *name;
        Press press;
        QString call;
    } presses[] = {
        {"Open", Press::Open, "OPENCOM"},
        {"a slider", Press::Slider, "SENDBYTE 112"},
        {"kHz", Press::Tune, "SENDBYTE 102"},
        {"AM Memory", Press::Memory, "SENDBYTE 109"},
    };
    for (const auto &press : presses) {
        QTest::addRow("%s once shut down", press.name) << press.press << false << press.call;
        QTest::addRow("%s while a run ends", press.name) << press.press << true << press.call;
    }
}

// A press that comes once the close was asked for (a click that waited in the window system's
// queue) sends nothing: not after the port was closed, nor behind the command under way.
void TestControlPanel::closingPanelTakesNoPress()
{
    QFETCH(Press, press);
    QFETCH(bool, duringARun);
    QFETCH(QString, call);
    Panel p;
    p.panel.startUp();
    p.view.fill(Band::FM, {"98500", "99000"});
    p.view.fill(Band::AM, {"531"});
    const auto pressIt = [&] {
        p.serial.mark("close asked");
        switch (press) {
        case Press::Open:
            p.panel.pressOpen();
            break;
        case Press::Slider:
            p.panel.commitSlider(propertyNumber("volume"), 40);
            break;
        case Press::Tune:
            p.panel.pressTune(Band::FM, 0);
            break;
        case Press::Memory:
            p.panel.pressMemory(Band::AM);
            break;
        }
    };
    if (duringARun) {
        p.view.onEvents = [&] {
            if (p.serial.calls.contains("close asked"))
                return;
            QVERIFY(!p.panel.requestClose());
            pressIt();
        };
        p.panel.pressMemory(Band::FM);
    } else {
        QVERIFY(p.panel.requestClose());
        pressIt();
    }
    QVERIFY(p.panel.isShutDown());
    const QStringList after = p.serial.calls.mid(p.serial.calls.indexOf("close asked"));
    QVERIFY2(!after.contains(call), qPrintable(after.join(", ")));
    // The port was closed once, and nothing went to it afterwards.
    QCOMPARE(p.serial.callsOf("CLOSECOM").size(), 1);
    QStringList calls = p.serial.calls;
    calls.removeAll("close asked");
    QCOMPARE(calls.last(), "CLOSECOM");
}

// The values a log's property commands carried, in order.
QList<int> propertyValues(const QStringList &calls)
{
    QList<int> values;
    QString digits;
    int line = -1;
    for (const QString &call : calls) {
        if (call == "SENDBYTE 112") {
            line = 0;
            continue;
        }
        if (line < 0 || !call.startsWith("SENDBYTE "))
            continue;
        const int byte = call.mid(9).toInt();
        if (byte != 13) {
            digits += QChar(byte == ':' ? 'A' : byte);
            continue;
        }
        if (++line == 2) {
            values << (digits.startsWith('A') ? 100 + digits.mid(1).toInt() : digits.toInt());
            line = -1;
        }
        digits.clear();
    }
    return values;
}

// Twenty steps of one slider while the first step's exchange waits on a silent receiver:
// the first goes out, then the newest; the label shows what was sent.
void TestControlPanel::stepsBehindASilentExchangeMerge()
{
    Panel p;
    p.panel.startUp();
    p.serial.answering = false;
    p.serial.calls.clear();
    int reads = 0;
    p.serial.onReadString = [&] {
        if (++reads != 1)
            return;
        for (int value = 61; value > 42; --value)
            p.panel.commitSlider(propertyNumber("volume"), int16_t(value));
        QCOMPARE(p.view.captions.value(0), QString());
    };
    p.panel.commitSlider(propertyNumber("volume"), 62);
    QCOMPARE(propertyValues(p.serial.calls), (QList<int>{62, 43}));
    QCOMPARE(p.view.captions.value(0), " 43 dB");
}

void TestControlPanel::runReportsTheSlotsNotWritten_data()
{
    using Reason = MemoryRunReport::Reason;
    QTest::addColumn<int>("goneAtRead");
    QTest::addColumn<int>("silentFromRead");
    QTest::addColumn<bool>("neverOpened");
    QTest::addColumn<QList<int>>("written");
    QTest::addColumn<QList<int>>("reasons");
    QTest::addColumn<QList<QList<int>>>("slotsByReason");
    QTest::addColumn<QString>("message");
    // Five qualifying slots, 2 to 6; three replies awaited in each FM slot.
    QTest::newRow("all answered: nothing to say")
        << 0 << 0 << false << QList<int>{2, 3, 4, 5, 6} << QList<int>{} << QList<QList<int>>{}
        << QString();
    QTest::newRow("adapter pulled in slot 3")
        << 5 << 0 << false << QList<int>{2, 3} << QList<int>{int(Reason::PortGone)}
        << QList<QList<int>>{{3, 4, 5, 6}}
        << "The FM memories 3 to 6 were not sent.\n\nMemories 3 to 6: the port ttyUSB0 went "
           "away (an adapter unplugged, or the server of a network port gone); once it is back, "
           "press \"Memory\" again.";
    // Every byte of slot 3 reached the receiver; only its last reply was lost with the port.
    QTest::newRow("adapter pulled after slot 3's last byte")
        << 6 << 0 << false << QList<int>{2, 3}
        << QList<int>{int(Reason::NoReply), int(Reason::PortGone)}
        << QList<QList<int>>{{3}, {4, 5, 6}}
        << "The FM memory 3 was sent, but the receiver did not answer.\n\nThe FM memories 4 to "
           "6 were not sent.\n\nMemories 4 to 6: the port ttyUSB0 went away (an adapter "
           "unplugged, or the server of a network port gone); once it is back, press \"Memory\" "
           "again.";
    QTest::newRow("receiver silent from slot 5")
        << 0 << 7 << false << QList<int>{2, 3, 4, 5, 6} << QList<int>{int(Reason::NoReply)}
        << QList<QList<int>>{{4, 5, 6}}
        << "The FM memories 4 to 6 were sent, but the receiver did not answer; is it switched "
           "on, and is it on this port?";
    QTest::newRow("port never opened")
        << 0 << 0 << true << QList<int>{} << QList<int>{int(Reason::PortNotOpen)}
        << QList<QList<int>>{{2, 3, 4, 5, 6}}
        << "The FM memories 2 to 6 were not sent.\n\nMemories 2 to 6: the port ttyUSB0 is "
           "not open; open it with \"Open\", then press \"Memory\" again.";
}

// A slot counts as written when every reply of its command came: one that timed out, or a
// port that went, is told, slot by slot; a port that is gone takes no further slot.
void TestControlPanel::runReportsTheSlotsNotWritten()
{
    QFETCH(int, goneAtRead);
    QFETCH(int, silentFromRead);
    QFETCH(bool, neverOpened);
    QFETCH(QList<int>, written);
    QFETCH(QList<int>, reasons);
    QFETCH(QList<QList<int>>, slotsByReason);
    QFETCH(QString, message);
    Panel p;
    p.serial.openResult = neverOpened ? 0 : 1;
    p.panel.startUp();
    p.view.portBox = "ttyUSB0";
    p.panel.pressOpen();
    p.view.texts.clear();
    p.view.fill(Band::FM, {"", "98500", "98600", "98700", "98800", "98900"});
    p.serial.calls.clear();
    int reads = 0;
    p.serial.onReadString = [&] {
        ++reads;
        if (reads == goneAtRead)
            p.serial.open = false;
        if (silentFromRead && reads >= silentFromRead)
            p.serial.answering = false;
    };
    std::optional<MemoryRunReport> report;
    p.view.onRunEnded = [&](const MemoryRunReport &ended) { report = ended; };
    p.panel.pressMemory(Band::FM);
    QVERIFY(report);
    QCOMPARE(memoriesWritten(p.serial.calls, 'n'), written);
    QCOMPARE(report->everySlotWritten(), reasons.isEmpty());
    for (qsizetype i = 0; i < reasons.size(); ++i)
        QCOMPARE(report->slotNumbers(MemoryRunReport::Reason(reasons.at(i))), slotsByReason.at(i));
    QCOMPARE(report->receiverFailed(), !message.isEmpty());
    QCOMPARE(report->text(), message);
}

void TestControlPanel::runTellsTheTextsPassedOver_data()
{
    QTest::addColumn<Band>("band");
    QTest::addColumn<QStringList>("frequencies");
    QTest::addColumn<QList<int>>("written");
    QTest::addColumn<QString>("message");
    QTest::newRow("FM typed in MHz, and with a comma")
        << Band::FM << QStringList{"87.5", "", "98500", "64000,5", "  "} << QList<int>{3}
        << "The FM memories 1 and 4 were passed over: a memory takes a frequency in kHz above "
           "64000 kHz, and \"87.5\" reads as 87.5 kHz, \"64000,5\" reads as 64000 kHz. Write "
           "the frequency in kHz, with a period before any decimals.";
    QTest::newRow("AM text without a number, and beyond a double")
        << Band::AM << QStringList{"kHz 153", "531", "", "1e400"} << QList<int>{2}
        << "The AM memories 1 and 4 were passed over: a memory takes a frequency in kHz above "
           "149 kHz, and \"kHz 153\" reads as 0 kHz, \"1e400\" reads as no number. Write the "
           "frequency in kHz, with a period before any decimals.";
    QTest::newRow("empty and blank boxes say nothing")
        << Band::FM << QStringList{"", " ", "98500"} << QList<int>{3} << QString();
}

// A run that skips slots holding text says which and why, in the one message at its end.
void TestControlPanel::runTellsTheTextsPassedOver()
{
    QFETCH(Band, band);
    QFETCH(QStringList, frequencies);
    QFETCH(QList<int>, written);
    QFETCH(QString, message);
    Panel p;
    p.panel.startUp();
    p.view.fill(band, frequencies, "n");
    p.serial.calls.clear();
    std::optional<MemoryRunReport> report;
    p.view.onRunEnded = [&](const MemoryRunReport &ended) { report = ended; };
    p.panel.pressMemory(band);
    QVERIFY(report);
    QCOMPARE(memoriesWritten(p.serial.calls, band == Band::FM ? 'n' : 'm'), written);
    QCOMPARE(report->worthTelling(), !message.isEmpty());
    QCOMPARE(report->text(), message);
}

// Stopped at slot 3's event run: slot 3 goes out whole, 4 and 5 are left and reported as
// stopped, and the run says nothing of its own (the user asked for it).
void TestControlPanel::stopEndsTheRunAfterTheSlotUnderWay()
{
    Panel p;
    p.panel.startUp();
    p.view.fill(Band::FM, {"98500", "98600", "98700", "98800", "98900"});
    p.serial.calls.clear();
    int eventRuns = 0;
    p.view.onEvents = [&] {
        if (++eventRuns == 4)
            p.panel.stopMemoryRun();
    };
    std::optional<MemoryRunReport> report;
    p.view.onRunEnded = [&](const MemoryRunReport &ended) { report = ended; };
    p.panel.pressMemory(Band::FM);
    QCOMPARE(memoriesWritten(p.serial.calls, 'n'), (QList<int>{1, 2, 3}));
    QCOMPARE(p.serial.calls.count("DELAY 200"), 3);
    QVERIFY(report);
    QCOMPARE(report->slotNumbers(MemoryRunReport::Reason::Stopped), (QList<int>{4, 5}));
    QVERIFY(!report->receiverFailed());
    QVERIFY(p.view.memoryEnabled.value(Band::FM));
    // Only the run under way: the next one writes every slot again.
    p.serial.calls.clear();
    p.panel.pressMemory(Band::FM);
    QCOMPARE(memoriesWritten(p.serial.calls, 'n'), (QList<int>{1, 2, 3, 4, 5}));
}

// Escape during the FM run with the AM run waiting behind it: the FM run ends after its slot,
// the AM run writes nothing, and both are said; a later press writes the AM slots as ever.
void TestControlPanel::stopEndsTheRunsThatWaitToo()
{
    Panel p;
    p.panel.startUp();
    p.view.fill(Band::FM, {"98500", "98600", "98700", "98800", "98900"});
    p.view.fill(Band::AM, {"531", "612", "693"});
    p.serial.calls.clear();
    int eventRuns = 0;
    p.view.onEvents = [&] {
        ++eventRuns;
        if (eventRuns == 1)
            p.panel.pressMemory(Band::AM);
        if (eventRuns == 4)
            p.panel.stopMemoryRun();
    };
    p.panel.pressMemory(Band::FM);
    QCOMPARE(memoriesWritten(p.serial.calls, 'n'), (QList<int>{1, 2, 3}));
    QCOMPARE(memoriesWritten(p.serial.calls, 'm'), QList<int>());
    QVERIFY(p.view.memoryEnabled.value(Band::AM));
    QCOMPARE(p.view.announcements.last(),
             QString("AM memories not written: stopped before the run began."));
    p.view.onEvents = {};
    p.serial.calls.clear();
    p.panel.pressMemory(Band::AM);
    QCOMPARE(memoriesWritten(p.serial.calls, 'm'), (QList<int>{1, 2, 3}));
}

// The run's start, every fifth slot and its end reach a screen reader, the end with the
// slots not written and why.
void TestControlPanel::aScreenReaderHearsTheRun()
{
    Panel p;
    p.panel.startUp();
    QStringList twelve;
    for (int slot = 0; slot < 12; ++slot)
        twelve << QString::number(88000 + 100 * slot);
    p.view.fill(Band::FM, twelve);
    p.panel.pressMemory(Band::FM);
    QCOMPARE(p.view.announcements,
             (QStringList{"Writing FM memories, 12 to write.", "FM memory 5 of 12.",
                          "FM memory 10 of 12.", "FM memories: 12 written."}));

    p.view.announcements.clear();
    int eventRuns = 0;
    p.view.onEvents = [&] {
        // The run's own, then slot 1's and slot 2's: stopped in slot 2.
        if (++eventRuns == 3)
            p.panel.stopMemoryRun();
    };
    p.panel.pressMemory(Band::FM);
    QCOMPARE(p.view.announcements.last(),
             QString("FM memories: 2 written. The FM memories 3 to 12 were not sent. "
                     "Memories 3 to 12: the run was stopped before their turn."));
}

QTEST_GUILESS_MAIN(TestControlPanel)
#include "test_controlpanel.moc"
