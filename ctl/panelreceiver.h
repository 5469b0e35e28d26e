#pragma once

#include "receiver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <memory>

// The running panel that holds the port, reached over the user's session bus: each command
// waits in the panel's queue behind the user's own and shows in its window, and ends here as
// it would on the port itself.
class PanelReceiver : public Receiver
{
    Q_OBJECT

public:
    // The panel of this user that holds the port named portName; nothing, with the reason in
    // *why, when there is no session bus, no panel on it holds the port, or another user's
    // program does.
    static std::unique_ptr<PanelReceiver> find(const QString &portName, QString *why);

    QString set(int property, int16_t value) override;
    void tune(const QString &frequencyText) override;
    void program(Band band, const QStringList &stationTexts) override;
    std::optional<QStringList> ownStationTexts() override;
    QList<int> slotsNotWritten(const QList<int> &toWrite) const override;
    int timedOutReplies() const override { return m_timedOut; }
    bool portLost() const override { return m_lost; }
    bool runStopped() const override { return m_stopped; }
    QString portName() const override { return m_portName; }
    std::optional<Refusal> refusal() const override { return m_refusal; }

    // The station file the panel saves its slots to at exit.
    QString stationFile() const;
    // The eighty slot texts the panel's boxes hold now, in the station file's order; nothing,
    // with the reason in *why, when the panel cannot be asked.
    std::optional<QStringList> stationTexts(QString *why);
    // Puts the texts of the slots whose line differs from before into the panel's boxes.
    bool fillSlots(const QStringList &before, const QStringList &after, QString *why);

private slots:
    void memoryRunProgress(const QString &band, uint slot, uint count, uint total);

private:
    PanelReceiver(const QDBusConnection &bus, const QString &service, const QString &portName);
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
    std::optional<Refusal> m_refusal;
    QList<int> m_notWritten;
    Band m_runBand = Band::FM;
};
