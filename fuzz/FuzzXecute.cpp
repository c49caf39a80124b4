// Fuzz target: the recogniser of Xecute command lines. A line is one of the served
// shapes, with the access and company its shape declares, or refused with CommandSyntax;
// nothing else may happen.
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
        // What it declares for the session's check: only the sign-in's lines are open to
        // anonymous sessions, only the session command names a company of its own, and
        // every other line works for the session's company.
        using Kind = korvexd::XecuteCommand::Kind;
        using Company = korvexd::XecuteCommand::Company;
        const bool signIn = command.kind == Kind::SetSession || command.kind == Kind::ClearScreen
            || command.kind == Kind::Heading;
        FUZZ_CHECK((command.access == korvexd::Access::Anyone) == signIn);
        FUZZ_CHECK((command.company == Company::Value) == (command.kind == Kind::SetSession));
        FUZZ_CHECK((command.company == Company::Session) == !signIn);
    } catch (const korvexd::ServiceError& e) {
        FUZZ_CHECK(e.number() == korvexd::CommandSyntax);
    }
    return 0;
}
