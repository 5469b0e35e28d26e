/*
 * Each routine first appends its name, and its argument if it has one, to one shared log, then
 * acts on the state the test sets. The open flag ties them together: opening sets it, closing
 * clears it, and sending and reading replies depend on it. Two readers turn the log back into text
 * for comparison.
 */
#include "recordingseriallibrary.h"

int16_t RecordingSerialLibrary::OPENCOM(const QByteArray &connectString)
{
    calls.append("OPENCOM " + QString::fromLatin1(connectString));
    // Any nonzero result counts as open, so a test that sets openResult to 0 gets a port that
    // refuses.
    open = openResult != 0;
    return openResult;
}

void RecordingSerialLibrary::CLOSECOM()
{
    calls.append("CLOSECOM");
    open = false;
}

void RecordingSerialLibrary::TIMEINIT()
{
    calls.append("TIMEINIT");
}

void RecordingSerialLibrary::TIMEOUTS(int16_t milliseconds)
{
    calls.append(QString("TIMEOUTS %1").arg(milliseconds));
}

void RecordingSerialLibrary::SENDBYTE(int16_t value)
{
    calls.append(QString("SENDBYTE %1").arg(value));
    if (!open)
        ++notSent;
}

QByteArray RecordingSerialLibrary::READSTRING()
{
    calls.append("READSTRING");
    // Runs before answering and open are read, so what the hook changes decides this very reply.
    if (onReadString)
        onReadString();
    // A port that went away during the wait gives no reply, as the library's does.
    const bool answered = answering && open;
    ++(answered ? counts.answered : counts.timedOut);
    return answered ? "OK" : "";
}

int16_t RecordingSerialLibrary::INBUFFER()
{
    calls.append("INBUFFER");
    return int16_t(waiting.size());
}

int16_t RecordingSerialLibrary::READBYTE()
{
    calls.append("READBYTE");
    if (waiting.isEmpty())
        return 0;
    // Through unsigned char, a byte such as 0xF0 comes back as 240, not as a negative number.
    const auto byte = static_cast<unsigned char>(waiting.front());
    waiting.remove(0, 1);
    return byte;
}

void RecordingSerialLibrary::DELAY(double milliseconds)
{
    calls.append(QString("DELAY %1").arg(milliseconds));
}

QString RecordingSerialLibrary::stream() const
{
    QStringList parts;
    for (const QString &call : calls) {
        if (call.startsWith("SENDBYTE "))
            parts.append(call.mid(9));
        else if (call == "READSTRING")
            parts.append("|");
        else if (call.startsWith("DELAY "))
            parts.append("pause " + call.mid(6));
        else if (!call.startsWith("OPENCOM") && !call.startsWith("TIME") && call != "CLOSECOM" &&
                 call != "INBUFFER" && call != "READBYTE")
            parts.append(call);
    }
    return parts.join(' ');
}

QStringList RecordingSerialLibrary::callsOf(const QString &routine) const
{
    QStringList matching;
    for (const QString &call : calls) {
        // The added space keeps a routine from matching a longer name that merely begins with it.
        if (call == routine || call.startsWith(routine + ' '))
            matching.append(call);
    }
    return matching;
}
