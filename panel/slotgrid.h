#pragma once

#include "bandlayout.h"

#include <QObject>
#include <QVector>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The twenty station slots of one band: number label, frequency box, "kHz" tune button and
// name box per row. The boxes are the only copy of the station list; every reader takes the
// text straight from them.
class SlotGrid : public QObject
{
    Q_OBJECT

public:
    SlotGrid(QWidget *frame, const BandLayout &layout);

    QLabel *numberLabel(int index) const { return m_numberLabels.at(index); }
    QLineEdit *frequencyBox(int index) const { return m_frequencyBoxes.at(index); }
    QLineEdit *nameBox(int index) const { return m_nameBoxes.at(index); }
    QPushButton *tuneButton(int index) const { return m_tuneButtons.at(index); }

signals:
    // One signal serves the whole array of tune buttons.
    void tunePressed(int index);

private:
    QVector<QLabel *> m_numberLabels;
    QVector<QLineEdit *> m_frequencyBoxes;
    QVector<QPushButton *> m_tuneButtons;
    QVector<QLineEdit *> m_nameBoxes;
};
