/*
 * Runs ReceiverProtocol on a recording serial library and compares the recorded stream, as text,
 * with the one expected. One table covers the commands "p", "f", "n" and "m"; separate tests
 * change a slot's texts while a command runs, to pin down when they are read, and check how
 * numbers are turned into bytes.
 */
#include "receiverprotocol.h"
#include "recordingseriallibrary.h"

#include <QtTest>

// The byte streams of the four receiver commands, read off the recording serial library.
class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void commandStreams_data();
    void commandStreams();
    void fmSlotTextIsReadAfterTheEventRun();
    void amSlotNameIsReadWhenItIsSent();
    void numbersUpTo109();
};

// In the expected text a plain number is a byte sent, in decimal, "|" is a reply read, "pause" is
// followed by its length, and "events" is the mark set by the callback given to storeFmSlot.
void TestProtocol::commandStreams_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("volume 62") << "p" << 0 << 62 << ""
                               << ""
                               << "112 | 48 13 | 54 50 13 |";
    // A value of 100 goes out as two bytes, its tens as one character: 48 + 10 = 58, then 48 + 0 =
    // 48.
    QTest::newRow("property 16 at 100") << "p" << 16 << 100 << ""
                                        << ""
                                        << "112 | 49 54 13 | 58 48 13 |";
    QTest::newRow("value 0 is one byte") << "p" << 1 << 0 << ""
                                         << ""
                                         << "112 | 49 13 | 48 13 |";
    QTest::newRow("property 9") << "p" << 9 << 5 << ""
                                << ""
                                << "112 | 57 13 | 53 13 |";
    QTest::newRow("tune 531") << "f" << 0 << 0 << "531"
                              << ""
                              << "102 | 53 51 49 13 |";
    QTest::newRow("tune empty") << "f" << 0 << 0 << ""
                                << ""
                                << "102 | 13 |";
    QTest::newRow("tune blanks and letters") << "f" << 0 << 0 << " 87.5 MHz"
                                             << ""
                                             << "102 | 32 56 55 46 53 32 77 72 122 13 |";
    // The bytes are those of Windows-1252: ä is 228 and € is 128, while ж has no place there and
    // becomes 63, a question mark.
    QTest::newRow("tune outside the code page") << "f" << 0 << 0 << QString::fromUtf8("ä€ж") << ""
                                                << "102 | 228 128 63 13 |";
    QTest::newRow("fm slot 10, name never sent")
        << "n" << 10 << 0 << "98.5"
        << "Radio"
        << "110 | events pause 10 49 48 13 | 57 pause 20 56 pause 20 46 pause 20 53 pause 20 13 | "
           "pause 200";
    QTest::newRow("fm slot 20") << "n" << 20 << 0 << "1"
                                << ""
                                << "110 | events pause 10 50 48 13 | 49 pause 20 13 | pause 200";
    // An empty name still sends its line end, 13, so the receiver gets a name line in either case.
    QTest::newRow("am slot 10, empty name")
        << "m" << 10 << 0 << "531"
        << ""
        << "109 | pause 10 49 48 13 | 53 pause 20 51 pause 20 49 pause 20 13 | 13 pause 200";
    QTest::newRow("am slot 1 with name")
        << "m" << 1 << 0 << "999"
        << "B1"
        << "109 | pause 10 49 13 | 57 pause 20 57 pause 20 57 pause 20 13 | 66 pause 20 49 pause "
           "20 13 pause 200";
}

void TestProtocol::commandStreams()
{
    QFETCH(QString, command);
    QFETCH(int, number);
    QFETCH(int, value);
    QFETCH(QString, frequency);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    RecordingSerialLibrary serial;
    ReceiverProtocol protocol(serial);
    // The slot holds functions instead of texts, so the protocol fetches each text when it calls
    // them; both refer to locals that must outlive the command.
    const StationSlot slot{[&] { return frequency; }, [&] { return name; }};
    if (command == "p")
        protocol.sendProperty(int16_t(number), int16_t(value));
    else if (command == "f")
        protocol.sendTune(frequency);
    else if (command == "n")
        protocol.storeFmSlot(number, slot, [&] { serial.mark("events"); });
    else
        protocol.storeAmSlot(number, slot);

    QCOMPARE(serial.stream(), expected);
}

void TestProtocol::fmSlotTextIsReadAfterTheEventRun()
{
    RecordingSerialLibrary serial;
    ReceiverProtocol protocol(serial);
    QString frequency = "1";
    // The callback changes "1" to "2" before the frequency is read, hence 50 in the stream and not
    // 49.
    protocol.storeFmSlot(3, {[&] { return frequency; }, [] { return QString("unused"); }},
                         [&] { frequency = "2"; });
    QCOMPARE(serial.stream(), "110 | pause 10 51 13 | 50 pause 20 13 | pause 200");
}

void TestProtocol::amSlotNameIsReadWhenItIsSent()
{
    RecordingSerialLibrary serial;
    ReceiverProtocol protocol(serial);
    QString name = "A";
    int reads = 0;
    // The name is edited while the reply to the frequency line is awaited.
    serial.onReadString = [&] {
        // The first read follows the command byte 109, the second the slot number, the third the
        // frequency line; a name fetched earlier would show as 65 instead of 90.
        if (++reads == 3)
            name = "Z";
    };
    protocol.storeAmSlot(2, {[] { return QString("7"); }, [&] { return name; }});
    QCOMPARE(serial.stream(), "109 | pause 10 50 13 | 55 pause 20 13 | 90 pause 20 13 pause 200");
}

void TestProtocol::numbersUpTo109()
{
    RecordingSerialLibrary serial;
    ReceiverProtocol protocol(serial);
    // sendNumber adds no line end, so the bytes run together: 0 and 9 give one each, the others
    // two, up to 109 as 58 57.
    for (int n : {0, 9, 10, 20, 99, 100, 109})
        protocol.sendNumber(n);
    QCOMPARE(serial.stream(), "48 57 49 48 50 48 57 57 58 48 58 57");
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "test_protocol.moc"
