#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// ser2net as users run it, started by a test on 127.0.0.1 with a configuration the test
// writes, serving one serial device through a telnet(rfc2217) accepter, a raw accepter and,
// when given a certificate, a telnet(rfc2217) accepter over TLS. Each on a port that was free
// when it started.
class Ser2net
{
public:
    struct Options
    {
        QString device;
        // The line as ser2net sets it when a client connects, in its own words.
        QString lineSettings = QStringLiteral("9600n81");
        // The README's recipe: no character delay, TCP without Nagle. Off: ser2net's defaults.
        bool recipe = true;
        // A new client takes the port from the one that holds it; off (the README's recipe):
        // it is refused with "Port already in use".
        bool kickOldUser = false;
        QString certificateFile;
        QString keyFile;
    };

    Ser2net() = default;
    ~Ser2net();
    Ser2net(const Ser2net &) = delete;
    Ser2net &operator=(const Ser2net &) = delete;

    // Writes the configuration, starts ser2net and waits until its accepters listen.
    bool start(const Options &options, QString *error);
    // Ends it at once, as a crash or a pulled cable would, and waits until it has gone.
    void kill();
    // Starts it again with the same configuration and ports.
    bool restart(QString *error);

    QString telnetName() const;
    QString rawName() const;
    QString tlsName(const QString &caFile) const;
    quint16 telnetPort() const { return m_telnetPort; }
    qint64 processId() const { return m_process.processId(); }

    // A TCP port on 127.0.0.1 that nobody listens on right now.
    static quint16 freePort();
    // Whether something listens on the port of 127.0.0.1, from the system's socket table.
    static bool listensOn(quint16 port);

private:
    bool launch(QString *error);

    QTemporaryDir m_dir;
    Options m_options;
    QProcess m_process;
    quint16 m_telnetPort = 0;
    quint16 m_rawPort = 0;
    quint16 m_tlsPort = 0;
};
