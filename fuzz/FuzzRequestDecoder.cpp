// Fuzz target: the request decoder (a frame body as the server receives it).
// Whatever decodes must encode again and decode to the same request.
#include "FuzzCheck.h"

#include "protocol/Request.h"

#include <cstddef>
#include <cstdint>

using namespace korvex::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const DecodedRequest decoded = decodeRequest(body);
    FUZZ_CHECK(decoded.request.has_value() != decoded.error.has_value());
    if (decoded.error) {
        FUZZ_CHECK(!decoded.error->reason.isEmpty());
        return 0;
    }
    const auto encoded = encodeRequest(*decoded.request);
    FUZZ_CHECK(encoded.has_value());
    const DecodedRequest again = decodeRequest(*encoded);
    FUZZ_CHECK(again.request.has_value());
    FUZZ_CHECK(encodeRequest(*again.request) == encoded);
    return 0;
}
