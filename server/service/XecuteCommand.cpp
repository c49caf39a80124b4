#include "service/XecuteCommand.h"

#include "service/Service.h"

#include <QRegularExpression>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

// Longer than any line the client builds (seven values of a few dozen characters).
constexpr qsizetype kMaxLineLength = 1024;

// A quoted value: no control characters, a quote inside doubled.
#define KX_QUOTED "\"((?:[^\"\\x00-\\x1f\\x7f]|\"\"){0,100})\""

// A served command line: its pattern, who may run it and which company it names.
struct Shape {
    XecuteCommand::Kind kind;
    QRegularExpression pattern;
    Access access;
    XecuteCommand::Company company;
};

QRegularExpression exactly(const QString& pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

const std::array<Shape, 9>& shapes()
{
    using Kind = XecuteCommand::Kind;
    using Company = XecuteCommand::Company;
    // The sign-in sets up the session and reads the heading before anyone signed on.
    static const std::array<Shape, 9> table{{
        {Kind::SetSession,
            exactly(u"S FIRMA=([0-9]{1,9}),FIL=([0-9]{1,9}),PERSONAL=\"((?:[^\"\\x00-\\x1f\\x7f]|\"\"){0,30})\""_s),
            Access::Anyone, Company::Value},
        {Kind::ClearScreen, exactly(u"D \\^%XTT"_s), Access::Anyone, Company::None},
        {Kind::Heading, exactly(u"S P0=\\$P\\(\\^FA\\(0\\),\"`\",2\\) W P0"_s), Access::Anyone, Company::None},
        {Kind::ArticleFirst,
            exactly(QStringLiteral("D GETARF\\^KXCLSU\\(" KX_QUOTED "," KX_QUOTED "," KX_QUOTED "," KX_QUOTED
                                   "," KX_QUOTED "," KX_QUOTED "," KX_QUOTED "\\)")),
            Access::SignedOn, Company::Session},
        {Kind::ArticleNext, exactly(u"D GETARN\\^KXCLSU"_s), Access::SignedOn, Company::Session},
        {Kind::MainGroups, exactly(u"d HGRP\\^KXCLSU"_s), Access::SignedOn, Company::Session},
        {Kind::SubGroups, exactly(u"d UGRP\\^KXCLSU\\(([0-9]{1,9})\\)"_s), Access::SignedOn, Company::Session},
        {Kind::Departments, exactly(u"d ABTNR\\^KXCLSU"_s), Access::SignedOn, Company::Session},
        {Kind::SupplierName,
            exactly(u"S P0=\\$\\$ASCIANSI\\^%UML\\(\\$P\\(\\$G\\(\\^B\\(FIRMA,\"L\",([0-9]{1,9}),1\\)\\),%,2\\)\\)"
                    " W:\\$F\\(\\$ZV,\"MSM\"\\) P0"_s),
            Access::SignedOn, Company::Session},
    }};
    return table;
}

#undef KX_QUOTED

} // namespace

XecuteCommand parseXecute(const QString& line)
{
    if (line.size() <= kMaxLineLength) {
        for (const Shape& shape : shapes()) {
            const QRegularExpressionMatch match = shape.pattern.match(line);
            if (!match.hasMatch())
                continue;
            XecuteCommand command{shape.kind, {}, shape.access, shape.company};
            for (int i = 1; i <= shape.pattern.captureCount(); ++i)
                command.values.append(match.captured(i).replace(u"\"\""_s, u"\""_s));
            return command;
        }
    }
    throw ServiceError(CommandSyntax, u"<SYNTAX> Befehl nicht zulässig: "_s + line.left(80));
}

} // namespace korvexd
