#pragma once

#include "panelview.h"
#include "recordingseriallibrary.h"

#include <QFileInfo>
#include <QMap>
#include <functional>

// A window without widgets for the panel's sequencing: it keeps the texts of its boxes and
// labels and logs what it is asked to do into the recording serial library's call log, so
// that one log shows the order of serial calls and window steps.
class FakePanelView : public PanelView
{
public:
    explicit FakePanelView(RecordingSerialLibrary &serial) : m_serial(serial) {}

    QString portBoxText() const override { return portBox; }
    void setPortBoxText(const QString &text) override
    {
        m_serial.mark("port box " + text);
        portBox = text;
    }
    QString slotText(Band band, SlotColumn column, int index) const override
    {
        return boxes.value({band, column, index});
    }
    void setSlotText(Band band, SlotColumn column, int index, const QString &text) override
    {
        if (!loggedStationLoad)
            m_serial.mark("station boxes filled");
        loggedStationLoad = true;
        boxes[{band, column, index}] = text;
    }
    void setValueCaption(int property, const QString &caption) override
    {
        captions[property] = caption;
    }
    void setMemoryButtonEnabled(Band band, bool enabled) override { memoryEnabled[band] = enabled; }
    void tellUser(const QString &text) override
    {
        m_serial.mark("message " + text.section('\n', 0, 0));
        texts << text;
        if (onMessage)
            onMessage();
    }
    int askUser(const QString &text, const QStringList &choices) override
    {
        m_serial.mark("question " + text.section('\n', 0, 0));
        texts << text;
        return answers.isEmpty() ? int(choices.size()) - 1 : answers.takeFirst();
    }
    QString chooseFolder(const QString &, const QString &) override
    {
        m_serial.mark("folder dialog");
        return folders.isEmpty() ? QString() : folders.takeFirst();
    }
    QString chooseSaveFile(const QString &, const QString &suggested) override
    {
        // The suggested name without the time stamp it ends in.
        m_serial.mark("file dialog " + QFileInfo(suggested).fileName().section('-', 0, 0));
        return saveFiles.isEmpty() ? QString() : saveFiles.takeFirst();
    }
    void letEventsRun() override
    {
        m_serial.mark("events");
        if (onEvents)
            onEvents();
    }
    void memoryRunEnded(const MemoryRunReport &report) override
    {
        if (onRunEnded)
            onRunEnded(report);
    }
    QStringList availablePortNames() const override { return {"ttyUSB0"}; }
    void showPortState(PortState state) override { portState = state; }

    void fill(Band band, const QStringList &frequencies, const QString &names = {})
    {
        for (int k = 0; k < SlotCount; ++k) {
            boxes[{band, SlotColumn::Frequency, k}] = frequencies.value(k);
            boxes[{band, SlotColumn::Name, k}] =
                names.isEmpty() ? QString() : names + QString::number(k);
        }
    }

    QString portBox = "COM1";
    QMap<std::tuple<Band, SlotColumn, int>, QString> boxes;
    QMap<int, QString> captions;
    QMap<Band, bool> memoryEnabled;
    std::function<void()> onEvents;
    std::function<void()> onMessage;
    std::function<void(const MemoryRunReport &)> onRunEnded;
    bool loggedStationLoad = false;
    // Every message and question, whole.
    QStringList texts;
    // What the user answers to the questions to come, in turn; once they are used up, the
    // last answer of each question (the one that changes nothing).
    QList<int> answers;
    // What the folder dialogs and the dialogs for a file to save under give, in turn; once
    // they are used up, the user cancels.
    QStringList folders;
    QStringList saveFiles;
    PortState portState = PortState::Answering;

private:
    RecordingSerialLibrary &m_serial;
};
