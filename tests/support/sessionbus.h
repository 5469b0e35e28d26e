#pragma once

#include <QProcess>
#include <QString>

// A session bus of the test's own: dbus-daemon started for it alone and ended, by its process,
// when the test is over. Programs the test starts find it through DBUS_SESSION_BUS_ADDRESS.
class SessionBus
{
public:
    ~SessionBus()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    // Starts the bus and puts its address into this program's environment; false, with the
    // reason in *error, when it does not start.
    bool start(QString *error)
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(10000)) {
            *error = QStringLiteral("dbus-daemon does not start (scripts/install-packages "
                                    "installs dbus): %1")
                         .arg(m_daemon.errorString());
            return false;
        }
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(10000)) {
                *error = QStringLiteral("dbus-daemon named no address: %1")
                             .arg(QString::fromLocal8Bit(m_daemon.readAllStandardError()));
                return false;
            }
        }
        m_address = QString::fromLatin1(m_daemon.readLine().trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLatin1());
        return true;
    }

    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
