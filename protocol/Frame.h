#pragma once

#include <QByteArray>

// Frames: a 4-byte big-endian body length, then the body (one CBOR item).
namespace korvex::protocol {

QByteArray encodeFrame(const QByteArray& body);

// Cuts frames out of a byte stream that arrives in arbitrary pieces. The length is
// checked against the limit as soon as the header is complete, before any body byte
// is kept, so a peer announcing a huge frame is caught without buffering it.
class FrameReader final {
public:
    enum class Result {
        NeedMore,  // no complete frame yet
        Frame,     // *body holds the next frame's body
        Oversized, // the announced length exceeds the limit; the stream is unusable
    };

    explicit FrameReader(quint32 maxBody);

    void setMaxBody(quint32 maxBody) { m_maxBody = maxBody; }
    quint32 maxBody() const { return m_maxBody; }

    // Appends received bytes. Callers feed bounded pieces and take every complete frame
    // before feeding more, so the buffer holds at most one frame plus one piece.
    void append(const QByteArray& bytes);

    Result next(QByteArray* body);

    // The length the last rejected header announced (for the log).
    quint64 announcedLength() const { return m_announced; }

    // Bytes received but not yet returned as a frame.
    qsizetype buffered() const { return m_buffer.size() - m_offset; }

private:
    QByteArray m_buffer;
    qsizetype m_offset = 0; // start of the unread part of m_buffer
    quint32 m_maxBody;
    quint64 m_announced = 0;
};

} // namespace korvex::protocol
