#include "fakepanelview.h"
#include "properties.h"
#include "stationfile.h"

#include <QtTest>

// Commands from a script: they wait behind the user's own as clicks do, end with an outcome
// that says how the line took them, and are refused, never lost, when the window closes.
class TestScriptCommands : public QObject
{
    Q_OBJECT

private slots:
    void waitsBehindTheUsersCommands();
    void outcomeTellsHowTheLineTookIt_data();
    void outcomeTellsHowTheLineTookIt();
    void closeAnswersWhatStillWaits();
    void stoppedRunNamesTheSlotsNotWritten();
    void escapeEndsAScriptsWaitingRun();
    void filledSlotsWaitTheirTurn();
};

namespace {

using Outcome = ControlPanel::ScriptOutcome;
using Result = Outcome::Result;

// What went out on the line, the bytes as characters.
QByteArray sent(const RecordingSerialLibrary &serial)
{
    QByteArray bytes;
    for (const QString &call : serial.callsOf("SENDBYTE"))
        bytes += char(call.mid(9).toInt());
    return bytes;
}

// Keeps each outcome a script is given, in the order given.
struct Answers
{
    ControlPanel::ScriptDone keeper()
    {
        return [this](const Outcome &outcome) { given << outcome; };
    }
    QList<Outcome> given;
};

} // namespace

void TestScriptCommands::waitsBehindTheUsersCommands()
{
    PanelOnFakeView p;
    p.start();
    p.view.fill(Band::FM, {"98500"});
    Answers answers;
    // The run lets events run as it starts, then inside each FM slot's command.
    int eventRuns = 0;
    p.view.onEvents = [&] {
        if (++eventRuns != 2)
            return;
        p.panel.scriptSet(0, 40, answers.keeper());
        p.panel.commitSlider(propertyNumber("fm.deemphasis"), 1);
        // Nothing is answered before its turn.
        QVERIFY(answers.given.isEmpty());
    };
    p.panel.pressMemory(Band::FM);
    QCOMPARE(sent(p.serial),
             "n1\r98500\r" + propertyBytes("volume", "40") + propertyBytes("fm.deemphasis", "1"));
    QCOMPARE(answers.given.size(), 1);
    QCOMPARE(answers.given.at(0).result, Result::Answered);
    QCOMPARE(answers.given.at(0).caption, QString(" 40 dB"));
    QCOMPARE(p.view.captions.value(0), QString(" 40 dB"));
    QCOMPARE(p.panel.propertyValue(0), int16_t(40));
}

void TestScriptCommands::outcomeTellsHowTheLineTookIt_data()
{
    QTest::addColumn<bool>("openAtStart");
    QTest::addColumn<bool>("answering");
    QTest::addColumn<bool>("pulledOut");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("answered") << true << true << false << int(Result::Answered)
                              << propertyBytes("volume", "40");
    QTest::newRow("silent receiver")
        << true << false << false << int(Result::NoReply) << propertyBytes("volume", "40");
    // The stand-in library logs what it is given after the pull as well.
    QTest::newRow("adapter pulled out")
        << true << true << true << int(Result::PortLost) << propertyBytes("volume", "40");
    QTest::newRow("port never opened")
        << false << true << false << int(Result::PortNotOpen) << QByteArray();
}

void TestScriptCommands::outcomeTellsHowTheLineTookIt()
{
    QFETCH(bool, openAtStart);
    QFETCH(bool, answering);
    QFETCH(bool, pulledOut);
    QFETCH(int, result);
    QFETCH(QByteArray, bytes);
    PanelOnFakeView p;
    p.serial.openResult = openAtStart ? 1 : 0;
    p.start();
    p.serial.answering = answering;
    if (pulledOut)
        p.serial.onReadString = [&] { p.serial.open = false; };
    Answers answers;
    p.panel.scriptSet(0, 40, answers.keeper());
    QCOMPARE(answers.given.size(), 1);
    QCOMPARE(int(answers.given.at(0).result), result);
    QCOMPARE(sent(p.serial), bytes);
}

