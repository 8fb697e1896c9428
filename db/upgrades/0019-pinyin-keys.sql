-- Each goods row's sort key of its name (Collation::key: the collator's version, ICU's key,
-- then the name), so that lists put 100,000s of goods in pinyin order by comparing bytes
-- instead of making a key per row at every opening. The program fills it for the rows there
-- are once this has run, and writes it with every name it writes.
ALTER TABLE sp ADD COLUMN pypx BLOB;
