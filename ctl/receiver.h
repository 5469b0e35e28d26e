#pragma once

#include "band.h"
#include "exitstatus.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What a command of trelmo-ctl drives: the port itself (ReceiverSession), or the running
// panel that holds it (PanelReceiver). Both end a command alike, so that a script reads the
// same captions, statuses and messages either way.
class Receiver : public QObject
{
    Q_OBJECT

public:
    // Returns the caption the slider's label shows after the change.
    virtual QString set(int property, int16_t value) = 0;
    // As if the text stood in a frequency box and its "kHz" button were pressed.
    virtual void tune(const QString &frequencyText) = 0;
    // The band's memory run over the eighty texts of a station file; a panel writes the
    // slots its window holds, as its "Memory" button does.
    virtual void program(Band band, const QStringList &stationTexts) = 0;
    // The eighty texts a memory run writes, when they are not the station file's.
    virtual std::optional<QStringList> ownStationTexts() { return std::nullopt; }
    // Of the slots the run was to write, those whose command did not go out whole.
    virtual QList<int> slotsNotWritten(const QList<int> &toWrite) const = 0;

    // How many reply reads so far ran into the read time-out.
    virtual int timedOutReplies() const = 0;
    // The port went away before the command was over.
    virtual bool portLost() const = 0;
    // A memory run was ended in the panel's window before it was over.
    virtual bool runStopped() const { return false; }
    // The name of the port the commands go to.
    virtual QString portName() const = 0;
    // The command was not carried out: why, and the status that says so.
    struct Refusal
    {
        ExitStatus status;
        QString text;
    };
    virtual std::optional<Refusal> refusal() const { return std::nullopt; }

signals:
    // A memory run is about to write the slot with this number.
    void memorySlotStarting(Band band, int slotNumber);
};
