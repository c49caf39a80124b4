-- korvexd store, version 1.
-- Free texts are kept in the 7-bit form of the KORVEX suite ("{" = ä, "|" = ö, "}" = ü,
-- "~" = ß, "[" = Ä, "\" = Ö, "]" = Ü); the server converts them where an answer is shown
-- unconverted. Columns named such_* hold the search key: upper case, umlauts spelled
-- out (AE, OE, UE, SS), filled by the store on insert.
-- Statements are separated by a semicolon at the end of a line.

CREATE TABLE einstellung (
    schluessel TEXT PRIMARY KEY,
    wert       TEXT NOT NULL
);

CREATE TABLE firma (
    firma TEXT PRIMARY KEY,
    name  TEXT NOT NULL
);

CREATE TABLE filiale (
    firma TEXT NOT NULL REFERENCES firma(firma),
    fil   TEXT NOT NULL,
    name  TEXT NOT NULL,
    PRIMARY KEY (firma, fil)
);

CREATE TABLE abteilung (
    firma       TEXT    NOT NULL REFERENCES firma(firma),
    abtnr       INTEGER NOT NULL,
    bezeichnung TEXT    NOT NULL,
    habtnr      INTEGER NOT NULL,
    PRIMARY KEY (firma, abtnr)
);

CREATE TABLE personal (
    firma    TEXT    NOT NULL REFERENCES firma(firma),
    code     TEXT    NOT NULL,
    passwort TEXT    NOT NULL,
    aktiv    TEXT    NOT NULL,
    pname    TEXT    NOT NULL,
    pnr      INTEGER NOT NULL,
    abtnr    INTEGER NOT NULL,
    dw       TEXT    NOT NULL,
    bergrp   TEXT    NOT NULL,
    PRIMARY KEY (firma, code)
);
CREATE INDEX personal_passwort ON personal (firma, passwort);

CREATE TABLE persbasis (
    firma TEXT    NOT NULL REFERENCES firma(firma),
    pnr   INTEGER NOT NULL,
    fax   TEXT    NOT NULL,
    email TEXT    NOT NULL,
    PRIMARY KEY (firma, pnr)
);

-- Server connection entries of the suite (class KX.KassaSW); typ 0 = client connection.
CREATE TABLE kassasw (
    id        INTEGER PRIMARY KEY,
    name      TEXT    NOT NULL,
    firma     TEXT    NOT NULL,
    fil       TEXT    NOT NULL,
    ip        TEXT    NOT NULL,
    port      TEXT    NOT NULL,
    namespace TEXT    NOT NULL,
    typ       INTEGER NOT NULL
);

CREATE TABLE hauptgruppe (
    firma       TEXT    NOT NULL REFERENCES firma(firma),
    hgrp        INTEGER NOT NULL,
    bezeichnung TEXT    NOT NULL,
    PRIMARY KEY (firma, hgrp)
);

CREATE TABLE untergruppe (
    firma       TEXT    NOT NULL,
    ugrp        INTEGER NOT NULL,
    hgrp        INTEGER NOT NULL,
    bezeichnung TEXT    NOT NULL,
    PRIMARY KEY (firma, ugrp),
    FOREIGN KEY (firma, hgrp) REFERENCES hauptgruppe (firma, hgrp)
);
CREATE INDEX untergruppe_hgrp ON untergruppe (firma, hgrp, ugrp);

CREATE TABLE kundengruppe (
    firma       TEXT NOT NULL REFERENCES firma(firma),
    code        TEXT NOT NULL,
    bezeichnung TEXT NOT NULL,
    aktiv       TEXT NOT NULL,
    PRIMARY KEY (firma, code)
);

-- Collective account kinds (Sammelkontokreise): art "K" customers, "L" suppliers.
CREATE TABLE kontokreis (
    firma       TEXT NOT NULL REFERENCES firma(firma),
    art         TEXT NOT NULL CHECK (art IN ('K', 'L')),
    code        TEXT NOT NULL,
    bezeichnung TEXT NOT NULL,
    PRIMARY KEY (firma, art, code)
);

-- Customers (art "K", gruppe = customer group) and suppliers (art "L", gruppe = account kind).
CREATE TABLE partner (
    firma      TEXT    NOT NULL REFERENCES firma(firma),
    art        TEXT    NOT NULL CHECK (art IN ('K', 'L')),
    nr         INTEGER NOT NULL,
    kbez       TEXT    NOT NULL,
    such_kbez  TEXT    NOT NULL,
    name       TEXT    NOT NULL,
    such_name  TEXT    NOT NULL,
    plz        TEXT    NOT NULL,
    ort        TEXT    NOT NULL,
    strasse    TEXT    NOT NULL,
    gruppe     TEXT    NOT NULL,
    PRIMARY KEY (firma, art, nr)
);
CREATE INDEX partner_such_kbez ON partner (firma, art, such_kbez, nr);
CREATE INDEX partner_such_name ON partner (firma, art, such_name, nr);

CREATE TABLE artikel (
    firma       TEXT    NOT NULL REFERENCES firma(firma),
    nr          INTEGER NOT NULL,
    bezeichnung TEXT    NOT NULL,
    such_bez    TEXT    NOT NULL,
    hgrp        INTEGER,
    ugrp        INTEGER,
    lnr         INTEGER,
    abtnr       INTEGER,
    aktiv       TEXT    NOT NULL,
    gelistet    TEXT    NOT NULL,
    PRIMARY KEY (firma, nr)
);
-- The article search pages in (such_bez, nr) order; each filter the dialog offers has
-- an index that serves both its equality and that order.
CREATE INDEX artikel_such ON artikel (firma, such_bez, nr);
CREATE INDEX artikel_hgrp ON artikel (firma, hgrp, such_bez, nr);
CREATE INDEX artikel_ugrp ON artikel (firma, ugrp, such_bez, nr);
CREATE INDEX artikel_lnr ON artikel (firma, lnr, such_bez, nr);
CREATE INDEX artikel_abtnr ON artikel (firma, abtnr, such_bez, nr);

-- Filters: named selections of articles ("A"), customers ("K") or suppliers ("L").
CREATE TABLE filter (
    id          INTEGER PRIMARY KEY,
    firma       TEXT NOT NULL REFERENCES firma(firma),
    typ         TEXT NOT NULL CHECK (typ IN ('A', 'K', 'L')),
    nr          TEXT NOT NULL,
    bezeichnung TEXT NOT NULL,
    UNIQUE (firma, typ, nr)
);

-- pos is the entry's position key: it grows with each added entry and is never reused
-- within a filter while larger keys exist, so it doubles as the reading cursor.
CREATE TABLE filter_eintrag (
    filter_id INTEGER NOT NULL REFERENCES filter(id) ON DELETE CASCADE,
    pos       INTEGER NOT NULL,
    nr        INTEGER NOT NULL,
    PRIMARY KEY (filter_id, pos),
    UNIQUE (filter_id, nr)
);

-- Each hand-over of an article filter to the tills.
CREATE TABLE sortiment_kassa (
    id        INTEGER PRIMARY KEY,
    firma     TEXT NOT NULL,
    filter_nr TEXT NOT NULL,
    zeit      TEXT NOT NULL
);
