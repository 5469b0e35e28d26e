#pragma once

#include "band.h"
#include "memoryrunreport.h"
#include "portstate.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// What the panel's sequencing needs of its window: the port box, the slot boxes (read at the
// moment their text goes out), the value labels, the "Memory" buttons, messages, and letting
// pending window events run. The window implements it; tests put a fake in its place.
class PanelView
{
public:
    virtual ~PanelView() = default;

    virtual QString portBoxText() const = 0;
    virtual void setPortBoxText(const QString &text) = 0;
    virtual QString slotText(Band band, SlotColumn column, int index) const = 0;
    virtual void setSlotText(Band band, SlotColumn column, int index, const QString &text) = 0;
    // A property went out with this value: its slider stands there now, also when a script
    // sent it. Moving the slider here commits nothing.
    virtual void showPropertyValue(int /*property*/, int16_t /*value*/) {}
    // The label beside the slider of a receiver property.
    virtual void setValueCaption(int property, const QString &caption) = 0;
    virtual void setMemoryButtonEnabled(Band band, bool enabled) = 0;
    // Waits until the user has read the message.
    virtual void tellUser(const QString &text) = 0;
    // Asks with one button per answer and waits for the choice: the index of the answer. The
    // last answer is also what closing the box without choosing means.
    virtual int askUser(const QString &text, const QStringList &answers)
    {
        tellUser(text);
        return int(answers.size()) - 1;
    }
    // A folder that the user picks, starting from start; empty when the user cancels.
    virtual QString chooseFolder(const QString & /*title*/, const QString & /*start*/)
    {
        return {};
    }
    // A file to save under, suggested first; empty when the user cancels.
    virtual QString chooseSaveFile(const QString & /*title*/, const QString & /*suggested*/)
    {
        return {};
    }
    virtual void runEvents() = 0;
    // While a command waits on the line: repaint and answer the window system, and nothing
    // else. Input stays queued for runEvents() or the end of the command; only a close
    // and the key that stops a memory run act at once.
    virtual void waitPass() {}
    // After every command, while the line still counts as busy: the user's input of the
    // meantime is handled, so that what it asks for waits behind the line.
    virtual void takeWaitingInput() {}
    // The user is leaving: input that still waits is dropped unhandled.
    virtual void dropWaitingInput() {}
    // The pointer shows that a long command is under way, or goes back to normal.
    virtual void showBusy(bool /*busy*/) {}
    // A memory run has started or is over; while one is under way the user may stop it.
    virtual void memoryRunUnderWay(bool /*underWay*/) {}
    // How a long run stands ("FM memory 3 of 12"), shown where it moves no control; empty
    // when there is nothing to show.
    virtual void showProgress(const QString & /*text*/) {}
    // Said to a screen reader, not shown: how a memory run stands, at its start, every few
    // slots and at its end.
    virtual void announce(const QString & /*text*/) {}
    // A run is over; the report says which slots were not written, and why.
    virtual void memoryRunEnded(const MemoryRunReport & /*report*/) {}
    // The serial ports the system has now, by the names a user types.
    virtual QStringList availablePortNames() const = 0;
    // Whether the program has been asked to stop (a stop signal): it then ends without
    // waiting for anyone, also where a wait keeps the window's events from running.
    virtual bool stopAsked() const { return false; }
    // Shown on the port box; called when the state changes. For a port that did not open,
    // why: the cause the open's message gave, kept after the message is closed.
    virtual void showPortState(PortState state, const QString &whyNotOpen) = 0;
};
