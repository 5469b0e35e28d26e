#pragma once

#include "band.h"
#include "controlpanel.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QHash>

class MemoryRunReport;

// The running panel on the user's session bus: one object per panel, under the bus name of
// the port it holds, with a method for each command (queued behind the user's own as clicks
// are, and answered when it is over), the station lists, a property for each slider and the
// port, and signals for what went out. Only callers of the panel's own user are let in.
class PanelBusObject : public QDBusVirtualObject
{
    Q_OBJECT

public:
    explicit PanelBusObject(ControlPanel &panel, QObject *parent = nullptr);
    ~PanelBusObject() override;

    // Registers on the session bus; false, with the reason, when there is none or it refused.
    bool registerOn(const QDBusConnection &bus, QString *error);
    // The bus name the panel holds now; empty when it holds no port.
    QString serviceName() const { return m_service; }

    // The interface's introspection data, also kept as the repository's XML file.
    static QString interfaceXml();

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    bool callerIsOwnUser(const QDBusMessage &message);
    void handleCall(const QDBusMessage &message);
    bool handleProperties(const QDBusMessage &message);
    QVariantMap propertyValues() const;
    void answerWhenDone(const QDBusMessage &message, const ControlPanel::ScriptOutcome &outcome);
    void emitSignal(const char *name, const QVariantList &arguments);
    void emitChanged(const QVariantMap &changed);
    void followPort();
    void propertySent(int property, int16_t value, const QString &caption);
    void memorySlotStarting(Band band, int slotNumber, int count, int total);
    void memoryRunOver(const MemoryRunReport &report);

    ControlPanel &m_panel;
    QDBusConnection m_bus;
    QString m_service;
    QHash<QString, bool> m_ownUserCallers;
    // What the port properties said last, to tell the bus what changed.
    QVariantMap m_portProperties;
};
