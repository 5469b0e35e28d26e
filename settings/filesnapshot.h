#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// What a settings file was at one moment: missing, there but unreadable (a file the user may
// not read, a folder or a FIFO in its place), or read, with the size and a hash of its bytes.
// Taken when the file is read at start-up and again before it is saved, it tells whether
// someone else has changed the file in between, for example a second panel in the same folder
// or a text editor.
class FileSnapshot
{
public:
    enum class State { Missing, Unreadable, Read };

    // Hashes bytes as a reader takes them from the file, so that the file is read only once.
    class Hasher
    {
    public:
        void add(const char *bytes, qint64 count);
        // The snapshot of a file of fileSize bytes whose first bytes were added.
        FileSnapshot result(qint64 fileSize) const;

    private:
        QCryptographicHash m_hash{QCryptographicHash::Sha256};
    };

    // A missing file.
    FileSnapshot() = default;
    explicit FileSnapshot(State state) : m_state(state) {}

    // Looks at the file now; at most LineFile::MaxReadBytes of it are hashed.
    static FileSnapshot of(const QString &path);
    // What a file holding exactly these bytes gives.
    static FileSnapshot ofBytes(const QByteArray &bytes);

    State state() const { return m_state; }
    bool operator==(const FileSnapshot &other) const = default;

private:
    State m_state = State::Missing;
    qint64 m_size = 0;
    QByteArray m_digest;
};
