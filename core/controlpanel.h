#pragma once

#include "band.h"
#include "commandqueue.h"
#include "linefile.h"
#include "memoryrunreport.h"
#include "portstate.h"
#include "receiverprotocol.h"
#include "seriallibrary.h"
#include "storedfile.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class PanelView;
class QTimer;

// The panel's sequencing, without widgets: start-up step by step, "Open", the drain
// of what the receiver sends on its own, slider changes, tuning, memory runs, closing while a
// command is under way, and shutdown with the settings files. Every command goes through one
// queue, so the bytes of two commands never mix on the line.
class ControlPanel : public QObject
{
    Q_OBJECT

public:
    // The settings files live in settingsFolder.
    ControlPanel(SerialLibrary &serial, PanelView &view, const QString &settingsFolder,
                 QObject *parent = nullptr);
    ~ControlPanel() override;

    // Runs once, before the window is first shown: reads the port file, opens the port,
    // loads the station lists. Nothing is sent to the receiver. A port name given here (the
    // command line's) is opened instead of the port file's, as if typed and opened.
    void startUp(const std::optional<QString> &portName = std::nullopt);
    // "Open": reopens the port under the name in the port box, as it reads now.
    void pressOpen();
    void commitSlider(int property, int16_t value);
    // The frequency text is taken at the press.
    void pressTune(Band band, int index);
    void pressMemory(Band band);
    // Escape during a memory run: the run ends once the slot command under way is over.
    void stopMemoryRun();
    void drainTick();

    // The window asks to close. True when it may close now (everything is saved); otherwise
    // closeDue() tells when, once the command under way is over. Requests that still wait
    // behind it are dropped.
    bool requestClose();
    bool isShutDown() const { return m_shutDown; }
    // The program ends now, whatever is under way (the window system has gone): closes the
    // port and saves the settings files.
    void shutDownAtOnce() { shutDown(); }
    // Drains what the receiver sends on its own; the window gives it its name.
    QTimer *drainTimer() const { return m_drainTimer; }

    // How a command from a script ended, for its answer.
    struct ScriptOutcome
    {
        enum class Result {
            // Every byte went out and the receiver answered each line.
            Answered,
            // Every byte went out; a reply did not come within the read time-out.
            NoReply,
            // The system took the port away before the command was over.
            PortLost,
            // The port was not open when the command's turn came: nothing was sent.
            PortNotOpen,
            // A memory run ended early in the window (Escape, or the window closing).
            Stopped,
            // The window closed before the command's turn: nothing was sent.
            Dropped,
        };
        Result result = Result::Answered;
        // After a property: what its label shows now.
        QString caption;
        // After a memory run: the slots whose command did not go out whole.
        QList<int> notWritten;
    };
    using ScriptDone = std::function<void(const ScriptOutcome &)>;
    // One slot's texts as a script gives them.
    struct SlotTexts
    {
        Band band = Band::FM;
        int index = 0;
        QString frequency;
        QString name;
    };

    // Commands from a script: each waits behind the user's own as a click does and shows in
    // the window as the user's would; done runs once when it is over, or with Dropped when
    // the window closes first. Refused (done at once with Dropped) while the window closes.
    void scriptSet(int property, int16_t value, ScriptDone done);
    void scriptTune(const QString &frequency, ScriptDone done);
    void scriptProgram(Band band, ScriptDone done);
    // Fills the slot boxes, as if typed; saved at exit with the user's edits.
    void scriptFillSlots(const QList<SlotTexts> &stationSlots, ScriptDone done);

    // The eighty slot texts in the station file's order, as the boxes hold them now.
    QStringList stationTexts() const;
    // The value the property's slider stands at: its start value until one was sent.
    int16_t propertyValue(int property) const { return m_values.at(property); }
    PortState portState() const { return m_portState; }
    QString portName() const { return m_portName; }
    // The port was opened and is open still, or has gone and is looked for.
    bool holdsPort() const { return m_portOpened; }
    bool isClosing() const { return m_closing; }
    QString stationFilePath() const { return m_stationFile.pathIn(m_settingsFolder); }

