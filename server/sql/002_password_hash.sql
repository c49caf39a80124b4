-- korvexd store, version 2: passwords are kept as salted Argon2id hashes
-- (libsodium's "$argon2id$..." text form) and are never looked up by value.
-- korvexd hashes the plain passwords of a version-1 database in place, in the same
-- transaction as these statements (SqlStore's step after version 2).

DROP INDEX personal_passwort;
ALTER TABLE personal RENAME COLUMN passwort TO passwort_hash;
