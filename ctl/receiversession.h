#pragma once

#include "band.h"
#include "controlpanel.h"
#include "headlessview.h"
#include "serialportlibrary.h"

#include <QString>
#include <QStringList>

#include <functional>

// One run of trelmo-ctl against the receiver: the port opened as the window's "Open" opens it,
// one command through the window's own sequencing, then the port closed. The settings files
// are never written here.
class ReceiverSession
{
public:
    ReceiverSession();
    ~ReceiverSession();

    // Opening failures are told through onMessage with the window's cause-and-remedy text.
    bool open(const QString &portName);
    bool isOpen() const;
    // How many reply reads so far ran into the read time-out.
    int timedOutReplies() const;
    // Between two commands of a batch: the drain timer and the line's notifications run, as
    // the window's event loop runs them between two actions of the user.
    void betweenCommands();
    // Returns the caption the slider's label shows after the change.
    QString set(int property, int16_t value);
    // As if the text stood in a frequency box and its "kHz" button were pressed.
    void tune(const QString &frequencyText);
    // The band's memory run over the eighty texts of a station file.
    void program(Band band, const QStringList &stationTexts);
    // Closes the port.
    void finish();
    // The port was opened and has gone away since.
    bool portLost() const { return m_opened && !m_serial.isOpen(); }
    // The name the port was last opened under.
    QString portName() const { return m_portName; }
    // The slots of the memory run whose command went out whole, every byte to the device.
    QList<int> slotsWritten() const;

    std::function<void(const QString &)> onMessage;
    // A memory run is about to write the slot with this number.
    std::function<void(Band band, int slotNumber)> onSlotStarting;

private:
    SerialPortLibrary m_serial;
    HeadlessView m_view;
    ControlPanel m_panel;
    bool m_opened = false;
    QString m_portName;
    // The slots of the last memory run that went out whole.
    QList<int> m_slotsWritten;
    // The slot whose command is under way, 0 for none.
    int m_slotUnderWay = 0;
    // Bytes not sent before that command began.
    quint64 m_notSentBefore = 0;
};
