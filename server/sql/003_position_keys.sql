-- Position keys of filter entries are never reused. Each filter remembers the highest key it
-- has handed out, so an entry that is removed and added again gets a new key, and a resent
-- deletion naming the old key cannot remove the new entry.
ALTER TABLE filter ADD COLUMN letzte_pos INTEGER NOT NULL DEFAULT 0;
UPDATE filter SET letzte_pos = (SELECT COALESCE(MAX(pos), 0) FROM filter_eintrag WHERE filter_id = filter.id);
