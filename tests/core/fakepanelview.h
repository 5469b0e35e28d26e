#pragma once

#include "controlpanel.h"
#include "panelview.h"
#include "recordingseriallibrary.h"
#include "scripteddialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <functional>

// A window without widgets for the panel's sequencing: it keeps the texts of its boxes and
// labels and logs what it is asked to do into the recording serial library's call log, so
// that one log shows the order of serial calls and window steps.
class FakePanelView : public PanelView, public ScriptedDialogs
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
        return nextAnswer(choices);
    }
    QString chooseFolder(const QString &, const QString &) override
    {
        m_serial.mark("folder dialog");
        return nextFolder();
    }
    QString chooseSaveFile(const QString &, const QString &suggested) override
    {
        // The suggested name without the time stamp it ends in.
        m_serial.mark("file dialog " + QFileInfo(suggested).fileName().section('-', 0, 0));
        return nextSaveFile();
    }
    void runEvents() override
    {
        m_serial.mark("events");
        if (onEvents)
            onEvents();
    }
    void announce(const QString &text) override { announcements << text; }
    void memoryRunEnded(const MemoryRunReport &report) override
    {
        if (onRunEnded)
            onRunEnded(report);
    }
    QStringList availablePortNames() const override { return {"ttyUSB0"}; }
    void showPortState(PortState state, const QString &why) override
    {
        portState = state;
        whyNotOpen = why;
    }
    bool stopAsked() const override { return stopping; }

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
    // A stop signal has come.
    bool stopping = false;
    // Every message and question, whole.
    QStringList texts;
    // What a screen reader was told, in order.
    QStringList announcements;
    PortState portState = PortState::Answering;
    QString whyNotOpen;

private:
    RecordingSerialLibrary &m_serial;
};

// The panel's sequencing on the fake window and the recording serial library, keeping its
// settings files in a folder of its own.
struct PanelOnFakeView
{
    PanelOnFakeView() : view(serial), panel(serial, view, dir.path()) {}

    // Started, with the start-up's calls cleared from the log.
    void start()
    {
        panel.startUp();
        serial.calls.clear();
    }
    // A file in the settings folder.
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    RecordingSerialLibrary serial;
    FakePanelView view;
    ControlPanel panel;
};
