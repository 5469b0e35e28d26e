#pragma once

#include "band.h"
#include "controlpanel.h"
#include "headlessview.h"
#include "receiver.h"
#include "serialportlibrary.h"

#include <QString>
#include <QStringList>

// One run of trelmo-ctl against the receiver: the port opened as the window's "Open" opens it,
// one command through the window's own sequencing, then the port closed. The settings files
// are never written here.
class ReceiverSession : public Receiver
{
    Q_OBJECT

public:
    ReceiverSession();
    ~ReceiverSession() override;

    // Opening failures are told through told() with the window's cause-and-remedy text.
    bool open(const QString &portName);
    // Why the last open failed, where the library can tell.
    std::optional<OpenFailure> lastOpenFailure() const { return m_serial.lastOpenFailure(); }
    bool isOpen() const;
    // How many reply reads so far ran into the read time-out.
    int timedOutReplies() const override;
    // Between two commands of a batch: the drain timer and the line's notifications run, as
    // the window's event loop runs them between two actions of the user.
    void betweenCommands();
    QString set(int property, int16_t value) override;
    void tune(const QString &frequencyText) override;
    void program(Band band, const QStringList &stationTexts) override;
    // Closes the port.
    void finish();
    // The port was opened and has gone away since.
    bool portLost() const override { return m_opened && !m_serial.isOpen(); }
    // The name the port was last opened under.
    QString portName() const override { return m_portName; }
    // Those whose command did not go out whole, every byte to the device.
    QList<int> slotsNotWritten(const QList<int> &toWrite) const override;

signals:
    // A message of the panel's sequencing, as the window would show it in a message box.
    void told(const QString &text);

private:
    // The slots of the memory run whose command went out whole.
    QList<int> slotsWritten() const;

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