    static constexpr const char *DefaultPortName = "COM1:";
    static constexpr int DrainIntervalMs = 1000;
    // A receiver that never stops talking would keep one tick going for ever and freeze the
    // window; after this share a tick leaves the rest to the next one.
    static constexpr int DrainTimeShareMs = 200;
    // While a command waits on the line the window answers at least this often.
    static constexpr int WaitPassIntervalMs = 15;
    // A command that has run this long shows the busy pointer until the line is free.
    static constexpr int BusyPointerAfterMs = 200;
    // A memory run that has lasted this long shows which slot it is writing.
    static constexpr int ProgressAfterMs = 1000;
    // A screen reader hears a run's progress every so many slots.
    static constexpr int AnnounceEverySlots = 5;

signals:
    // A deferred close is due: the window closes now.
    void closeDue();
    // A property went out to the receiver; its label shows caption.
    void propertySent(int property, int16_t value, const QString &caption);
    // The port's name, whether it is held, or its state changed.
    void portChanged();
    // A memory run is about to write the slot with this number, the count-th of total.
    void memorySlotStarting(Band band, int slotNumber, int count, int total);
    // A memory run is over; the report names the slots not written.
    void memoryRunOver(const MemoryRunReport &report);

private:
    void runStartUp(const std::optional<QString> &portName);
    void drain();
    void lookForGonePort();
    void waitPass();
    void commandsOver();
    void openPort(const QString &name);
    void reportOpenFailure(const std::optional<OpenFailure> &failure);
    // Runs one command's exchange and shows on the port box whether it got a reply.
    template <typename Exchange> void exchange(Exchange &&run);
    void notePortOpened(bool opened);
    void notePortAfter(const SerialLibrary::ReplyCounts &before);
    void setPortState(PortState state);
    std::optional<OpenFailure> openFailure() const;
    void sendProperty(int property, int16_t value);
    void requestMemoryRun(Band band, ScriptDone done);
    MemoryRunReport runMemoryProgramming(Band band, bool fromScript);
    // Queues a script's command; command runs on an open port and fills in the outcome.
    void fromScript(std::function<void(ScriptOutcome &)> command, ScriptDone done);
    // Writes one qualifying slot: true when written; otherwise *why says why not.
    bool writeMemorySlot(Band band, int index, MemoryRunReport::Reason *why);
    int qualifyingSlotsFrom(Band band, int index) const;
    static QString runEndText(const MemoryRunReport &report, int written);
    void updateProgress();
    QString progressText() const;
    void shutDown();

    void readPortFile();
    void readStationFile();
    void writeStationFile();
    void writePortFile();
    SerialLibrary &m_serial;
    PanelView &m_view;
    ReceiverProtocol m_protocol;
    CommandQueue m_queue;
    QTimer *m_drainTimer;
    QString m_settingsFolder;
    bool m_shutDown = false;
    bool m_drainWaiting = false;
    // An AM slot's command does not await the reply to its name: the next command drops what
    // waits on the line before its letter, so as not to take that reply for its own.
    bool m_replyLeftOnLine = false;
    bool m_showingBusy = false;
    // The last open succeeded: a port closed since then was taken away by the system.
    bool m_portOpened = false;
    PortState m_portState = PortState::Answering;
    // The cause the last failed open's message gave; empty once a port is open.
    QString m_whyNotOpen;
    bool m_closing = false;

    // The memory run under way: its band, and the slot it writes as the count-th of total.
    struct RunUnderWay
    {
        Band band = Band::FM;
        int count = 0;
        int total = 0;
        bool stopping = false;
    };
    std::optional<RunUnderWay> m_run;
    // A band's run asked for while the line was busy, not yet started.
    bool m_runWaiting[2] = {false, false};
    // A waiting run that the user stopped before it began: it writes nothing when its turn comes.
    bool m_runDropped[2] = {false, false};
    bool m_progressShown = false;

    QString m_portName;
    QList<int16_t> m_values;

    StoredFile m_stationFile;
    StoredFile m_portFile;
    // What the boxes and the port name were once start-up had read the files, to tell at
    // exit whether the user has changed anything.
    QStringList m_stationTextsRead;
    // How the station file was written when start-up read it, and is written again.
    LineFile::Encoding m_stationEncoding = LineFile::Encoding::CodePage;
    QString m_portNameRead;
};
