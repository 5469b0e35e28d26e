/*
 * Puts a panel on the session bus and translates both ways. Incoming messages pass the user check,
 * then split into property reads and commands; a command is checked against the method table,
 * handed to the panel with a callback, and answered when that callback brings the outcome. In the
 * other direction the panel's signals become bus signals. The tables also produce the
 * introspection XML, so their names and types must agree with the code that builds replies and
 * signals. Nothing reaches the bus until registerOn has succeeded.
 */
#include "panelbusobject.h"

#include "busslot.h"
#include "linefile.h"
#include "memoryrunreport.h"
#include "ownuser.h"
#include "panelbus.h"
#include "propertynames.h"
#include "receiverproperties.h"
#include "stationfile.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPointer>

namespace {

constexpr char PropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char InvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";

// Upper-cases the text first, so "fm" and "FM" name the same band; empty when the text names
// neither.
std::optional<Band> bandOf(const QString &name)
{
    return bandNamed(name.toUpper().toStdString());
}

// The method table of the interface: name, what goes in and what comes back, as the
// introspection data writes them.
struct BusArgument
{
    const char *name;
    const char *type;
};

struct BusMethod
{
    const char *name;
    std::initializer_list<BusArgument> in;
    std::initializer_list<BusArgument> out;
};

// A call is checked against the "in" signature here, but the replies are built by hand and must
// follow "out". The last branch of handleCall takes whatever it has not named, which is
// SetStations, so a new row needs a branch of its own there.
const BusMethod Methods[] = {
    {"Set", {{"property", "s"}, {"value", "i"}}, {{"caption", "s"}, {"result", "s"}}},
    {"Tune", {{"frequency", "s"}}, {{"result", "s"}}},
    {"Program", {{"band", "s"}}, {{"result", "s"}, {"not_written", "au"}}},
    {"GetStations", {}, {{"slots", "a(suss)"}}},
    {"SetStations", {{"slots", "a(suss)"}}, {}},
};

// Signals share the method type: their arguments stand in the first list and the second stays
// empty.
const BusMethod Signals[] = {
    {"PropertySent", {{"property", "s"}, {"value", "i"}, {"caption", "s"}}, {}},
    {"PortStateChanged", {{"state", "s"}, {"open", "b"}, {"port", "s"}}, {}},
    {"MemoryRunProgress", {{"band", "s"}, {"slot", "u"}, {"count", "u"}, {"total", "u"}}, {}},
    {"MemoryRunEnded", {{"band", "s"}, {"not_written", "au"}}, {}},
};

// The port's properties besides the sliders'.
const BusArgument PortProperties[] = {
    {"PortName", "s"}, {"PortState", "s"}, {"PortOpen", "b"}, {"StationFile", "s"}};

// Joins the types without separators, as D-Bus writes a signature: the arguments of Set give "si",
// and an empty list gives an empty text.
QString signatureOf(std::initializer_list<BusArgument> arguments)
{
    QString signature;
    for (const BusArgument &argument : arguments)
        signature += QLatin1String(argument.type);
    return signature;
}

const BusMethod *methodNamed(const QString &name)
{
    for (const BusMethod &method : Methods) {
        if (name == QLatin1String(method.name))
            return &method;
    }
    return nullptr;
}

// A text longer than a slot box and a station file's line hold would be cut short there, or
// hold the line for as long as it takes to send.
bool fitsASlotBox(const QString &text)
{
    return text.size() <= LineFile::MaxLineBytes;
}

QString tooLong()
{
    return PanelBusObject::tr("A frequency or name text is longer than the %1 characters a slot "
                              "holds.")
        .arg(LineFile::MaxLineBytes);
}

// The interface promises "au", an array of unsigned numbers; a list of int would go out as "ai".
QList<uint> slotNumbers(const QList<int> &numbers)
{
    QList<uint> list;
    for (const int number : numbers)
        list.append(uint(number));
    return list;
}

} // namespace

// The bus member starts as a connection that is not open, and registerOn replaces it. The slot
// type is registered here, before a list of slots can be sent or read.
PanelBusObject::PanelBusObject(ControlPanel &panel, QObject *parent)
    : QDBusVirtualObject(parent), m_panel(panel), m_bus(QString())
{
    BusSlot::registerType();
}

