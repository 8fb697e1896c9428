-- Stocktakes (库存盘点): a count (kcpd) with one row per goods on its sheet (kcpdmx). The book
-- quantity is the stock when the sheet was made; the counted quantity is NULL until counted.
-- A posted count names the stock movement slip (YDD, reason "盘点") that carried its differences.
CREATE TABLE kcpd (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  rq TEXT NOT NULL DEFAULT '', lb TEXT NOT NULL DEFAULT '', zhidan TEXT NOT NULL DEFAULT '',
  zt TEXT NOT NULL DEFAULT '未过账', dh TEXT NOT NULL DEFAULT '', gzrq TEXT NOT NULL DEFAULT '',
  wpgl INTEGER NOT NULL DEFAULT 0);
CREATE INDEX kcpd_zt ON kcpd(zt);
CREATE TABLE kcpdmx (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  pdid INTEGER NOT NULL DEFAULT 0,
  txm TEXT NOT NULL DEFAULT '', ppgg TEXT NOT NULL DEFAULT '', dw TEXT NOT NULL DEFAULT '',
  zmsl FIXED4 INTEGER NOT NULL DEFAULT 0, pdsl FIXED4 INTEGER);
CREATE INDEX kcpdmx_pdid ON kcpdmx(pdid);
