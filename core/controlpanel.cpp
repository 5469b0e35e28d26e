#include "controlpanel.h"

#include "codepage.h"
#include "leadingnumber.h"
#include "openfailuretext.h"
#include "panelview.h"
#include "portfile.h"
#include "receiverproperties.h"
#include "stationfile.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <optional>

ControlPanel::ControlPanel(SerialLibrary &serial, PanelView &view, const QString &settingsFolder,
                           QObject *parent)
    : QObject(parent), m_serial(serial), m_view(view), m_protocol(serial),
      m_drainTimer(new QTimer(this)), m_settingsFolder(settingsFolder),
      m_stationFile(StationFile::FileName, tr("station lists"),
                    StoredFile::OnFailure::OfferAnotherFolder, view),
      m_portFile(PortFile::FileName, tr("port name"), StoredFile::OnFailure::Tell, view),
      m_stationTextsRead(StationFile::LineCount)
{
    for (const ReceiverProperty &property : ReceiverProperties::All)
        m_values.append(property.start);
    connect(m_drainTimer, &QTimer::timeout, this, &ControlPanel::drainTick);
    m_drainTimer->start(DrainIntervalMs);
    m_queue.setStartHandler([this] { m_serial.windowServed(); });
    m_queue.setIdleHandler([this] { commandsOver(); });
    m_queue.setAfterEachHandler([this] { m_view.takeWaitingInput(); });
    m_queue.setEventRun([this] { m_view.runEvents(); });
    m_serial.setWaitPass([this] { waitPass(); }, WaitPassIntervalMs);
    m_serial.setLostHandler([this] {
        if (m_portOpened && !m_serial.isOpen())
            setPortState(PortState::Gone);
    });
}

ControlPanel::~ControlPanel()
{
    m_serial.setWaitPass({}, 0);
    m_serial.setLostHandler({});
}

// Inside a wait of a command: the window repaints and answers the window system, nothing of
// the user's runs, nothing touches the line.
void ControlPanel::waitPass()
{
    if (!m_showingBusy && m_queue.commandElapsedMs() >= BusyPointerAfterMs) {
        m_showingBusy = true;
        m_view.showBusy(true);
    }
    if (!m_progressShown && m_queue.commandElapsedMs() >= ProgressAfterMs &&
        (m_run || m_runWaiting[0] || m_runWaiting[1])) {
        m_progressShown = true;
        updateProgress();
    }
    m_view.waitPass();
}

void ControlPanel::commandsOver()
{
    if (m_progressShown) {
        m_progressShown = false;
        m_view.showProgress({});
    }
    if (!m_showingBusy)
        return;
    m_showingBusy = false;
    m_view.showBusy(false);
}

void ControlPanel::startUp(const std::optional<QString> &portName)
{
    // Through the queue, so that a close asked for while a message box is up waits until
    // the station lists are loaded and then saves them.
    m_queue.request([this, portName] { runStartUp(portName); });
}

void ControlPanel::runStartUp(const std::optional<QString> &portName)
{
    m_portName = DefaultPortName;
    // A port file that is missing or cannot be read leaves the name as it is.
    readPortFile();
    // Kept at exit as a name opened with "Open" would be.
    if (portName)
        m_portName = *portName;
    m_view.setPortBoxText(m_portName);
    openPort(m_portName);
    readStationFile();
    m_stationFile.tellLeftOverCopies();
    m_portFile.tellLeftOverCopies();
}

void ControlPanel::pressOpen()
{
    if (m_closing)
        return;
    const QString name = m_view.portBoxText();
    m_queue.request([this, name] { openPort(name); });
}