PanelBusObject::~PanelBusObject()
{
    // Without a connection nothing was registered, so there is nothing to take back.
    if (!m_bus.isConnected())
        return;
    m_bus.unregisterObject(QLatin1String(PanelBus::ObjectPath));
    if (!m_service.isEmpty())
        m_bus.unregisterService(m_service);
}

bool PanelBusObject::registerOn(const QDBusConnection &bus, QString *error)
{
    if (!bus.isConnected()) {
        *error = bus.lastError().message();
        return false;
    }
    // Kept as a member because replies, signals and the destructor use the same connection later.
    m_bus = bus;
    // The object is registered before followPort claims the port's bus name, so whoever finds the
    // name also finds the object behind it.
    if (!m_bus.registerVirtualObject(QLatin1String(PanelBus::ObjectPath), this)) {
        *error = m_bus.lastError().message();
        return false;
    }
    connect(&m_panel, &ControlPanel::portChanged, this, &PanelBusObject::followPort);
    connect(&m_panel, &ControlPanel::propertySent, this, &PanelBusObject::propertySent);
    connect(&m_panel, &ControlPanel::memorySlotStarting, this, &PanelBusObject::memorySlotStarting);
    connect(&m_panel, &ControlPanel::memoryRunOver, this, &PanelBusObject::memoryRunOver);
    // Claims the name of a port that is already held and stores the first property values; without
    // this call both would wait for the next port change.
    followPort();
    return true;
}

QString PanelBusObject::interfaceXml()
{
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(PanelBus::Interface);
    // Shared by methods and signals. Signals pass a null direction, which leaves the attribute
    // out, since a signal's arguments only ever go outwards.
    const auto arguments = [&xml](std::initializer_list<BusArgument> list, const char *direction) {
        for (const BusArgument &argument : list) {
            xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\"")
                       .arg(argument.name, argument.type);
            if (direction)
                xml += QStringLiteral(" direction=\"%1\"").arg(direction);
            xml += QStringLiteral("/>\n");
        }
    };
    for (const BusMethod &method : Methods) {
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(method.name);
        arguments(method.in, "in");
        arguments(method.out, "out");
        xml += QStringLiteral("    </method>\n");
    }
    for (const BusMethod &signal : Signals) {
        xml += QStringLiteral("    <signal name=\"%1\">\n").arg(signal.name);
        arguments(signal.in, nullptr);
        xml += QStringLiteral("    </signal>\n");
    }
    // The names come from propertyMember, the same function that makes the keys in propertyValues,
    // so each property listed here can be read under that name.
    for (int property = 0; property < ReceiverProperties::Count; ++property)
        xml += QStringLiteral("    <property name=\"%1\" type=\"i\" access=\"read\"/>\n")
                   .arg(PanelBus::propertyMember(property));
    for (const BusArgument &property : PortProperties)
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"read\"/>\n")
                   .arg(property.name, property.type);
    xml += QStringLiteral("  </interface>\n");
    return xml;
}

QString PanelBusObject::introspect(const QString &) const
{
    return interfaceXml();
}

// The session bus is the user's own, yet another user's program (root's, say) may reach it:
// nothing of theirs drives this user's receiver.
bool PanelBusObject::callerIsOwnUser(const QDBusMessage &message)
{
    // The sender's unique bus name is the key. A bus does not hand such a name out twice, so one
    // answer holds for as long as the caller stays connected, and the bus is asked only at a
    // caller's first message.
    const auto known = m_ownUserCallers.constFind(message.service());
    if (known != m_ownUserCallers.constEnd())
        return *known;
    const QDBusReply<uint> caller = m_bus.interface()->serviceUid(message.service());
    const std::optional<uint> own = OwnUser::id();
    // A failed lookup counts as a refusal. The numbers are compared only where the system gives
    // this program one.
    const bool allowed = caller.isValid() && (!own || caller.value() == *own);
    m_ownUserCallers.insert(message.service(), allowed);
    return allowed;
}

