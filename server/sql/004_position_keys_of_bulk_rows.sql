-- korvexd store, version 4: every filter's letzte_pos is at least its highest key.
-- Databases filled in bulk at version 3 (the demo data) kept letzte_pos at 0 next to
-- their entries; a new entry takes the key after letzte_pos, so that must cover them.

UPDATE filter SET letzte_pos = MAX(letzte_pos, (SELECT COALESCE(MAX(pos), 0) FROM filter_eintrag WHERE filter_id = filter.id));