void ControlPanel::openPort(const QString &name)
{
    if (name != m_portName)
        m_protocol.forgetCutCommand();
    m_portName = name;
    const QString connectString = SerialLibrary::connectString(m_portName);
    const bool opened = m_serial.OPENCOM(CodePage::fromUnicode(connectString)) != 0;
    const std::optional<OpenFailure> failure = opened ? std::nullopt : openFailure();
    m_whyNotOpen =
        failure ? OpenFailureText::details(*failure).section(QLatin1Char('\n'), 0, 0) : QString();
    // A second failure of another cause shows its own.
    if (!opened && m_portState == PortState::NotOpen)
        m_view.showPortState(PortState::NotOpen, m_whyNotOpen);
    notePortOpened(opened);
    emit portChanged();
    // Closing, the user has left: an open given up for it is no failure to tell.
    if (!opened && !m_closing)
        reportOpenFailure(failure);
    m_serial.TIMEINIT();
    m_serial.TIMEOUTS(SerialLibrary::ReadTimeoutMs);
}

// "COM Interface Error", and below it the cause and the remedy where the library knows them.
void ControlPanel::reportOpenFailure(const std::optional<OpenFailure> &failure)
{
    m_view.tellUser(failure ? OpenFailureText::text(*failure)
                            : QString::fromLatin1(OpenFailureText::FirstLine));
}

// What the library knows of why the last open failed, with what the user typed.
std::optional<OpenFailure> ControlPanel::openFailure() const
{
    std::optional<OpenFailure> failure = m_serial.lastOpenFailure();
    if (failure) {
        failure->portName = m_portName;
        failure->availablePorts = m_view.availablePortNames();
    }
    return failure;
}

template <typename Exchange> void ControlPanel::exchange(Exchange &&run)
{
    if (m_replyLeftOnLine)
        drain();
    const SerialLibrary::ReplyCounts before = m_serial.replyCounts();
    run();
    notePortAfter(before);
}

void ControlPanel::notePortOpened(bool opened)
{
    m_portOpened = opened;
    setPortState(opened ? PortState::Answering : PortState::NotOpen);
}

// One reply is enough: the replies' contents are never looked at. A command that read no
// reply at all (a memory run with nothing to write) leaves the state as it was.
void ControlPanel::notePortAfter(const SerialLibrary::ReplyCounts &before)
{
    if (!m_serial.isOpen()) {
        setPortState(m_portOpened ? PortState::Gone : PortState::NotOpen);
        return;
    }
    const SerialLibrary::ReplyCounts after = m_serial.replyCounts();
    if (after.answered > before.answered)
        setPortState(PortState::Answering);
    else if (after.timedOut > before.timedOut)
        setPortState(PortState::NoReply);
}

void ControlPanel::setPortState(PortState state)
{
    if (state == m_portState)
        return;
    m_portState = state;
    m_view.showPortState(state, state == PortState::NotOpen ? m_whyNotOpen : QString());
    emit portChanged();
}

void ControlPanel::drainTick()
{
    // An adapter pulled out between commands shows within a tick.
    if (m_portOpened && !m_serial.isOpen())
        setPortState(PortState::Gone);
    if (m_closing)
        return;
    // A tick that falls inside a command would take bytes that a reply read of the command
    // waits for; it drains once the command is over instead.
    if (m_queue.busy()) {
        if (!m_drainWaiting) {
            m_drainWaiting = true;
            m_queue.request([this] {
                m_drainWaiting = false;
                drain();
            });
        }
        return;
    }
    // As a command: input that comes while the look waits (a host that does not answer)
    // is held, and given back once the look is over.
    if (m_portState == PortState::Gone)
        m_queue.request([this] { lookForGonePort(); });
    drain();
}

// Between commands, once a tick: a port that has gone is opened again as soon as it is back.
// A command asked for meanwhile is not kept for then; it goes to the closed port as ever.
void ControlPanel::lookForGonePort()
{
    const SerialLibrary::Reopening found = m_serial.reopenIfBack();
    if (found.takenOver) {
        // Given up to the other client: "Open" takes it back when the user wants it.
        m_whyNotOpen = tr("Taken by another client: the server gave this port to another "
                          "program or panel. Press \"Open\" to take it back.");
        notePortOpened(false);
        emit portChanged();
        return;
    }
    if (!found.reopened)
        return;
    if (!found.movedTo.isEmpty()) {
        m_portName = found.movedTo;
        m_view.setPortBoxText(m_portName);
        emit portChanged();
    }
    m_serial.TIMEINIT();
    m_serial.TIMEOUTS(SerialLibrary::ReadTimeoutMs);
    setPortState(PortState::Answering);
}

