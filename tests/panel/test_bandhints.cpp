/*
 * Builds a panel for each row of a table, gathers one band's controls of one kind and searches
 * every hint for phrases it must hold and words it must not. A row names the band, the kind, the
 * required phrases and the forbidden ones; controlsOf() turns the first two into widgets. The same
 * hint is then compared with what the accessibility interface gives as the description.
 */
#include "panelfixture.h"

#include <QAccessible>

// The hints of each band's own controls name that band, its threshold and what its memories
// take, never the other band's; a screen reader reads the same as the description.
class TestBandHints : public QObject
{
    Q_OBJECT

private slots:
    void hintsNameTheirBand_data();
    void hintsNameTheirBand();
};

namespace {

enum class Control { Memory, Frequency, Tune, Name };

// The band's controls of that kind: "Memory" alone, or the twenty of a slot column.
QList<QWidget *> controlsOf(const PanelFixture &panel, Band band, Control control)
{
    if (control == Control::Memory)
        return {panel.window->memoryButton(band)};
    QList<QWidget *> widgets;
    const SlotGrid &grid = panel.window->slotGrid(band);
    for (int index = 0; index < SlotCount; ++index) {
        if (control == Control::Frequency)
            widgets << grid.frequencyBox(index);
        else if (control == Control::Tune)
            widgets << grid.tuneButton(index);
        else
            widgets << grid.nameBox(index);
    }
    return widgets;
}

} // namespace

// addColumn() and QFETCH need Control as a metatype. The macro has to stand at global scope, after
// the enum and before the first use.
Q_DECLARE_METATYPE(Control)

void TestBandHints::hintsNameTheirBand_data()
{
    QTest::addColumn<Band>("band");
    QTest::addColumn<Control>("control");
    QTest::addColumn<QStringList>("mentions");
    QTest::addColumn<QStringList>("never");
    // The search respects case, so "AM" is not found in the word "name". The numbers are the other
    // band's threshold: an FM hint may say 64000 but not 149.
    const QStringList notAm{"AM", "149"};
    const QStringList notFm{"FM", "64000"};
    QTest::newRow("FM Memory") << Band::FM << Control::Memory
                               << QStringList{"every FM slot", "above 64000 kHz", "memory 20"}
                               << notAm;
    QTest::newRow("AM Memory") << Band::AM << Control::Memory
                               << QStringList{"every AM slot", "above 149 kHz", "memory 20"}
                               << notFm;
    QTest::newRow("FM frequency") << Band::FM << Control::Frequency
                                  << QStringList{"FM frequency in kHz", "for example 98500",
                                                 "above 64000"}
                                  << notAm;
    QTest::newRow("AM frequency") << Band::AM << Control::Frequency
                                  << QStringList{"AM frequency in kHz", "for example 1008",
                                                 "above 149"}
                                  << notFm;
    QTest::newRow("FM kHz") << Band::FM << Control::Tune << QStringList{"slot's FM frequency"}
                            << notAm;
    QTest::newRow("AM kHz") << Band::AM << Control::Tune << QStringList{"slot's AM frequency"}
                            << notFm;
    // The two name hints differ in substance: the AM phrase speaks of writing into the memory, the
    // FM phrase of storing the frequency only.
    QTest::newRow("FM name") << Band::FM << Control::Name
                             << QStringList{"FM memories store only the frequency"} << notAm;
    QTest::newRow("AM name") << Band::AM << Control::Name
                             << QStringList{"written into the AM memory"} << notFm;
}

void TestBandHints::hintsNameTheirBand()
{
    QFETCH(Band, band);
    QFETCH(Control, control);
    QFETCH(QStringList, mentions);
    QFETCH(QStringList, never);
    PanelFixture panel;
    panel.start();
    const QList<QWidget *> widgets = controlsOf(panel, band, control);
    // An empty list would skip the loop and pass, so the count comes first: 1 for "Memory",
    // SlotCount for a column.
    QCOMPARE(widgets.size(), control == Control::Memory ? 1 : SlotCount);
    for (QWidget *widget : widgets) {
        const QString hint = widget->toolTip();
        for (const QString &mention : mentions)
            QVERIFY2(hint.contains(mention), qPrintable(hint + " lacks " + mention));
        for (const QString &other : never)
            QVERIFY2(!hint.contains(other), qPrintable(hint + " names " + other));
        // Compared with the raw tooltip, with no conversion from rich text, so these hints have to
        // be plain text to pass.
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description),
                 hint);
    }
}

QTEST_MAIN(TestBandHints)
#include "test_bandhints.moc"
