-- Transfers between the shops of a chain (调拨). A transfer-out is a movement slip (rkglz) of
-- reason '调拨出库' naming the shop it goes to in dbmd; the receipt at that shop is a movement of
-- reason '调拨入库' naming the shop it came from (dbmd) and the transfer-out's number there (dbdh).
-- A transfer is received once: a shop holds one receipt per transfer.
ALTER TABLE rkglz ADD COLUMN dbmd TEXT NOT NULL DEFAULT '';
ALTER TABLE rkglz ADD COLUMN dbdh TEXT NOT NULL DEFAULT '';
CREATE UNIQUE INDEX rkglz_dbdh ON rkglz(dbmd, dbdh) WHERE dbdh <> '';
-- Head office's transfers, one row per line of an audited transfer-out (written at head office
-- as the shops' books arrive; sent down to the two shops concerned): from shop dcmd, its number
-- dh, to shop drmd, the goods, the quantity sent (sl, positive) at the sending shop's cost (jg,
-- je); once received, the receipt's number shdh and day shrq.
CREATE TABLE lsdb (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  dcmd TEXT NOT NULL DEFAULT '', dh TEXT NOT NULL DEFAULT '', drmd TEXT NOT NULL DEFAULT '', rq TEXT NOT NULL DEFAULT '',
  txm TEXT NOT NULL DEFAULT '', ppgg TEXT NOT NULL DEFAULT '', dw TEXT NOT NULL DEFAULT '',
  sl FIXED4 INTEGER NOT NULL DEFAULT 0, jg FIXED4 INTEGER NOT NULL DEFAULT 0, je FIXED4 INTEGER NOT NULL DEFAULT 0,
  shdh TEXT NOT NULL DEFAULT '', shrq TEXT NOT NULL DEFAULT '');
CREATE INDEX lsdb_dh ON lsdb(dcmd, dh);
CREATE INDEX lsdb_drmd ON lsdb(drmd, shdh);
