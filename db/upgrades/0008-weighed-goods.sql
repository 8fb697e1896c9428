-- Weighed goods (计重, jz = 1) are sold by the weight a label scale prints into its barcode;
-- the scale knows them by their PLU number (plu, 0 for none), which names one goods row at most.
ALTER TABLE sp ADD COLUMN jz INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sp ADD COLUMN plu INTEGER NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX sp_plu ON sp(plu) WHERE plu > 0;
-- The barcode formats of the shop's label scales (条码秤设置): a label of tmcd digits (13 or 18)
-- starts with the flag digits bzw ("2", "21", or a range "20-29"), then pluws digits of PLU,
-- then the first part nr1 ("重量" weight in kg or "金额" amount in yuan: ws1 digits of which
-- xs1 are decimals), an optional second part (nr2 '' for none), and the check digit when jym = 1.
CREATE TABLE tmcgs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  mc TEXT NOT NULL DEFAULT '', tmcd INTEGER NOT NULL DEFAULT 13, bzw TEXT NOT NULL DEFAULT '',
  pluws INTEGER NOT NULL DEFAULT 5,
  nr1 TEXT NOT NULL DEFAULT '', ws1 INTEGER NOT NULL DEFAULT 0, xs1 INTEGER NOT NULL DEFAULT 0,
  nr2 TEXT NOT NULL DEFAULT '', ws2 INTEGER NOT NULL DEFAULT 0, xs2 INTEGER NOT NULL DEFAULT 0,
  jym INTEGER NOT NULL DEFAULT 1);
