/*
 * Builds a ser2net configuration in a temporary folder, runs the daemon on it as a child process
 * and polls the system's socket table until every accepter listens. Starting picks the ports and
 * writes the file; launching, shared with restarting, only reads them, so a restart needs an
 * earlier start. The address functions build their names from the same ports and mean something
 * only after that. Ending the process waits for it, so that its ports can be taken again.
 */
#include "ser2net.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

namespace {

QString connection(const QString &name, const QString &accepter, const Ser2net::Options &options)
{
    // All five values go in with one call to arg(), so a percent sign in a device name is not
    // taken for a placeholder.
    QString text = QStringLiteral("connection: &%1\n"
                                  "  accepter: %2\n"
                                  "  connector: serialdev,%3,%4,local\n"
                                  "  options:\n"
                                  "    kickolduser: %5\n")
                       .arg(name, accepter, options.device, options.lineSettings,
                            options.kickOldUser ? QStringLiteral("true") : QStringLiteral("false"));
    if (options.recipe)
        text += QStringLiteral("    chardelay: false\n");
    return text;
}

// ser2net is a daemon, installed in /usr/sbin, which is not on a normal user's PATH.
QString ser2netProgram()
{
    const QString name = QStringLiteral("ser2net");
    QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/local/sbin"),
                                                        QStringLiteral("/usr/sbin"),
                                                        QStringLiteral("/sbin")});
    // With nothing found the bare name is returned, so that the failure shows up in launch() as a
    // process that did not start, with its reason.
    return program.isEmpty() ? name : program;
}

} // namespace

Ser2net::~Ser2net()
{
    kill();
}

quint16 Ser2net::freePort()
{
    // Port 0 lets the system choose. The probe stops listening when it goes out of scope, which
    // leaves the number for ser2net to bind; 0 as the result means that no port could be had.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool Ser2net::listensOn(quint16 port)
{
    // Local address 0100007F:PORT in state 0A (listening).
    const QByteArray wanted =
        QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // The table writes the port as four upper-case hexadecimal digits, so port 3000 is sought as
    // 0100007F:0BB8. Once simplified() has dropped the leading spaces, field 1 is the local
    // address and field 3 the state; the size check passes over the empty last line.
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields.at(1) == wanted && fields.at(3) == "0A")
            return true;
    }
    return false;
}

bool Ser2net::start(const Options &options, QString *error)
{
    m_options = options;
    m_telnetPort = freePort();
    m_rawPort = freePort();
    // A TLS port of 0 stands for no certificate: the configuration then gets no TLS connection and
    // launch() waits for none.
    m_tlsPort = options.certificateFile.isEmpty() ? 0 : freePort();
    const QString tcp = options.recipe ? QStringLiteral("tcp(nodelay)") : QStringLiteral("tcp");
    QString config = connection(
        QStringLiteral("telnet"),
        QStringLiteral("telnet(rfc2217),%1,127.0.0.1,%2").arg(tcp).arg(m_telnetPort), options);
    config += connection(QStringLiteral("raw"),
                         QStringLiteral("%1,127.0.0.1,%2").arg(tcp).arg(m_rawPort), options);
    if (m_tlsPort != 0) {
        config += connection(QStringLiteral("tls"),
                             QStringLiteral("telnet(rfc2217),ssl(key=%1,cert=%2),%3,127.0.0.1,%4")
                                 .arg(options.keyFile, options.certificateFile, tcp)
                                 .arg(m_tlsPort),
                             options);
    }
    QFile file(m_dir.filePath(QStringLiteral("ser2net.yaml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
        *error = QStringLiteral("cannot write %1").arg(file.fileName());
        return false;
    }
    // Closing flushes what QFile still buffers, so ser2net finds the whole configuration when it
    // reads it.
    file.close();
    return launch(error);
}

bool Ser2net::restart(QString *error)
{
    // The old process has to give up its ports first, since the new one binds the same numbers.
    kill();
    return launch(error);
}

bool Ser2net::launch(QString *error)
{
    // -n: stay in the foreground, as a child of the test; -u: no UUCP lock files.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(ser2netProgram(),
                    {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"),
                     m_dir.filePath(QStringLiteral("ser2net.yaml")), QStringLiteral("-P"),
                     m_dir.filePath(QStringLiteral("ser2net.pid"))});
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("ser2net did not start: %1").arg(m_process.errorString());
        return false;
    }
    // A started process has not necessarily bound its ports yet, so success waits for the
    // listening sockets themselves, for up to five seconds.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running)
            break;
        if (listensOn(m_telnetPort) && listensOn(m_rawPort) &&
            (m_tlsPort == 0 || listensOn(m_tlsPort)))
            return true;
        QThread::msleep(10);
    }
    *error = QStringLiteral("ser2net does not listen: %1")
                 .arg(QString::fromLocal8Bit(m_process.readAll()));
    // The output is read into the error before this; a ser2net that runs without listening is not
    // left behind.
    kill();
    return false;
}

void Ser2net::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // On Unix this sends SIGKILL, which ser2net cannot catch, so it gets no chance to close its
    // connections in an orderly way.
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString Ser2net::telnetName() const
{
    return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_telnetPort);
}

QString Ser2net::rawName() const
{
    return QStringLiteral("socket://127.0.0.1:%1").arg(m_rawPort);
}

QString Ser2net::tlsName(const QString &caFile) const
{
    return QStringLiteral("rfc2217://127.0.0.1:%1?ca=%2").arg(m_tlsPort).arg(caFile);
}
