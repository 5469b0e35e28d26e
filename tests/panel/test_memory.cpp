#include "panelfixture.h"

#include <QTimer>

// The "Memory" buttons: each writes the slot boxes of its own band, and is disabled while its
// run is under way. What a run sends, and how it meets the user's requests, the panel's
// sequencing tests check.
class TestMemory : public QObject
{
    Q_OBJECT

private slots:
    void emptyBandSendsNothing_data();
    void emptyBandSendsNothing();
    void eachButtonWritesItsOwnBand_data();
    void eachButtonWritesItsOwnBand();
};

void TestMemory::emptyBandSendsNothing_data()
{
    QTest::addColumn<Band>("band");
    QTest::newRow("FM") << Band::FM;
    QTest::newRow("AM") << Band::AM;
}

void TestMemory::emptyBandSendsNothing()
{
    QFETCH(Band, band);
    PanelFixture panel;
    panel.start();
    QPushButton *memory = panel.window->memoryButton(band);
    QCOMPARE(memory->text(), "Memory");
    QStringList seen;
    QTimer::singleShot(0, [&] { seen << (memory->isEnabled() ? "enabled" : "disabled"); });
    memory->click();
    QCOMPARE(seen, QStringList{"disabled"});
    QVERIFY(panel.serial.calls.isEmpty());
    QVERIFY(memory->isEnabled());
}

void TestMemory::eachButtonWritesItsOwnBand_data()
{
    QTest::addColumn<Band>("band");
    QTest::addColumn<QString>("expected");
    QTest::newRow("FM") << Band::FM
                        << "110 | pause 10 53 13 | 57 pause 20 57 pause 20 57 pause 20 "
                           "57 pause 20 57 pause 20 13 | pause 200";
    QTest::newRow("AM") << Band::AM
                        << "109 | pause 10 53 13 | 57 pause 20 57 pause 20 57 pause 20 "
                           "13 | 65 pause 20 13 pause 200";
}

void TestMemory::eachButtonWritesItsOwnBand()
{
    QFETCH(Band, band);
    QFETCH(QString, expected);
    PanelFixture panel;
    panel.start();
    // Slot 5 of both bands qualifies; the names are taken from the boxes too.
    for (const Band each : Bands) {
        panel.frequencyBox(each, 4)->setText(each == Band::FM ? "99999" : "999");
        panel.nameBox(each, 4)->setText("A");
    }
    panel.window->memoryButton(band)->click();
    QCOMPARE(panel.serial.stream(), expected);
}

QTEST_MAIN(TestMemory)
#include "test_memory.moc"
