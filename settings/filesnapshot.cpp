/*
 * Reduces a file to its size and a SHA-256 digest, fed chunk by chunk, so that two moments compare
 * by value.
 */
#include "filesnapshot.h"

#include "linefile.h"

void FileSnapshot::Hasher::add(const char *bytes, qint64 count)
{
    m_hash.addData(QByteArrayView(bytes, count));
}

FileSnapshot FileSnapshot::Hasher::result(qint64 fileSize) const
{
    FileSnapshot snapshot(State::Read);
    snapshot.m_size = fileSize;
    snapshot.m_digest = m_hash.result();
    return snapshot;
}

FileSnapshot FileSnapshot::of(const QString &path)
{
    return LineFile::read(path, 0).snapshot;
}

FileSnapshot FileSnapshot::ofBytes(const QByteArray &bytes)
{
    Hasher hasher;
    // Cut where read() stops, or a longer file would never match its own bytes.
    hasher.add(bytes.constData(), qMin(qint64(bytes.size()), LineFile::MaxReadBytes));
    return hasher.result(bytes.size());
}