void ControlPanel::drain()
{
    m_replyLeftOnLine = false;
    if (m_serial.INBUFFER() <= 0)
        return;
    QElapsedTimer spent;
    spent.start();
    do {
        m_serial.READBYTE();
    } while (m_serial.INBUFFER() != 0 && spent.elapsed() < DrainTimeShareMs);
}

void ControlPanel::commitSlider(int property, int16_t value)
{
    if (m_closing)
        return;
    // Steps of one slider that pile up behind a slow command go out as one, the newest.
    m_queue.request([this, property, value] { sendProperty(property, value); }, property);
}

void ControlPanel::sendProperty(int property, int16_t value)
{
    exchange([&] { m_protocol.sendProperty(int16_t(property), value); });
    m_values[property] = value;
    const QString caption = ReceiverProperties::at(property).valueCaption(value);
    m_view.showPropertyValue(property, value);
    m_view.setValueCaption(property, caption);
    emit propertySent(property, value, caption);
}

void ControlPanel::pressTune(Band band, int index)
{
    if (m_closing)
        return;
    const QString frequency = m_view.slotText(band, SlotColumn::Frequency, index);
    m_queue.request([this, frequency] { exchange([&] { m_protocol.sendTune(frequency); }); });
}

void ControlPanel::pressMemory(Band band)
{
    if (m_closing)
        return;
    requestMemoryRun(band, {});
}

// done is empty for the user's own run, whose report the window tells.
void ControlPanel::requestMemoryRun(Band band, ScriptDone done)
{
    // Disabled at the press, so that a run that has to wait cannot be asked for twice.
    m_view.setMemoryButtonEnabled(band, false);
    if (m_queue.busy()) {
        m_runWaiting[int(band)] = true;
        if (m_progressShown)
            updateProgress();
    }
    if (!done) {
        m_queue.request([this, band] { exchange([&] { runMemoryProgramming(band, false); }); });
        return;
    }
    fromScript(
        [this, band](ScriptOutcome &outcome) {
            const MemoryRunReport report = runMemoryProgramming(band, true);
            outcome.notWritten = report.slotsNotSent();
            if (!report.slotNumbers(MemoryRunReport::Reason::Stopped).isEmpty())
                outcome.result = ScriptOutcome::Result::Stopped;
        },
        std::move(done));
}

// Ends the run under way after its slot, and the runs that wait behind it.
void ControlPanel::stopMemoryRun()
{
    if (!m_run || m_run->stopping)
        return;
    m_run->stopping = true;
    for (const Band band : Bands) {
        if (!m_runWaiting[int(band)])
            continue;
        m_runWaiting[int(band)] = false;
        m_runDropped[int(band)] = true;
    }
    if (m_progressShown)
        updateProgress();
}

