-- korvexd store on PostgreSQL, version 6: as server/sql/006_masterdata.sql. A user
-- imported from a file has no password hash until one is set; sortiment_kassa.anzahl is
-- the number of entries written to the tills' folder (NULL: published nowhere).

ALTER TABLE personal ALTER COLUMN passwort_hash DROP NOT NULL;
ALTER TABLE sortiment_kassa ADD COLUMN anzahl BIGINT;
