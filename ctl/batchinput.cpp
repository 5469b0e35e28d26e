#include "batchinput.h"

#include <algorithm>

namespace {

// One read takes what waits up to this much: many lines of a file at once, and from a pipe
// whatever its writer has put in so far.
constexpr qsizetype ReadBytes = 64 * 1024;

} // namespace

BatchInput::BatchInput(int descriptor) : m_descriptor(descriptor)
{
    // Room for the longest line and one read more, taken once for the whole batch.
    m_buffer.reserve(MaxLineBytes + ReadBytes + 1);
}

BatchInput::Result BatchInput::next()
{
    m_line = {};
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', m_searched);
        if (end >= 0 && end - m_start <= MaxLineBytes) {
            m_line = QByteArrayView(m_buffer).sliced(m_start, end - m_start);
            m_start = m_searched = end + 1;
            return Result::Line;
        }
        if (m_buffer.size() - m_start > MaxLineBytes)
            return Result::TooLong;
        // The lines given so far make room for the rest, within the room taken at the start.
        m_buffer.remove(0, m_start);
        m_searched = m_buffer.size();
        m_start = 0;
        const qsizetype held = m_buffer.size();
        m_buffer.resize(held + ReadBytes);
        const qsizetype count = readSome(m_descriptor, m_buffer.data() + held, ReadBytes, &m_error);
        m_buffer.resize(held + std::max<qsizetype>(count, 0));
        if (count < 0)
            return Result::Failed;
        if (count == 0) {
            if (held == 0)
                return Result::End;
            m_line = QByteArrayView(m_buffer).sliced(0, held);
            m_start = m_searched = held;
            return Result::CutOff;
        }
    }
}
