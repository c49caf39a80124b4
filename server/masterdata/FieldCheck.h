#pragma once

#include "masterdata/MasterDataKinds.h"

#include <QString>
#include <QVariant>

// Checks one value of a master data file against its column, and turns it into what the
// store keeps: numbers as integers, texts in the suite's 7-bit form, an empty optional
// number as NULL.
namespace korvexd::masterdata {

struct CheckedValue {
    QVariant value;
    QString error; // German, for "Zeile N, Spalte X: <error>"; empty when the value is good
};

// A text that begins with an apostrophe before "=", "+", "-", "@", a tab or a CR, as an
// export writes such a text for spreadsheet programs, is taken without the apostrophe.
CheckedValue checkValue(const Field& field, const QString& text);

// The value as the file shows it: the 7-bit form turned back into display form, numbers
// as digits, NULL as "".
QString displayValue(const Field& field, const QVariant& stored);

} // namespace korvexd::masterdata
