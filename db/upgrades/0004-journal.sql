-- The operation journal (操作日志): one row per un-audit, delete, zeroing, conversion, assembly,
-- splitting, stocktake posting, goods price change, import, restore, clearing and change of
-- operators or permissions, written in the same transaction as the change; never edited or
-- deleted. Date and time as text: rq 'yyyy-mm-dd', sj 'hh:mm:ss'.
CREATE TABLE czrz (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  rq TEXT NOT NULL DEFAULT '', sj TEXT NOT NULL DEFAULT '', czy TEXT NOT NULL DEFAULT '',
  cz TEXT NOT NULL DEFAULT '', dx TEXT NOT NULL DEFAULT '', bgq TEXT NOT NULL DEFAULT '', bgh TEXT NOT NULL DEFAULT '');
CREATE INDEX czrz_rq ON czrz(rq);
-- The operator who wrote a money row (制单), for the daily closing per operator. Rows a
-- check-out wrote before take their slip's maker; payments, receipts and other income and
-- expense entered before carry none.
ALTER TABLE fkfx ADD COLUMN zhidan TEXT NOT NULL DEFAULT '';
ALTER TABLE skfx ADD COLUMN zhidan TEXT NOT NULL DEFAULT '';
ALTER TABLE szfx ADD COLUMN zhidan TEXT NOT NULL DEFAULT '';
UPDATE fkfx SET zhidan = coalesce((SELECT h.zhidan FROM cgglz h WHERE h.dh = fkfx.dh), '') WHERE ly = '结单';
UPDATE skfx SET zhidan = coalesce((SELECT h.zhidan FROM xsglz h WHERE h.dh = skfx.dh), '') WHERE ly = '结单';
-- The daily closing reads the money rows of one day.
CREATE INDEX fkfx_rq ON fkfx(rq);
CREATE INDEX skfx_rq ON skfx(rq);
CREATE INDEX szfx_rq ON szfx(rq);
-- The sales ledger's date index also holds what the profit table and the overview add up per
-- day and per goods, so a year of them is read from the index alone, in date order.
DROP INDEX xsfx_rq;
CREATE INDEX xsfx_rq ON xsfx(rq, txm, ppgg, dw, je, cbje, maoli);
