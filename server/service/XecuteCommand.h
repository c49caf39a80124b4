#pragma once

#include "service/Demand.h"

#include <QString>
#include <QStringList>

// The server command lines that "Xecute" accepts. Each shape is matched as a whole,
// character for character; nothing else is ever run.
namespace korvexd {

struct XecuteCommand {
    enum class Kind {
        SetSession,    // S FIRMA=<digits>,FIL=<digits>,PERSONAL="<code>"   values: firma, fil, code
        ClearScreen,   // D ^%XTT
        Heading,       // S P0=$P(^FA(0),"`",2) W P0
        ArticleFirst,  // D GETARF^KXCLSU("v1",...,"v7")                     values: the seven texts
        ArticleNext,   // D GETARN^KXCLSU
        MainGroups,    // d HGRP^KXCLSU
        SubGroups,     // d UGRP^KXCLSU(<digits>)                            values: main group
        Departments,   // d ABTNR^KXCLSU
        SupplierName,  // S P0=$$ASCIANSI^%UML($P($G(^B(FIRMA,"L",<digits>,1)),%,2)) W:$F($ZV,"MSM") P0
    };
    // Which company a command line names, declared with its shape.
    enum class Company {
        None,    // names none
        Value,   // its first value: the company it sets
        Session, // the session's company, set before by "S FIRMA=..."
    };
    Kind kind;
    QStringList values;
    Access access = Access::SignedOn; // who may run it
    Company company = Company::None;
};

// Throws ServiceError(CommandSyntax) for any line that is not exactly one of the shapes.
XecuteCommand parseXecute(const QString& line);

} // namespace korvexd