// True means the message has been dealt with, with a reply sent or to follow; false leaves it to
// Qt's own handling.
bool PanelBusObject::handleMessage(const QDBusMessage &message, const QDBusConnection &)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const bool properties = message.interface() == QLatin1String(PropertiesInterface);
    // D-Bus lets a caller leave the interface out of a method call; such a call is taken as one
    // for the panel.
    const bool ours =
        message.interface().isEmpty() || message.interface() == QLatin1String(PanelBus::Interface);
    if (!properties && !ours)
        return false;
    // Checked before the split below, so reading a property needs the same permission as giving a
    // command.
    if (!callerIsOwnUser(message)) {
        m_bus.send(message.createErrorReply(
            QDBusError::AccessDenied,
            tr("Only programs of the user who runs the panel may drive its receiver.")));
        return true;
    }
    if (properties)
        return handleProperties(message);
    handleCall(message);
    return true;
}

void PanelBusObject::handleCall(const QDBusMessage &message)
{
    const BusMethod *method = methodNamed(message.member());
    if (!method) {
        m_bus.send(message.createErrorReply(
            QDBusError::UnknownMethod, tr("The panel has no method %1.").arg(message.member())));
        return;
    }
    // This comparison is what allows the fixed indexes further down: once it passes, Set has
    // exactly a string and an int, so at(0) and at(1) exist and have the expected types.
    if (message.signature() != signatureOf(method->in)) {
        m_bus.send(message.createErrorReply(
            QLatin1String(InvalidArgs),
            tr("%1 takes (%2), not (%3).")
                .arg(message.member(), signatureOf(method->in), message.signature())));
        return;
    }
    const QVariantList arguments = message.arguments();
    const auto refuse = [&](const QString &why) {
        m_bus.send(message.createErrorReply(QLatin1String(InvalidArgs), why));
    };
    const QString member = message.member();
    // Answered at once, without the queue, because it only reads the texts; it therefore also
    // works while the panel is closing. The list holds 40 slots, FM 1 to 20 and then AM 1 to 20,
    // with the index 0 sent as slot 1.
    if (member == QLatin1String("GetStations")) {
        const QStringList texts = m_panel.stationTexts();
        QList<BusSlot> stationSlots;
        for (const Band band : Bands) {
            for (int index = 0; index < SlotCount; ++index)
                stationSlots.append(
                    {QString::fromLatin1(bandName(band)), uint(index + 1),
                     texts.at(StationFile::lineOf(band, SlotColumn::Frequency, index)),
                     texts.at(StationFile::lineOf(band, SlotColumn::Name, index))});
        }
        m_bus.send(message.createReply(QVariant::fromValue(stationSlots)));
        return;
    }
    if (m_panel.isClosing()) {
        m_bus.send(
            message.createErrorReply(QLatin1String(PanelBus::ClosingError),
                                     tr("The panel is closing; the command was not carried out.")));
        return;
    }
    // The command may end long after this function returns, so no automatic reply may go out. From
    // here on each path must reply itself, either through refuse or through the callback.
    message.setDelayedReply(true);
    // The panel keeps the callback and may call it when this object is already gone; the guarded
    // pointer then turns it into a call that does nothing.
    QPointer<PanelBusObject> self(this);
    const auto answer = [self, message](const ControlPanel::ScriptOutcome &outcome) {
        if (self)
            self->answerWhenDone(message, outcome);
    };
    if (member == QLatin1String("Set")) {
        const std::optional<int> property = PropertyNames::numberOf(arguments.at(0).toString());
        if (!property)
            return refuse(tr("There is no property \"%1\"; the properties are %2.")
                              .arg(arguments.at(0).toString(),
                                   PropertyNames::all().join(QStringLiteral(", "))));
        // The range is checked on the full int, before the value is narrowed to 16 bits: 65537
        // would otherwise arrive as 1. The message orders the two limits itself, because a row's
        // min may be the larger number.
        const ReceiverProperty &row = ReceiverProperties::at(*property);
        const int value = arguments.at(1).toInt();
        if (!row.inRange(value))
            return refuse(tr("%1 takes a whole number from %2 to %3, not %4.")
                              .arg(PropertyNames::nameOf(*property))
                              .arg(std::min(row.min, row.max))
                              .arg(std::max(row.min, row.max))
                              .arg(value));
        m_panel.scriptSet(*property, int16_t(value), answer);
    } else if (member == QLatin1String("Tune")) {
        if (!fitsASlotBox(arguments.at(0).toString()))
            return refuse(tooLong());
        m_panel.scriptTune(arguments.at(0).toString(), answer);
    } else if (member == QLatin1String("Program")) {
        const std::optional<Band> band = bandOf(arguments.at(0).toString());
        if (!band)
            return refuse(
                tr("The band \"%1\" is neither FM nor AM.").arg(arguments.at(0).toString()));
        m_panel.scriptProgram(*band, answer);
    } else {
        QList<BusSlot> given;
        // Qt hands over an array of structures still packed, as a QDBusArgument, so it is unpacked
        // here with the operator for BusSlot.
        arguments.at(0).value<QDBusArgument>() >> given;
        // Slots are collected first and handed over together after the loop, so one bad entry
        // refuses the whole list and none of it is filled in.
        QList<ControlPanel::SlotTexts> stationSlots;
        for (const BusSlot &slot : given) {
            const std::optional<Band> band = bandOf(slot.band);
            if (!band || slot.slot < 1 || slot.slot > uint(SlotCount))
                return refuse(
                    tr("There is no slot %1 %2: the bands are FM and AM, the slots 1 "
                       "to %3.")
                        .arg(slot.band, QString::number(slot.slot), QString::number(SlotCount)));
            if (!fitsASlotBox(slot.frequency) || !fitsASlotBox(slot.name))
                return refuse(tooLong());
            // The bus counts slots from 1 and the panel from 0: slot 20 becomes index 19. The
            // check above has already ruled out 0 and numbers too large for an int.
            stationSlots.append({*band, int(slot.slot) - 1, slot.frequency, slot.name});
        }
        m_panel.scriptFillSlots(stationSlots, answer);
    }
}

