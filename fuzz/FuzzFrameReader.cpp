// Fuzz target: the frame reader, fed a byte stream in pieces of varying size.
// The first input byte picks the piece size, so frame borders fall anywhere.
#include "FuzzCheck.h"

#include "protocol/Frame.h"

#include <cstddef>
#include <cstdint>

using korvex::protocol::FrameReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    constexpr quint32 maxBody = 4096;
    const qsizetype piece = 1 + data[0] % 97;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    FrameReader reader(maxBody);
    qsizetype fed = 0;
    qsizetype consumed = 0;
    while (true) {
        QByteArray body;
        const FrameReader::Result result = reader.next(&body);
        if (result == FrameReader::Result::Oversized) {
            FUZZ_CHECK(reader.announcedLength() > maxBody);
            return 0;
        }
        if (result == FrameReader::Result::Frame) {
            FUZZ_CHECK(body.size() <= qsizetype(maxBody));
            // The frame is exactly what the stream held at that place.
            const QByteArray again = korvex::protocol::encodeFrame(body);
            FUZZ_CHECK(stream.mid(consumed, again.size()) == again);
            consumed += again.size();
            continue;
        }
        // NeedMore: the buffer never holds more than one frame plus one piece.
        FUZZ_CHECK(reader.buffered() <= qsizetype(maxBody) + 4 + piece);
        FUZZ_CHECK(reader.buffered() == fed - consumed);
        if (fed >= stream.size())
            return 0;
        const QByteArray next = stream.mid(fed, piece);
        reader.append(next);
        fed += next.size();
    }
}
