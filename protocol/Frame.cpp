/*
 * Builds frames by putting the body length in front of the body. FrameReader cuts frames out of
 * one buffer by moving m_offset forward instead of removing each frame as it is taken. append
 * compacts the buffer before it grows it.
 */
#include "Frame.h"

#include "Protocol.h"

#include <QtEndian>

namespace korvex::protocol {

QByteArray encodeFrame(const QByteArray& body)
{
    QByteArray frame(HeaderSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    frame.append(body);
    return frame;
}

FrameReader::FrameReader(quint32 maxBody)
    : m_maxBody(maxBody)
{
}

void FrameReader::append(const QByteArray& bytes)
{
    // Drop what was already handed out before growing, so the buffer holds only
    // unread bytes.
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(bytes);
}

FrameReader::Result FrameReader::next(QByteArray* body)
{
    const qsizetype available = m_buffer.size() - m_offset;
    if (available < HeaderSize)
        return Result::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    // The check runs as soon as the header is complete, before the body has arrived. m_offset does
    // not move, so every later call returns Oversized again.
    if (length > m_maxBody) {
        m_announced = length;
        return Result::Oversized;
    }
    if (available - HeaderSize < qsizetype(length))
        return Result::NeedMore;
    *body = m_buffer.mid(m_offset + HeaderSize, length);
    m_offset += HeaderSize + length;
    // Once every byte has been handed out, the buffer is emptied, so the next append has nothing
    // to remove.
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    return Result::Frame;
}

} // namespace korvex::protocol
