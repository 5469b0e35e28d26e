/*
 * Turns each command of a Receiver into a call on a PanelLink, whose code comes from a module
 * loaded at run time. find is the way to an instance: it needs a bus address, then a service that
 * holds the port, then the module's entry point, then a link, and stops at the first that is
 * lacking. An instance therefore has a link from the start, and the methods use m_link without a
 * check.
 */
#include "panelreceiver.h"

#include "panelbus.h"
#include "panellink.h"
#include "privatemodule.h"

#include <QMetaMethod>

std::unique_ptr<PanelReceiver> PanelReceiver::find(const QString &portName, QString *why)
{
    // Without an address the bus library would try to start a bus of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        *why = QStringLiteral("there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set)");
        return nullptr;
    }
    const QString service = PanelBus::serviceOf(portName);
    if (service.isEmpty()) {
        *why = QStringLiteral("no panel on the session bus holds %1").arg(portName);
        return nullptr;
    }
    QString error;
    // The module yields a bare address, so the cast holds only while the function named by
    // EntryPoint has exactly the signature of PanelLink::Entry.
    const auto entry = reinterpret_cast<PanelLink::Entry>(PrivateModule::entryPoint(
        QStringLiteral(TRELMO_CTL_BUS_MODULE), PanelLink::EntryPoint, &error));
    if (!entry) {
        *why = QStringLiteral("trelmo-ctl's session bus support of this installation is missing "
                              "or damaged; reinstall the trelmo-radio package (%1)")
                   .arg(error);
        return nullptr;
    }
    // The link is owned from here on and deleted through PanelLink's virtual destructor. When it
    // is null, the entry function has been given why to fill.
    std::unique_ptr<PanelLink> link(entry(service, portName, why));
    if (!link)
        return nullptr;
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<PanelReceiver>(new PanelReceiver(std::move(link), portName));
}

PanelReceiver::PanelReceiver(std::unique_ptr<PanelLink> link, const QString &portName)
    : m_link(std::move(link)), m_portName(portName)
{
}

PanelReceiver::~PanelReceiver() = default;

QString PanelReceiver::set(int property, int16_t value)
{
    return m_link->set(property, value);
}

void PanelReceiver::tune(const QString &frequencyText)
{
    m_link->tune(frequencyText);
}

void PanelReceiver::program(Band band, const QStringList &)
{
    // The panel's progress is taken from the bus only for a run whose progress is shown.
    std::function<void(int)> slotStarting;
    // Looked at once, before the run: a slot connected to the signal later hears nothing of this
    // run.
    if (isSignalConnected(QMetaMethod::fromSignal(&Receiver::memorySlotStarting)))
        slotStarting = [this, band](int slot) { emit memorySlotStarting(band, slot); };
    m_link->program(band, slotStarting);
}

std::optional<QStringList> PanelReceiver::ownStationTexts()
{
    QString why;
    // The interface has no place for a reason, so why is dropped here; stationTexts passes it on.
    return m_link->stationTexts(&why);
}

QList<int> PanelReceiver::slotsNotWritten(const QList<int> &) const
{
    // The link answers for its last run by itself, so the caller's list is not used to narrow the
    // result.
    return m_link->notWritten();
}

int PanelReceiver::timedOutReplies() const
{
    return m_link->timedOutReplies();
}

bool PanelReceiver::portLost() const
{
    return m_link->portLost();
}

bool PanelReceiver::runStopped() const
{
    return m_link->runStopped();
}

std::optional<Receiver::Refusal> PanelReceiver::refusal() const
{
    return m_link->refusal();
}

QString PanelReceiver::stationFile() const
{
    return m_link->stationFile();
}

std::optional<QStringList> PanelReceiver::stationTexts(QString *why)
{
    return m_link->stationTexts(why);
}

bool PanelReceiver::fillSlots(const QStringList &before, const QStringList &after, QString *why)
{
    return m_link->fillSlots(before, after, why);
}
