-- korvexd store, version 6: master data from files and the tills' folder.
-- A user imported from a file has no password until an administrator sets one
-- (korvexd --set-password), so passwort_hash may be NULL; such a user cannot sign on.
-- SQLite drops NOT NULL only by making the table anew. sortiment_kassa.anzahl is the
-- number of entries written to the tills' folder (NULL: korvexd published nowhere).

CREATE TABLE personal_neu (
    firma         TEXT    NOT NULL REFERENCES firma(firma),
    code          TEXT    NOT NULL,
    passwort_hash TEXT,
    aktiv         TEXT    NOT NULL,
    pname         TEXT    NOT NULL,
    pnr           INTEGER NOT NULL,
    abtnr         INTEGER NOT NULL,
    dw            TEXT    NOT NULL,
    bergrp        TEXT    NOT NULL,
    PRIMARY KEY (firma, code)
);
INSERT INTO personal_neu (firma, code, passwort_hash, aktiv, pname, pnr, abtnr, dw, bergrp)
    SELECT firma, code, passwort_hash, aktiv, pname, pnr, abtnr, dw, bergrp FROM personal;
DROP TABLE personal;
ALTER TABLE personal_neu RENAME TO personal;

ALTER TABLE sortiment_kassa ADD COLUMN anzahl INTEGER;
