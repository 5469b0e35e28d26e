/*
 * Creates the number label, frequency box, tune button and name box of each slot as children of
 * the band's frame, which therefore owns them, and turns a click on a tune button into tunePressed
 * with the slot's index.
 */
#include "slotgrid.h"

#include "slotbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Controls of one array share a name and tell apart by their index, as the layout has it.
template <typename Widget> Widget *placed(Widget *widget, const char *name, int index, Place place)
{
    widget->setObjectName(name);
    widget->setProperty("index", index);
    widget->setGeometry(place.pixels());
    return widget;
}

} // namespace

SlotGrid::SlotGrid(QWidget *frame, const BandLayout &layout) : QObject(frame)
{
    for (int index = 0; index < BandLayout::SlotCount; ++index) {
        // The label counts from 1 while the index property counts from 0: slot 0 reads "1".
        auto *number =
            placed(new QLabel(QString::number(index + 1), frame), layout.numberLabel.name, index,
                   BandLayout::place(layout.numberLabel, index));
        number->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_numberLabels.append(number);

        m_frequencyBoxes.append(placed(new SlotBox(frame), layout.frequencyBox.name, index,
                                       BandLayout::place(layout.frequencyBox, index)));

        auto *tune = placed(new QPushButton("kHz", frame), layout.tuneButton.name, index,
                            BandLayout::place(layout.tuneButton, index));
        // The index is captured by value because the loop variable is gone by the time of a click.
        connect(tune, &QPushButton::clicked, this, [this, index] { emit tunePressed(index); });
        // Each list grows by one per pass, so a control's position in its list is its slot index.
        m_tuneButtons.append(tune);

        m_nameBoxes.append(placed(new SlotBox(frame), layout.nameBox.name, index,
                                  BandLayout::place(layout.nameBox, index)));
    }
}
