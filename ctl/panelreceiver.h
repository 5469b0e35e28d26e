#pragma once

#include "receiver.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class PanelLink;

// The running panel that holds the port, reached over the user's session bus: each command
// waits in the panel's queue behind the user's own and shows in its window, and ends here as
// it would on the port itself. The bus is trelmo-ctl's module trelmo-ctl-bus, loaded only by
// a run that looks for a panel.
class PanelReceiver : public Receiver
{
    Q_OBJECT

public:
    // The panel of this user that holds the port named portName; nothing, with the reason in
    // *why, when there is no session bus, no panel on it holds the port, another user's
    // program does, or this installation lacks trelmo-ctl's bus module.
    static std::unique_ptr<PanelReceiver> find(const QString &portName, QString *why);
    ~PanelReceiver() override;

    QString set(int property, int16_t value) override;
    void tune(const QString &frequencyText) override;
    void program(Band band, const QStringList &stationTexts) override;
    std::optional<QStringList> ownStationTexts() override;
    QList<int> slotsNotWritten(const QList<int> &toWrite) const override;
    int timedOutReplies() const override;
    bool portLost() const override;
    bool runStopped() const override;
    QString portName() const override { return m_portName; }
    std::optional<Refusal> refusal() const override;

    // The station file the panel saves its slots to at exit.
    QString stationFile() const;
    // The eighty slot texts the panel's boxes hold now, in the station file's order; nothing,
    // with the reason in *why, when the panel cannot be asked.
    std::optional<QStringList> stationTexts(QString *why);
    // Puts the texts of the slots whose line differs from before into the panel's boxes.
    bool fillSlots(const QStringList &before, const QStringList &after, QString *why);

private:
    PanelReceiver(std::unique_ptr<PanelLink> link, const QString &portName);

    std::unique_ptr<PanelLink> m_link;
    QString m_portName;
};