void TestScriptCommands::closeAnswersWhatStillWaits()
{
    PanelOnFakeView p;
    p.start();
    p.view.fill(Band::FM, {"98500", "99000"});
    Answers waiting;
    Answers late;
    // The run lets events run as it starts, then inside each FM slot's command.
    int eventRuns = 0;
    p.view.onEvents = [&] {
        if (++eventRuns != 2)
            return;
        p.panel.scriptTune("531", waiting.keeper());
        QVERIFY(!p.panel.requestClose());
        QCOMPARE(waiting.given.size(), 1);
        p.panel.scriptSet(0, 40, late.keeper());
    };
    p.panel.pressMemory(Band::FM);
    QVERIFY(p.panel.isShutDown());
    QCOMPARE(waiting.given.at(0).result, Result::Dropped);
    QCOMPARE(late.given.size(), 1);
    QCOMPARE(late.given.at(0).result, Result::Dropped);
    QCOMPARE(sent(p.serial), QByteArray("n1\r98500\r"));
}

void TestScriptCommands::stoppedRunNamesTheSlotsNotWritten()
{
    PanelOnFakeView p;
    p.start();
    p.view.fill(Band::FM, {"98500", "99000", "99500"});
    int runsEnded = 0;
    p.view.onRunEnded = [&](const MemoryRunReport &) { ++runsEnded; };
    // The run lets events run as it starts, then inside each FM slot's command.
    int eventRuns = 0;
    p.view.onEvents = [&] {
        if (++eventRuns != 2)
            return;
        p.panel.stopMemoryRun();
    };
    Answers answers;
    p.panel.scriptProgram(Band::FM, answers.keeper());
    QCOMPARE(answers.given.size(), 1);
    QCOMPARE(answers.given.at(0).result, Result::Stopped);
    QCOMPARE(answers.given.at(0).notWritten, QList<int>({2, 3}));
    QCOMPARE(sent(p.serial), QByteArray("n1\r98500\r"));
    // The script hears of it; no message box takes the user's focus.
    QCOMPARE(runsEnded, 0);
}

// Escape during the user's run ends the script's run that waits behind it, before it writes
// anything; the script hears which memories were not written.
void TestScriptCommands::escapeEndsAScriptsWaitingRun()
{
    PanelOnFakeView p;
    p.start();
    p.view.fill(Band::FM, {"98500", "99000"});
    p.view.fill(Band::AM, {"531", "100", "603"});
    Answers answers;
    int eventRuns = 0;
    p.view.onEvents = [&] {
        if (++eventRuns != 2)
            return;
        p.panel.scriptProgram(Band::AM, answers.keeper());
        p.panel.stopMemoryRun();
    };
    p.panel.pressMemory(Band::FM);
    QCOMPARE(answers.given.size(), 1);
    QCOMPARE(answers.given.at(0).result, Result::Stopped);
    QCOMPARE(answers.given.at(0).notWritten, QList<int>({1, 3}));
    QCOMPARE(sent(p.serial), QByteArray("n1\r98500\r"));
}

void TestScriptCommands::filledSlotsWaitTheirTurn()
{
    PanelOnFakeView p;
    p.start();
    p.view.fill(Band::AM, {"531", "603"});
    Answers answers;
    bool filledEarly = false;
    p.serial.onReadString = [&] {
        if (answers.given.isEmpty() && p.view.slotText(Band::AM, SlotColumn::Name, 1) == "Jazz")
            filledEarly = true;
    };
    // An AM run lets events run once, as it starts.
    int eventRuns = 0;
    p.view.onEvents = [&] {
        if (++eventRuns != 1)
            return;
        p.panel.scriptFillSlots({{Band::AM, 1, "1602", "Jazz"}}, answers.keeper());
    };
    p.panel.pressMemory(Band::AM);
    QVERIFY(!filledEarly);
    QCOMPARE(sent(p.serial), QByteArray("m1\r531\r\rm2\r603\r\r"));
    QCOMPARE(answers.given.size(), 1);
    QCOMPARE(p.view.slotText(Band::AM, SlotColumn::Frequency, 1), QString("1602"));
    QCOMPARE(p.panel.stationTexts().value(StationFile::lineOf(Band::AM, SlotColumn::Name, 1)),
             QString("Jazz"));
}

QTEST_GUILESS_MAIN(TestScriptCommands)
#include "test_scriptcommands.moc"
