// Fuzz target: the recogniser of Xecute command lines. A line is one of the served
// shapes or refused with CommandSyntax; nothing else may happen.
#include "FuzzCheck.h"

#include "service/Service.h"
#include "service/XecuteCommand.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const korvexd::XecuteCommand command = korvexd::parseXecute(line);
        // A recognised line takes its values from the line itself.
        for (const QString& value : command.values)
            FUZZ_CHECK(value.size() <= line.size());
    } catch (const korvexd::ServiceError& e) {
        FUZZ_CHECK(e.number() == korvexd::CommandSyntax);
    }
    return 0;
}