MemoryRunReport ControlPanel::runMemoryProgramming(Band band, bool fromScript)
{
    m_runWaiting[int(band)] = false;
    const QString name = QString::fromLatin1(bandName(band));
    MemoryRunReport report(band);
    report.setPortName(m_portName);
    if (m_runDropped[int(band)]) {
        m_runDropped[int(band)] = false;
        m_view.setMemoryButtonEnabled(band, true);
        if (m_progressShown)
            updateProgress();
        if (!m_closing)
            m_view.announce(tr("%1 memories not written: stopped before the run began.").arg(name));
        for (int index = 0; index < SlotCount; ++index) {
            if (aboveThreshold(m_view.slotText(band, SlotColumn::Frequency, index),
                               memoryThreshold(band)))
                report.notWritten(index + 1, MemoryRunReport::Reason::Stopped);
        }
        emit memoryRunOver(report);
        return report;
    }
    m_run = RunUnderWay{band, 0, qualifyingSlotsFrom(band, 0), false};
    m_view.memoryRunUnderWay(true);
    m_view.setMemoryButtonEnabled(band, false);
    m_view.announce(tr("Writing %1 memories, %2 to write.").arg(name).arg(m_run->total));
    m_view.runEvents();
    int written = 0;
    for (int index = 0; index < SlotCount; ++index) {
        const QString frequency = m_view.slotText(band, SlotColumn::Frequency, index);
        if (!aboveThreshold(frequency, memoryThreshold(band))) {
            // A text typed in MHz, or with a comma, would otherwise be left without a word.
            if (!frequency.trimmed().isEmpty())
                report.passedOver(index + 1, frequency);
            continue;
        }
        MemoryRunReport::Reason reason{};
        if (writeMemorySlot(band, index, &reason))
            ++written;
        else
            report.notWritten(index + 1, reason);
    }
    m_run.reset();
    m_view.memoryRunUnderWay(false);
    m_view.setMemoryButtonEnabled(band, true);
    if (m_progressShown)
        updateProgress();
    emit memoryRunOver(report);
    // Closing, the user knows the run did not finish; the window is about to go.
    if (m_closing)
        return report;
    m_view.announce(runEndText(report, written));
    // A script's run is told to the script: a message box would take the user's focus.
    if (!fromScript)
        m_view.memoryRunEnded(report);
    return report;
}

// "FM memories: 3 written. The FM memories 4 to 12 were not written. ..." in one line.
QString ControlPanel::runEndText(const MemoryRunReport &report, int written)
{
    const QString name = QString::fromLatin1(bandName(report.band()));
    const QString done = tr("%1 memories: %2 written.").arg(name).arg(written);
    const QString told = report.text();
    if (told.isEmpty())
        return done;
    return done + ' ' + told.simplified();
}

// The run goes on through a silent receiver (each slot costs its time-outs, and Escape ends
// it), but a port that is not there cannot take a slot: the rest is left, and said so.
bool ControlPanel::writeMemorySlot(Band band, int index, MemoryRunReport::Reason *why)
{
    using Reason = MemoryRunReport::Reason;
    const auto notWritten = [why](Reason reason) {
        *why = reason;
        return false;
    };
    if (m_run->stopping || m_closing)
        return notWritten(Reason::Stopped);
    if (!m_serial.isOpen())
        return notWritten(m_portOpened ? Reason::PortGone : Reason::PortNotOpen);
    // Edits made at an event run may have changed which of the later slots qualify.
    m_run->total = m_run->count + qualifyingSlotsFrom(band, index);
    ++m_run->count;
    if (m_progressShown)
        updateProgress();
    const StationSlot slot{
        [this, band, index] { return m_view.slotText(band, SlotColumn::Frequency, index); },
        [this, band, index] { return m_view.slotText(band, SlotColumn::Name, index); }};
    if (m_run->count % AnnounceEverySlots == 0 && m_run->count < m_run->total)
        m_view.announce(tr("%1 memory %2 of %3.")
                            .arg(QString::fromLatin1(bandName(band)))
                            .arg(m_run->count)
                            .arg(m_run->total));
    // What waits on the line is no reply to this slot's letter: the late reply to the name
    // of the AM slot before, or what the receiver said on its own.
    drain();
    emit memorySlotStarting(band, index + 1, m_run->count, m_run->total);
    const SerialLibrary::ReplyCounts before = m_serial.replyCounts();
    const quint64 notSentBefore = m_serial.bytesNotSent();
    if (band == Band::FM) {
        m_protocol.storeFmSlot(index + 1, slot, [this] { m_view.runEvents(); });
    } else {
        m_protocol.storeAmSlot(index + 1, slot);
        m_replyLeftOnLine = true;
    }
    // A slot whose every byte reached the device was sent, even if the port went away before
    // the receiver's answer; one that lost a byte was not.
    if (m_serial.bytesNotSent() != notSentBefore)
        return notWritten(m_portOpened ? Reason::PortGone : Reason::PortNotOpen);
    if (m_serial.replyCounts().timedOut > before.timedOut)
        return notWritten(Reason::NoReply);
    return true;
}

