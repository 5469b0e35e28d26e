#pragma once

#include "panelview.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The panel's sequencing without a window: the port box holds the port trelmo-ctl was told to
// use, the slot boxes hold the station file's texts, the value caption is kept for the command
// to print and the messages are emitted as told().
class HeadlessView : public QObject, public PanelView
{
    Q_OBJECT

public:
    HeadlessView();

    // The eighty texts in the station file's order.
    void setStationTexts(const QStringList &texts);

    QString portBoxText() const override { return m_portBox; }
    void setPortBoxText(const QString &text) override { m_portBox = text; }
    QString slotText(Band band, SlotColumn column, int index) const override;
    void setSlotText(Band band, SlotColumn column, int index, const QString &text) override;
    void setValueCaption(int property, const QString &caption) override;
    void setMemoryButtonEnabled(Band, bool) override {}
    void tellUser(const QString &text) override;
    // Timers (the drain) and the serial line's notifications run here, as in the window.
    void runEvents() override;
    // The command tells the slots not written itself; the texts passed over are told here.
    void memoryRunEnded(const MemoryRunReport &report) override;
    QStringList availablePortNames() const override;
    // The exit status and the messages tell a script how the port stands.
    void showPortState(PortState, const QString &) override {}

    QString valueCaption() const { return m_valueCaption; }

signals:
    // A message for the user, as the window would show it in a message box.
    void told(const QString &text);

private:
    QString m_portBox;
    QStringList m_texts;
    QString m_valueCaption;
};
