/*
 * Makes throwaway TLS material for a test by running the openssl command line tool in a folder the
 * caller gives. make() builds two self-signed authorities, then a server key with its signing
 * request, and last signs that request with the first authority. The steps are chained with &&, so
 * the first failure ends the chain, is logged by openssl() and gives nullopt.
 */
#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

// A certificate authority and a server certificate it signed for 127.0.0.1 and localhost,
// made with openssl in folder; another authority beside it that signed nothing of ours.
struct TestCertificates
{
    QString authority;
    QString otherAuthority;
    QString certificate;
    QString key;

    static bool openssl(const QString &folder, const QStringList &arguments)
    {
        QProcess tool;
        tool.setWorkingDirectory(folder);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral("openssl"), arguments);
        // waitForFinished() also returns false when the tool cannot be started at all, so a
        // missing openssl ends here too.
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
            qWarning("openssl %s: %s", qPrintable(arguments.join(' ')), tool.readAll().constData());
            return false;
        }
        return true;
    }

    static std::optional<TestCertificates> make(const QString &folder)
    {
        const QDir dir(folder);
        TestCertificates made{dir.filePath("ca.pem"), dir.filePath("other-ca.pem"),
                              dir.filePath("server.pem"), dir.filePath("server.key")};
        // The list ends with -subj, so whatever is appended must begin with the subject. -nodes
        // leaves the key without a passphrase, which openssl would otherwise ask for.
        const QStringList authority = {"req",    "-x509", "-newkey", "rsa:2048",
                                       "-nodes", "-days", "2",       "-subj"};
        const bool ok =
            openssl(folder, authority + QStringList{"/CN=Test radio CA", "-keyout", "ca.key",
                                                    "-out", "ca.pem"}) &&
            openssl(folder, authority + QStringList{"/CN=Another CA", "-keyout", "other-ca.key",
                                                    "-out", "other-ca.pem"}) &&
            openssl(folder, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
                             "-keyout", "server.key", "-out", "server.csr"}) &&
            openssl(folder, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey",
                             "ca.key", "-CAcreateserial", "-days", "2", "-out", "server.pem",
                             "-extfile", writeExtensions(folder)});
        if (!ok)
            return std::nullopt;
        return made;
    }

    static QString writeExtensions(const QString &folder)
    {
        // The path is returned even when writing fails; signing then stops at -extfile if no file
        // is there.
        const QString path = QDir(folder).filePath("server.ext");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        return path;
    }
};