int ControlPanel::qualifyingSlotsFrom(Band band, int index) const
{
    int count = 0;
    for (; index < SlotCount; ++index)
        count += aboveThreshold(m_view.slotText(band, SlotColumn::Frequency, index),
                                memoryThreshold(band));
    return count;
}

void ControlPanel::updateProgress()
{
    m_view.showProgress(progressText());
}

// "FM memory 3 of 12, stopping; AM memories waiting"
QString ControlPanel::progressText() const
{
    QStringList parts;
    if (m_run && m_run->count > 0) {
        QString part = tr("%1 memory %2 of %3")
                           .arg(QString::fromLatin1(bandName(m_run->band)))
                           .arg(m_run->count)
                           .arg(m_run->total);
        if (m_run->stopping)
            part = tr("%1, stopping").arg(part);
        parts << part;
    }
    for (const Band band : Bands) {
        if (m_runWaiting[int(band)])
            parts << tr("%1 memories waiting").arg(QString::fromLatin1(bandName(band)));
        if (m_runDropped[int(band)])
            parts << tr("%1 memories dropped").arg(QString::fromLatin1(bandName(band)));
    }
    return parts.join(QStringLiteral("; "));
}

bool ControlPanel::requestClose()
{
    if (m_shutDown)
        return true;
    if (!m_queue.busy()) {
        shutDown();
        return true;
    }
    // The user is leaving: the command under way ends as it must (a memory run after the
    // slot under way), the clicks that wait behind it or in the window system are dropped,
    // and then the lists are saved.
    m_closing = true;
    stopMemoryRun();
    m_serial.abandonOpening();
    m_queue.discardWaiting();
    m_view.dropWaitingInput();
    m_queue.request([this] {
        shutDown();
        emit closeDue();
    });
    return false;
}

void ControlPanel::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_closing = true;
    m_drainTimer->stop();
    m_queue.discardWaiting();
    m_serial.CLOSECOM();
    writeStationFile();
    writePortFile();
}

void ControlPanel::readPortFile()
{
    FileSnapshot snapshot;
    const std::optional<QString> name =
        PortFile::read(m_portFile.pathIn(m_settingsFolder), &snapshot);
    m_portFile.noteRead(snapshot);
    if (name)
        m_portName = *name;
    m_portNameRead = m_portName;
}

void ControlPanel::readStationFile()
{
    FileSnapshot snapshot;
    const QStringList texts =
        StationFile::read(m_stationFile.pathIn(m_settingsFolder), &snapshot, &m_stationEncoding);
    m_stationFile.noteRead(snapshot);
    for (const Band band : Bands) {
        for (int index = 0; index < SlotCount; ++index) {
            for (const SlotColumn column : SlotColumns)
                m_view.setSlotText(band, column, index,
                                   texts.value(StationFile::lineOf(band, column, index)));
        }
    }
    // As the boxes hold them: a box may not keep every character of a text.
    m_stationTextsRead = stationTexts();
}

QStringList ControlPanel::stationTexts() const
{
    QStringList texts(StationFile::LineCount);
    for (const Band band : Bands) {
        for (int index = 0; index < SlotCount; ++index) {
            for (const SlotColumn column : SlotColumns)
                texts[StationFile::lineOf(band, column, index)] =
                    m_view.slotText(band, column, index);
        }
    }
    return texts;
}

void ControlPanel::writeStationFile()
{
    const QStringList texts = stationTexts();
    const LineFile::Encoding encoding = m_stationEncoding;
    m_stationFile.saveAtExit(
        m_settingsFolder, {[&texts, encoding](const QString &path, QString *error) {
                               return StationFile::write(path, texts, encoding, error);
                           },
                           StationFile::snapshotOf(texts, encoding), texts != m_stationTextsRead});
}

void ControlPanel::writePortFile()
{
    const QString name = m_portName;
    m_portFile.saveAtExit(m_settingsFolder, {[&name](const QString &path, QString *error) {
                                                 return PortFile::write(path, name, error);
                                             },
                                             PortFile::snapshotOf(name), name != m_portNameRead});
}
