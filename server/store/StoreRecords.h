#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Plain records the store hands out and takes in. Texts are in the 7-bit form unless
// a field says otherwise; numbers are the store's integers.
namespace korvexd {

struct PersonRecord {
    QString firma;
    QString code;
    QString passwordHash; // Argon2id, see store/PasswordHash.h; never leaves korvexd
    QString aktiv; // "J" active; anything else is refused at sign-on
    QString pname;
    qint64 pnr = 0;
    qint64 abtnr = 0;
    QString dw;
    QString bergrp;
};

struct DepartmentRecord {
    QString firma;
    qint64 abtnr = 0;
    QString bezeichnung;
    qint64 habtnr = 0;
};

struct PersBasisRecord {
    QString firma;
    qint64 pnr = 0;
    QString fax;
    QString email;
};

struct ConnectionEntry {
    qint64 id = 0;
    QString name;
    QString firma;
    QString fil;
    QString ip;
    QString port;
    QString nameSpace;
    qint64 typ = 0;
};

// One line of a code list (groups, departments, account kinds).
struct CodeText {
    QString code;
    QString text;
};

struct FilterHeader {
    QString nr;
    QString bezeichnung;
};

struct FilterEntry {
    qint64 pos = 0;
    qint64 nr = 0;
    QString bezeichnung; // of the article, customer or supplier; "" when it is gone
};

// A filter named by company, type ("A", "K", "L") and number (as stored).
struct FilterRef {
    QString firma;
    QString typ;
    QString nr;
};

// Who changes a filter and when: recorded with the change.
struct ChangeAuthor {
    QString code;
    QString name;
    QDateTime when; // UTC
};

// A filter number's change count and its last change (code, name and zeit empty while
// the count is 0).
struct FilterStand {
    qint64 count = 0;
    QString code;
    QString name;
    QString zeit; // UTC, ISO 8601 with milliseconds
};

// A filter as one snapshot of the database held it: its change count and how many
// entries it had.
struct FilterSnapshot {
    qint64 count = 0;
    qint64 entries = 0;
};

// A client's changes to one filter, applied to what the store holds.
struct FilterChanges {
    std::optional<qint64> expectedCount; // none: no check
    QList<qint64> removals;
    QList<qint64> additions;
};

struct FilterChangesSaved {
    FilterStand stand;         // after the save
    QList<qint64> alreadyHeld; // additions skipped: the filter held them
    QList<qint64> notHeld;     // removals skipped: the filter did not hold them
};

// One row of a filter number's history.
struct FilterHistoryRow {
    qint64 id = 0; // rises in the order written
    QString zeit;
    QString code;
    QString name;
    QString aktion;           // "hinzugefügt", "entfernt", "angelegt", "umbenannt", "kopiert", "gelöscht"
    std::optional<qint64> nr; // the entry's number for "hinzugefügt" / "entfernt"
    QString bezeichnung;      // the filter's new description for "angelegt", "umbenannt", "kopiert"
    QString quelle;           // the filter copied from, for "kopiert"
};

struct PartnerRecord {
    QString firma;
    QString art; // "K" customer, "L" supplier
    qint64 nr = 0;
    QString kbez;
    QString name;
    QString plz;
    QString ort;
    QString strasse;
    QString gruppe; // customer group or supplier account kind
};

// Position of a hit in a search's order: its search key, then its number.
struct SearchPosition {
    QString searchKey;
    qint64 nr = 0;
};

// Position of a customer / supplier search hit (its short description's search key).
using PartnerKey = SearchPosition;

struct PartnerHit {
    PartnerKey key;
    PartnerRecord partner;
};

struct ArticleRecord {
    QString firma;
    qint64 nr = 0;
    QString bezeichnung;
    std::optional<qint64> hgrp;
    std::optional<qint64> ugrp;
    std::optional<qint64> lnr;
    std::optional<qint64> abtnr;
    QString aktiv;    // "J", "N", "Z"
    QString gelistet; // "J", "N", "A", "B", "C"
};

// What an article search looks for; empty / unset members do not restrict.
struct ArticleQuery {
    QString firma;
    QString searchKeyPrefix; // compared with the start of the article's search key
    std::optional<qint64> hgrp;
    std::optional<qint64> ugrp;
    std::optional<qint64> lnr;
    std::optional<qint64> abtnr;
    QString aktiv;
    QString gelistet;
};

// Position of an article in the search order (search key, then number).
using ArticleKey = SearchPosition;

struct ArticleHit {
    ArticleKey key;
    QString bezeichnung;
    std::optional<qint64> abtnr;
};

} // namespace korvexd
