/*
 * Carries commands to a running panel over the session bus and turns its answers into the state
 * that a PanelLink reports. A link comes from find(), which checks the bus and the owner of the
 * service name first. Commands go through call(), which waits in an event loop so that progress
 * signals arrive meanwhile; noteResult() then sorts out error replies before a result word is
 * read. The outcomes stay in members to be asked for afterwards, while the station list methods
 * report errors through *why instead.
 */
#include "buspanellink.h"

#include "busslot.h"
#include "ownuser.h"
#include "panelbus.h"
#include "propertynames.h"
#include "stationfile.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>

#include <limits>

namespace {

// A memory run through a slow receiver takes as long as it takes; the bus answers at once
// when the panel ends meanwhile.
constexpr int NoTimeout = std::numeric_limits<int>::max();

} // namespace

PanelLink *BusPanelLink::find(const QString &service, const QString &portName, QString *why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // This test comes first because interface() gives a usable object only on a connected bus.
    if (!bus.isConnected()) {
        *why =
            QStringLiteral("the session bus cannot be reached (%1)").arg(bus.lastError().message());
        return nullptr;
    }
    if (!bus.interface()->isServiceRegistered(service)) {
        *why = QStringLiteral("no panel on the session bus holds %1").arg(portName);
        return nullptr;
    }
    const QDBusReply<uint> owner = bus.interface()->serviceUid(service);
    const std::optional<unsigned> own = OwnUser::id();
    // An invalid reply is refused like a foreign user id: the owner may have left the bus since
    // the test above.
    if (!owner.isValid() || (own && owner.value() != *own)) {
        *why = QStringLiteral("the panel that holds %1 runs as another user").arg(portName);
        return nullptr;
    }
    return new BusPanelLink(bus, service, portName);
}

BusPanelLink::BusPanelLink(const QDBusConnection &bus, const QString &service,
                           const QString &portName)
    : m_bus(bus), m_service(service), m_portName(portName)
{
    // QtDBus can only marshal a type it knows, so this must precede the slot lists of
    // stationTexts() and fillSlots().
    BusSlot::registerType();
}

QDBusMessage BusPanelLink::call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        m_service, QLatin1String(PanelBus::ObjectPath), QLatin1String(PanelBus::Interface), method);
    message.setArguments(arguments);
    QDBusPendingCallWatcher watcher(m_bus.asyncCall(message, NoTimeout));
    // The nested loop lets memoryRunProgress() run before this method returns. A call that is
    // already finished needs no loop.
    if (!watcher.isFinished()) {
        QEventLoop loop;
        connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return watcher.reply();
}

// Both named errors become PortNotOpened, the first in the panel's own words, the second with the
// port's name in front. Any other error becomes PortLost, since the command may already have been
// under way.
bool BusPanelLink::noteResult(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString name = reply.errorName();
        if (name == QLatin1String(PanelBus::PortNotOpenError))
            m_refusal = Receiver::Refusal{ExitStatus::PortNotOpened, reply.errorMessage()};
        else if (name == QLatin1String(PanelBus::ClosingError))
            m_refusal =
                Receiver::Refusal{ExitStatus::PortNotOpened,
                                  QStringLiteral("The panel that holds the serial port %1: %2")
                                      .arg(m_portName, reply.errorMessage())};
        else
            // The panel ended, or hung up, while the command waited or ran.
            m_refusal =
                Receiver::Refusal{ExitStatus::PortLost,
                                  QStringLiteral("The panel that holds the serial port %1 did not "
                                                 "carry the command to its end: %2")
                                      .arg(m_portName, reply.errorMessage())};
        return false;
    }
    return true;
}

namespace {

// The result word among a method's answers: last for Set, first for the others.
QString resultOf(const QDBusMessage &reply, int place)
{
    return reply.arguments().value(place).toString();
}

} // namespace

QString BusPanelLink::set(int property, int16_t value)
{
    const QDBusMessage reply =
        call(QStringLiteral("Set"), {PropertyNames::nameOf(property), int(value)});
    if (!noteResult(reply))
        return {};
    const QString result = resultOf(reply, 1);
    // The comparison adds 0 or 1, so m_timedOut counts over the whole life of the link and a
    // caller compares it before and after a command; m_lost tells of the latest answer alone.
    m_timedOut += result == QLatin1String(PanelBus::NoReply);
    m_lost = result == QLatin1String(PanelBus::PortLost);
    return reply.arguments().value(0).toString();
}

void BusPanelLink::tune(const QString &frequencyText)
{
    const QDBusMessage reply = call(QStringLiteral("Tune"), {frequencyText});
    if (!noteResult(reply))
        return;
    const QString result = resultOf(reply, 0);
    m_timedOut += result == QLatin1String(PanelBus::NoReply);
    m_lost = result == QLatin1String(PanelBus::PortLost);
}

