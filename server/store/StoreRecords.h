#pragma once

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
