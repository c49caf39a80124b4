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

struct Shape {
    XecuteCommand::Kind kind;
    QRegularExpression pattern;
};

QRegularExpression exactly(const QString& pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

const std::array<Shape, 9>& shapes()
{
    using Kind = XecuteCommand::Kind;
    static const std::array<Shape, 9> table{{
        {Kind::SetSession,
            exactly(u"S FIRMA=([0-9]{1,9}),FIL=([0-9]{1,9}),PERSONAL=\"((?:[^\"\\x00-\\x1f\\x7f]|\"\"){0,30})\""_s)},
        {Kind::ClearScreen, exactly(u"D \\^%XTT"_s)},
        {Kind::Heading, exactly(u"S P0=\\$P\\(\\^FA\\(0\\),\"`\",2\\) W P0"_s)},
        {Kind::ArticleFirst,
            exactly(QStringLiteral("D GETARF\\^KXCLSU\\(" KX_QUOTED "," KX_QUOTED "," KX_QUOTED "," KX_QUOTED
                                   "," KX_QUOTED "," KX_QUOTED "," KX_QUOTED "\\)"))},
        {Kind::ArticleNext, exactly(u"D GETARN\\^KXCLSU"_s)},
        {Kind::MainGroups, exactly(u"d HGRP\\^KXCLSU"_s)},
        {Kind::SubGroups, exactly(u"d UGRP\\^KXCLSU\\(([0-9]{1,9})\\)"_s)},
        {Kind::Departments, exactly(u"d ABTNR\\^KXCLSU"_s)},
        {Kind::SupplierName,
            exactly(u"S P0=\\$\\$ASCIANSI\\^%UML\\(\\$P\\(\\$G\\(\\^B\\(FIRMA,\"L\",([0-9]{1,9}),1\\)\\),%,2\\)\\)"
                    " W:\\$F\\(\\$ZV,\"MSM\"\\) P0"_s)},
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
            XecuteCommand command{shape.kind, {}};
            for (int i = 1; i <= shape.pattern.captureCount(); ++i)
                command.values.append(match.captured(i).replace(u"\"\""_s, u"\""_s));
            return command;
        }
    }
    throw ServiceError(CommandSyntax, u"<SYNTAX> Befehl nicht zulässig: "_s + line.left(80));
}

} // namespace korvexd
