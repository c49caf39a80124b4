#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The kinds of master data korvexd imports and exports (korvexd --import KIND), each
// with the columns of its file, how a value is checked and where it is stored. The
// header names are those of docs/administration.md; they are matched without regard
// to case, in any order.
namespace korvexd::masterdata {

enum class FieldType {
    Number, // a number of up to maxLength digits (keys, references); empty is "none" where allowed
    Digits, // a code of digits kept as text: company, branch, filter number
    Text,   // free text in display form, stored in the suite's 7-bit form
    Flag,   // one of the letters given
    Integer,
    Year, // four digits
    Date, // DD.MM.YYYY as stored; taken also as D.M.YYYY, DD.MM.YY and YYYY-MM-DD
};

// The digits the client's "Code" cell takes: article, customer and supplier numbers must
// fit, or they could never be typed into a filter.
constexpr int kCodeDigits = 6;

struct Field {
    QString header;
    QString column; // in the staging table and, unless inTable is false, the target table
    FieldType type = FieldType::Text;
    int maxLength = 100; // Text and Digits; Number: digits (leading zeros do not count)
    QString letters;     // Flag: the letters allowed
    bool key = false;
    bool required = true;    // the column must be in the file
    bool mayBeEmpty = false; // the value may be empty (a number: none; a text: "")
    QString absentValue;     // a column that is not required and not in the file: a new row's value
    bool inTable = true;     // false: stored elsewhere by the kind's own step (a user's fax and e-mail)
};

// A search key column, derived from a text column as korvexd's own writes derive it.
struct Derived {
    QString column;
    QString from;
};

// A value that must name an existing row: staging columns against the columns of
// table (alias r), within the company when perCompany, and where condition holds.
struct Reference {
    QStringList columns; // staging columns; the first names the column in the message
    QStringList targetColumns;
    QString table;
    QString condition;       // on r, or ""
    QString what;            // "Hauptgruppe": the message reads "Hauptgruppe 30 gibt es nicht"
    bool alsoInFile = false; // the row may also come from the same file (a main department)
};

// Rows that --replace may not remove while something holds them: join leads from a row
// t that would go to what holds it, holder names that (or, when counted, the holders are
// counted per row); the message takes the row's key (%1) and the holder or count (%2).
struct Dependent {
    QString join;
    QString holder;
    bool counted = false;
    QString message;
};

enum class Special { None, Users, FilterEntries, Heading };

struct Kind {
    QString name;
    bool perCompany = true;
    QString table;
    QStringList fixedColumns; // set on every row, with fixedValues (partners' "art")
    QStringList fixedValues;  // SQL literals
    QList<Field> fields;
    QList<Derived> derived;
    QList<Reference> references;
    QList<Dependent> dependents;
    Special special = Special::None;
    QString order; // the export's order: column list of the target
};

const QList<Kind>& kinds();
// nullptr for an unknown name.
const Kind* kindNamed(const QString& name);
// The header row of the kind's files, in the export's order.
QStringList headersOf(const Kind& kind);

} // namespace korvexd::masterdata
