#pragma once

#include <QString>
#include <QtGlobal>

// One row of a SELECT as SqlConnection::quickRows hands it over, read by column number
// from 0, whichever interface read it.
namespace korvexd {

class SqlRow {
public:
    virtual ~SqlRow() = default;
    virtual qint64 integer(int column) const = 0;
    // NULL as a null QString.
    virtual QString text(int column) const = 0;
};

} // namespace korvexd
