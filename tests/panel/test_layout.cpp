#include "bandlayout.h"
#include "sliderrows.h"
#include "windowlayout.h"

#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <vector>

// The window's layout as its tables give it, without a widget: every control lies inside its
// frame and the window, and no two controls cover each other, so that a row added to a table
// without room made for it fails here.
class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void controlsLieInsideTheirFrame_data();
    void controlsLieInsideTheirFrame();
    void controlsDoNotOverlap_data();
    void controlsDoNotOverlap();
};

namespace {

using Group = ReceiverProperty::Group;

struct Control
{
    QString name;
    Place place;
    // The slot grid's column and row; -1 for the other controls.
    int column = -1;
    int row = -1;
};

// What stands on the window itself (parent Volume) or in a band's frame.
std::vector<Control> controlsIn(Group parent)
{
    std::vector<Control> controls;
    for (const ReceiverProperty &property : ReceiverProperties::All) {
        if (property.group != parent)
            continue;
        const SliderRow &row = SliderRow::of(property.number);
        controls.push_back({row.captionName, SliderRow::captionPlace(property.number)});
        controls.push_back({row.sliderName, SliderRow::sliderPlace(property.number)});
        controls.push_back({row.valueName, SliderRow::valuePlace(property.number)});
    }
    if (parent == Group::Volume) {
        controls.push_back({WindowLayout::PortBoxName, WindowLayout::PortBox});
        controls.push_back({WindowLayout::OpenButtonName, WindowLayout::OpenButton});
        for (const Band band : Bands)
            controls.push_back({BandLayout::of(band).frameName, BandLayout::of(band).frame});
        return controls;
    }
    const BandLayout &layout = BandLayout::of(parent == Group::FM ? Band::FM : Band::AM);
    const BandLayout::Column columns[] = {layout.numberLabel, layout.frequencyBox,
                                          layout.tuneButton, layout.nameBox};
    for (int column = 0; column < 4; ++column) {
        for (int index = 0; index < SlotCount; ++index)
            controls.push_back({QStringLiteral("%1(%2)").arg(columns[column].name).arg(index),
                                BandLayout::place(columns[column], index), column, index});
    }
    controls.push_back({layout.memoryButtonName, layout.memoryButton});
    return controls;
}

Place areaOf(Group parent)
{
    if (parent == Group::Volume)
        return {0, 0, WindowLayout::ClientWidth, WindowLayout::ClientHeight};
    const Place frame = BandLayout::of(parent == Group::FM ? Band::FM : Band::AM).frame;
    return {0, 0, frame.width, frame.height};
}

// Two controls cover each other when they share more than a pixel (15 units) both across and
// down: the layout the users know lets a caption's box reach a pixel into its slider.
bool overlap(const Place &a, const Place &b)
{
    constexpr int Seam = 15;
    const int across = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    const int down = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    return across > Seam && down > Seam;
}

// A slot grid's boxes and labels stand taller than the row pitch and reach into the row
// below, as they always have in this window.
bool neighboursInAColumn(const Control &a, const Control &b)
{
    return a.column >= 0 && a.column == b.column && std::abs(a.row - b.row) == 1;
}

QString shown(const Control &control)
{
    const Place &p = control.place;
    return QStringLiteral("%1 at %2,%3 size %4x%5")
        .arg(control.name)
        .arg(p.left)
        .arg(p.top)
        .arg(p.width)
        .arg(p.height);
}

void addParents()
{
    QTest::addColumn<Group>("parent");
    QTest::newRow("the window") << Group::Volume;
    QTest::newRow("the FM frame") << Group::FM;
    QTest::newRow("the AM frame") << Group::AM;
}

} // namespace

Q_DECLARE_METATYPE(Group)

void TestLayout::controlsLieInsideTheirFrame_data()
{
    addParents();
}

void TestLayout::controlsLieInsideTheirFrame()
{
    QFETCH(Group, parent);
    const Place area = areaOf(parent);
    const std::vector<Control> controls = controlsIn(parent);
    QVERIFY(!controls.empty());
    for (const Control &control : controls) {
        const Place &p = control.place;
        QVERIFY2(p.width > 0 && p.height > 0, qPrintable(shown(control)));
        QVERIFY2(
            p.left >= 0 && p.top >= 0 && p.left + p.width <= area.width &&
                p.top + p.height <= area.height,
            qPrintable(shown(control) +
                       QStringLiteral(" reaches out of %1x%2").arg(area.width).arg(area.height)));
    }
}

void TestLayout::controlsDoNotOverlap_data()
{
    addParents();
}

void TestLayout::controlsDoNotOverlap()
{
    QFETCH(Group, parent);
    const std::vector<Control> controls = controlsIn(parent);
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Control &a = controls.at(i), &b = controls.at(j);
            if (!neighboursInAColumn(a, b))
                QVERIFY2(!overlap(a.place, b.place), qPrintable(shown(a) + " covers " + shown(b)));
        }
    }
}

QTEST_GUILESS_MAIN(TestLayout)
#include "test_layout.moc"
