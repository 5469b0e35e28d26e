#pragma once

#include "panellink.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

// The panel reached over the session bus, as trelmo-ctl's bus module gives it.
class BusPanelLink : public QObject, public PanelLink
{
    Q_OBJECT

public:
    // As PanelLink::Entry.
    static PanelLink *find(const QString &service, const QString &portName, QString *why);

    QString set(int property, int16_t value) override;
    void tune(const QString &frequencyText) override;
    void program(Band band, std::function<void(int slotNumber)> slotStarting) override;
    QList<int> notWritten() const override { return m_notWritten; }
    int timedOutReplies() const override { return m_timedOut; }
    bool portLost() const override { return m_lost; }
    bool runStopped() const override { return m_stopped; }
    std::optional<Receiver::Refusal> refusal() const override { return m_refusal; }

    QString stationFile() const override;
    std::optional<QStringList> stationTexts(QString *why) override;
    bool fillSlots(const QStringList &before, const QStringList &after, QString *why) override;

private slots:
    void memoryRunProgress(const QString &band, uint slot, uint count, uint total);

private:
    BusPanelLink(const QDBusConnection &bus, const QString &service, const QString &portName);
    // Calls the method and waits for its answer, taking the panel's signals meanwhile.
    QDBusMessage call(const QString &method, const QVariantList &arguments);
    // Notes how a command ended; false when it was not carried out.
    bool noteResult(const QDBusMessage &reply);

    QDBusConnection m_bus;
    QString m_service;
    QString m_portName;
    int m_timedOut = 0;
    bool m_lost = false;
    bool m_stopped = false;
    std::optional<Receiver::Refusal> m_refusal;
    QList<int> m_notWritten;
    Band m_runBand = Band::FM;
    std::function<void(int slotNumber)> m_slotStarting;
};