void BusPanelLink::program(Band band, std::function<void(int slotNumber)> slotStarting)
{
    // The progress slot runs inside call() and reads the band and the callback, so both are set,
    // and the signal connected, before the call goes out. Clearing the list here leaves it empty
    // when the run is refused.
    m_runBand = band;
    m_notWritten.clear();
    m_slotStarting = std::move(slotStarting);
    if (m_slotStarting)
        m_bus.connect(m_service, QLatin1String(PanelBus::ObjectPath),
                      QLatin1String(PanelBus::Interface), QStringLiteral("MemoryRunProgress"), this,
                      SLOT(memoryRunProgress(QString, uint, uint, uint)));
    const QDBusMessage reply =
        call(QStringLiteral("Program"), {QString::fromLatin1(bandName(band))});
    if (!noteResult(reply))
        return;
    const QString result = resultOf(reply, 0);
    m_timedOut += result == QLatin1String(PanelBus::NoReply);
    m_lost = result == QLatin1String(PanelBus::PortLost);
    m_stopped = result == QLatin1String(PanelBus::Stopped);
    // The second answer is an array that arrives still marshalled, hence qdbus_cast; toString() or
    // a plain conversion would not unpack it.
    const QList<uint> notWritten = qdbus_cast<QList<uint>>(reply.arguments().value(1));
    for (const uint slot : notWritten)
        m_notWritten.append(int(slot));
}

void BusPanelLink::memoryRunProgress(const QString &band, uint slot, uint, uint)
{
    // Progress of a run in the other band is dropped, so an FM run does not count AM slots.
    if (m_slotStarting && band == QLatin1String(bandName(m_runBand)))
        m_slotStarting(int(slot));
}

// Reads a property through the standard Properties interface, which call() does not address. The
// value comes wrapped in a QDBusVariant and is unwrapped before it becomes text.
QString BusPanelLink::stationFile() const
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        m_service, QLatin1String(PanelBus::ObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << QLatin1String(PanelBus::Interface) << QStringLiteral("StationFile");
    const QDBusMessage reply = m_bus.call(message);
    return qdbus_cast<QDBusVariant>(reply.arguments().value(0)).variant().toString();
}

std::optional<QStringList> BusPanelLink::stationTexts(QString *why)
{
    const QDBusMessage reply = call(QStringLiteral("GetStations"), {});
    if (reply.type() == QDBusMessage::ErrorMessage) {
        *why = reply.errorMessage();
        return std::nullopt;
    }
    // Starts with an empty text for each line, so a slot the panel leaves out reads as empty.
    QStringList texts(StationFile::LineCount);
    for (const BusSlot &slot : qdbus_cast<QList<BusSlot>>(reply.arguments().value(0))) {
        const std::optional<Band> band = bandNamed(slot.band.toStdString());
        // The range is tested while the number is still unsigned: 0 would give index -1, and
        // 4294967295 would turn negative as an int.
        if (!band || slot.slot < 1 || slot.slot > uint(SlotCount))
            continue;
        const int index = int(slot.slot) - 1;
        texts[StationFile::lineOf(*band, SlotColumn::Frequency, index)] = slot.frequency;
        texts[StationFile::lineOf(*band, SlotColumn::Name, index)] = slot.name;
    }
    return texts;
}

// Sends just the slots whose frequency or name differs between the lists, so the others keep what
// the panel holds by now. Without a difference the call still goes out, with an empty list.
bool BusPanelLink::fillSlots(const QStringList &before, const QStringList &after, QString *why)
{
    QList<BusSlot> stationSlots;
    for (const Band band : Bands) {
        for (int index = 0; index < SlotCount; ++index) {
            const int frequency = StationFile::lineOf(band, SlotColumn::Frequency, index);
            const int name = StationFile::lineOf(band, SlotColumn::Name, index);
            if (before.value(frequency) == after.value(frequency) &&
                before.value(name) == after.value(name))
                continue;
            // Slots count from 1 on the bus and from 0 here: index 4 goes out as slot 5, which
            // stationTexts() reverses. Both texts go along even when one changed.
            stationSlots.append({QString::fromLatin1(bandName(band)), uint(index + 1),
                                 after.value(frequency), after.value(name)});
        }
    }
    const QDBusMessage reply =
        call(QStringLiteral("SetStations"), {QVariant::fromValue(stationSlots)});
    if (reply.type() == QDBusMessage::ErrorMessage) {
        *why = reply.errorMessage();
        return false;
    }
    return true;
}
