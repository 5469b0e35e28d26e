// The commands a script sends through the running panel: queued behind the user's own, as
// clicks are, and answered once they are over.

#include "controlpanel.h"
#include "panelview.h"
#include "receiverproperties.h"

#include <memory>

namespace {

// The answer to one script's command: given once, when the command is over, or with Dropped
// when the queue lets go of the command without running it (the window closing).
class ScriptAnswer
{
public:
    explicit ScriptAnswer(ControlPanel::ScriptDone done) : m_done(std::move(done)) {}
    ~ScriptAnswer()
    {
        if (m_done)
            give({ControlPanel::ScriptOutcome::Result::Dropped, {}, {}});
    }
    ScriptAnswer(const ScriptAnswer &) = delete;
    ScriptAnswer &operator=(const ScriptAnswer &) = delete;

    void give(const ControlPanel::ScriptOutcome &outcome)
    {
        const ControlPanel::ScriptDone done = std::move(m_done);
        m_done = nullptr;
        done(outcome);
    }

private:
    ControlPanel::ScriptDone m_done;
};

} // namespace

void ControlPanel::fromScript(std::function<void(ScriptOutcome &)> command, ScriptDone done)
{
    using Result = ScriptOutcome::Result;
    if (m_closing) {
        done({Result::Dropped, {}, {}});
        return;
    }
    auto answer = std::make_shared<ScriptAnswer>(std::move(done));
    m_queue.request([this, command = std::move(command), answer] {
        ScriptOutcome outcome;
        // A port that is not there takes nothing: the script hears so, as trelmo-ctl's own
        // open would have told it.
        if (!m_serial.isOpen()) {
            outcome.result = Result::PortNotOpen;
            answer->give(outcome);
            return;
        }
        const SerialLibrary::ReplyCounts before = m_serial.replyCounts();
        command(outcome);
        notePortAfter(before);
        if (outcome.result == Result::Answered) {
            if (!m_serial.isOpen())
                outcome.result = Result::PortLost;
            else if (m_serial.replyCounts().timedOut > before.timedOut)
                outcome.result = Result::NoReply;
        }
        answer->give(outcome);
    });
}

void ControlPanel::scriptSet(int property, int16_t value, ScriptDone done)
{
    fromScript(
        [this, property, value](ScriptOutcome &outcome) {
            sendProperty(property, value);
            outcome.caption = ReceiverProperties::at(property).valueCaption(value);
        },
        std::move(done));
}

void ControlPanel::scriptTune(const QString &frequency, ScriptDone done)
{
    fromScript([this, frequency](ScriptOutcome &) { m_protocol.sendTune(frequency); },
               std::move(done));
}

void ControlPanel::scriptProgram(Band band, ScriptDone done)
{
    if (m_closing) {
        done({ScriptOutcome::Result::Dropped, {}, {}});
        return;
    }
    requestMemoryRun(band, std::move(done));
}

void ControlPanel::scriptFillSlots(const QList<SlotTexts> &stationSlots, ScriptDone done)
{
    using Result = ScriptOutcome::Result;
    if (m_closing) {
        done({Result::Dropped, {}, {}});
        return;
    }
    // In line with the commands, so that a memory run asked for before it writes the slots
    // as they were, and one asked for after it the slots as filled.
    auto answer = std::make_shared<ScriptAnswer>(std::move(done));
    m_queue.request([this, stationSlots, answer] {
        for (const SlotTexts &slot : stationSlots) {
            m_view.setSlotText(slot.band, SlotColumn::Frequency, slot.index, slot.frequency);
            m_view.setSlotText(slot.band, SlotColumn::Name, slot.index, slot.name);
        }
        answer->give({Result::Answered, {}, {}});
    });
}