// A command that went out gets a normal reply with a result word, even when the receiver stayed
// silent. One that never had its turn on an open port gets an error instead, and returns before
// the reply is built.
void PanelBusObject::answerWhenDone(const QDBusMessage &message,
                                    const ControlPanel::ScriptOutcome &outcome)
{
    using Result = ControlPanel::ScriptOutcome::Result;
    QString result;
    switch (outcome.result) {
    case Result::Answered:
        result = QLatin1String(PanelBus::Answered);
        break;
    case Result::NoReply:
        result = QLatin1String(PanelBus::NoReply);
        break;
    case Result::PortLost:
        result = QLatin1String(PanelBus::PortLost);
        break;
    case Result::Stopped:
        result = QLatin1String(PanelBus::Stopped);
        break;
    case Result::PortNotOpen:
        m_bus.send(message.createErrorReply(
            QLatin1String(PanelBus::PortNotOpenError),
            tr("The serial port %1 is not open in the panel. %2")
                .arg(m_panel.portName(), portProblem(m_panel.portState()))));
        return;
    case Result::Dropped:
        m_bus.send(message.createErrorReply(
            QLatin1String(PanelBus::ClosingError),
            tr("The panel closed before the command's turn; nothing was sent.")));
        return;
    }
    // The values must stand in the order of the method table, for instance caption before result
    // for Set. SetStations matches no branch and gets an empty reply, which tells the caller that
    // it is done.
    const QString member = message.member();
    QVariantList values;
    if (member == QLatin1String("Set"))
        values << outcome.caption << result;
    else if (member == QLatin1String("Tune"))
        values << result;
    else if (member == QLatin1String("Program"))
        values << result << QVariant::fromValue(slotNumbers(outcome.notWritten));
    m_bus.send(message.createReply(values));
}

bool PanelBusObject::handleProperties(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // Get, Set and GetAll all carry the interface name as first argument; a request for another
    // interface is left to Qt.
    if (arguments.isEmpty() || arguments.at(0).toString() != QLatin1String(PanelBus::Interface))
        return false;
    const QVariantMap values = propertyValues();
    if (message.member() == QLatin1String("GetAll")) {
        m_bus.send(message.createReply(QVariant::fromValue(values)));
    } else if (message.member() == QLatin1String("Get") && arguments.size() == 2) {
        // The standard Get returns a variant, so the value is wrapped once more; sent bare, it
        // would have the wrong signature.
        const auto found = values.constFind(arguments.at(1).toString());
        if (found == values.constEnd())
            m_bus.send(message.createErrorReply(
                QDBusError::UnknownProperty,
                tr("The panel has no property %1.").arg(arguments.at(1).toString())));
        else
            m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(*found))));
    } else {
        m_bus.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
            tr("The panel's properties are read only: Set sends a receiver property.")));
    }
    return true;
}

