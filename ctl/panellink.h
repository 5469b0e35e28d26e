#pragma once

#include "band.h"
#include "receiver.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// The running panel as trelmo-ctl's bus module reaches it over the session bus: what a
// PanelReceiver carries out there. No QObject of the program's crosses into the module: it
// holds a copy of the program's code, not the program's own.
class PanelLink
{
public:
    virtual ~PanelLink() = default;

    virtual QString set(int property, int16_t value) = 0;
    virtual void tune(const QString &frequencyText) = 0;
    // The panel's memory run over the slots its window holds; slotStarting, when given, hears
    // of each slot the run is about to write.
    virtual void program(Band band, std::function<void(int slotNumber)> slotStarting) = 0;
    // The slots of the last run whose command did not go out whole.
    virtual QList<int> notWritten() const = 0;
    virtual int timedOutReplies() const = 0;
    virtual bool portLost() const = 0;
    virtual bool runStopped() const = 0;
    virtual std::optional<Receiver::Refusal> refusal() const = 0;

    virtual QString stationFile() const = 0;
    virtual std::optional<QStringList> stationTexts(QString *why) = 0;
    virtual bool fillSlots(const QStringList &before, const QStringList &after, QString *why) = 0;

    // What the bus module gives: the panel that owns the bus name service and holds the port
    // named portName; nothing, with the reason in *why, when there is none of this user.
    using Entry = PanelLink *(*)(const QString &service, const QString &portName, QString *why);
    static constexpr char EntryPoint[] = "trelmo_ctl_find_panel";
};
