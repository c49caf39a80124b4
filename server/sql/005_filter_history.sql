-- korvexd store, version 5: the change count and the history of every filter.
-- Both belong to the filter number of a company and type, not to one filter row: they
-- outlive the filter's deletion, so a count once answered never returns for another
-- state, and the history of a deleted filter stays readable. Texts as in 001_schema.sql
-- (code and name in the 7-bit form); times are UTC, ISO 8601 with milliseconds.

-- Every write to a filter number takes this row first (creating it with count 0) and
-- holds it to its commit, so writes to one filter number run one after the other.
CREATE TABLE filter_stand (
    firma   TEXT    NOT NULL,
    typ     TEXT    NOT NULL CHECK (typ IN ('A', 'K', 'L')),
    nr      TEXT    NOT NULL,
    zaehler INTEGER NOT NULL,
    code    TEXT    NOT NULL,
    name    TEXT    NOT NULL,
    zeit    TEXT    NOT NULL,
    PRIMARY KEY (firma, typ, nr)
);

-- One row per entry added or removed and per filter made, renamed, copied or deleted,
-- written in the transaction of the change; ids rise in the order written.
CREATE TABLE filter_verlauf (
    id          INTEGER PRIMARY KEY,
    firma       TEXT    NOT NULL,
    typ         TEXT    NOT NULL CHECK (typ IN ('A', 'K', 'L')),
    filter_nr   TEXT    NOT NULL,
    zeit        TEXT    NOT NULL,
    code        TEXT    NOT NULL,
    name        TEXT    NOT NULL,
    aktion      TEXT    NOT NULL CHECK (aktion IN ('hinzugefügt', 'entfernt', 'angelegt', 'umbenannt', 'kopiert', 'gelöscht')),
    nr          INTEGER,
    bezeichnung TEXT    NOT NULL,
    quelle      TEXT    NOT NULL
);
CREATE INDEX filter_verlauf_filter ON filter_verlauf (firma, typ, filter_nr, id);
CREATE INDEX filter_verlauf_eintrag ON filter_verlauf (firma, typ, filter_nr, nr, id);