QVariantMap PanelBusObject::propertyValues() const
{
    QVariantMap values;
    // The cast to int keeps the type at "i", as the introspection data declares it.
    for (int property = 0; property < ReceiverProperties::Count; ++property)
        values.insert(PanelBus::propertyMember(property), int(m_panel.propertyValue(property)));
    const PortState state = m_panel.portState();
    values.insert(QStringLiteral("PortName"), m_panel.portName());
    values.insert(QStringLiteral("PortState"), PanelBus::portStateName(state));
    // A panel can still hold a port whose device has gone; that counts as not open.
    values.insert(QStringLiteral("PortOpen"), m_panel.holdsPort() && state != PortState::Gone);
    values.insert(QStringLiteral("StationFile"), m_panel.stationFilePath());
    return values;
}

// Nothing checks the arguments against the signal table, so callers must pass them in its order
// and with its types, uint for "u" and int for "i".
void PanelBusObject::emitSignal(const char *name, const QVariantList &arguments)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(QLatin1String(PanelBus::ObjectPath),
                                   QLatin1String(PanelBus::Interface), QLatin1String(name));
    signal.setArguments(arguments);
    m_bus.send(signal);
}

void PanelBusObject::emitChanged(const QVariantMap &changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(PanelBus::ObjectPath),
                                                     QLatin1String(PropertiesInterface),
                                                     QStringLiteral("PropertiesChanged"));
    // The empty list at the end would name properties that changed without their values; here the
    // values always travel along.
    signal << QLatin1String(PanelBus::Interface) << changed << QStringList();
    m_bus.send(signal);
}

// The bus name follows the port: a panel is found by the port it holds, and only while it
// holds one.
void PanelBusObject::followPort()
{
    const QString wanted =
        m_panel.holdsPort() ? PanelBus::serviceOf(m_panel.portName()) : QString();
    // The old name is given up before the new one is claimed, so moving from one port to another
    // never leaves the panel under both. When the bus refuses the new name, the stored name stays
    // empty and the next port change tries again.
    if (wanted != m_service) {
        if (!m_service.isEmpty())
            m_bus.unregisterService(m_service);
        m_service.clear();
        if (!wanted.isEmpty() && m_bus.registerService(wanted))
            m_service = wanted;
    }
    const QVariantMap values = propertyValues();
    QVariantMap changed;
    // Only the port's own properties are compared; slider values are announced by propertySent. At
    // the first call nothing is stored yet, so the starting state is announced as a change.
    for (const BusArgument &property : PortProperties) {
        const QString name = QLatin1String(property.name);
        if (m_portProperties.value(name) != values.value(name))
            changed.insert(name, values.value(name));
    }
    // A port change that alters none of these values sends no signal.
    if (changed.isEmpty())
        return;
    m_portProperties = values;
    emitChanged(changed);
    emitSignal("PortStateChanged",
               {values.value(QStringLiteral("PortState")), values.value(QStringLiteral("PortOpen")),
                values.value(QStringLiteral("PortName"))});
}

void PanelBusObject::propertySent(int property, int16_t value, const QString &caption)
{
    // Sent for each command that went out, even when the value is the one sent before. The change
    // notice uses the bus property's name, while PropertySent gives the receiver property's name.
    emitChanged({{PanelBus::propertyMember(property), int(value)}});
    emitSignal("PropertySent", {PropertyNames::nameOf(property), int(value), caption});
}

void PanelBusObject::memorySlotStarting(Band band, int slotNumber, int count, int total)
{
    // The casts to uint matter: plain ints would go out as "i" where the signal table says "u".
    emitSignal("MemoryRunProgress",
               {QString::fromLatin1(bandName(band)), uint(slotNumber), uint(count), uint(total)});
}

void PanelBusObject::memoryRunOver(const MemoryRunReport &report)
{
    // Lists the slots that were not sent, as unsigned numbers.
    emitSignal("MemoryRunEnded", {QString::fromLatin1(bandName(report.band())),
                                  QVariant::fromValue(slotNumbers(report.slotsNotSent()))});
}
