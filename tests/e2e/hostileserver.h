/*
 * Runs a Python script as a child process for as long as the object lives, and builds the port
 * name a client connects to from the number the child prints as its first line.
 */
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>

// hostileserver.py in one of its modes, on a port of 127.0.0.1 it tells.
struct HostileServer
{
    explicit HostileServer(const QStringList &arguments)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("python3"),
                      QStringList{QStringLiteral(TRELMO_TESTS_SUPPORT "/hostileserver.py")} +
                          arguments);
        // Without output within 5 seconds port stays 0, as it does for a line that is no number.
        if (process.waitForReadyRead(5000))
            port = quint16(process.readLine().trimmed().toUInt());
    }
    ~HostileServer()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGCONT);
        process.kill();
        process.waitForFinished(3000);
    }
    QString name(const QString &scheme = QStringLiteral("rfc2217"),
                 const QString &options = QString()) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port).arg(options);
    }
    QProcess process;
    quint16 port = 0;
};
