-- Payment methods (收款方式): the administrator's list. mc the name that money rows copy; lx the
-- rule the method follows ('' a plain amount; methods that spend from a ledger of their own
-- name theirs); zl gives change; qx counts in the cash drawer; yc hidden from new entries; xh
-- the order, which is also the key of its line in the settle panel.
CREATE TABLE skfs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  mc TEXT NOT NULL DEFAULT '', lx TEXT NOT NULL DEFAULT '',
  zl INTEGER NOT NULL DEFAULT 0, qx INTEGER NOT NULL DEFAULT 0, yc INTEGER NOT NULL DEFAULT 0,
  xh INTEGER NOT NULL DEFAULT 0);
INSERT INTO skfs (mc, zl, qx, xh) VALUES ('现金', 1, 1, 1);
INSERT INTO skfs (mc, xh) VALUES ('微信', 2);
INSERT INTO skfs (mc, xh) VALUES ('支付宝', 3);
INSERT INTO skfs (mc, xh) VALUES ('银行卡', 4);
INSERT INTO skfs (mc, xh) VALUES ('其他', 5);

-- Shifts (交班) of one till (dn, this PC's name) and operator: the float (byj) put in the
-- drawer at the start, the times, and '当班' until handed over ('已交班'). One open shift per
-- PC and operator. jbmx holds the handover's count per method: expected (yq), counted (sd)
-- and their difference (ce, counted − expected).
CREATE TABLE jb (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  dn TEXT NOT NULL DEFAULT '', czy TEXT NOT NULL DEFAULT '',
  kssj TEXT NOT NULL DEFAULT '', jssj TEXT NOT NULL DEFAULT '',
  byj FIXED4 INTEGER NOT NULL DEFAULT 0, zt TEXT NOT NULL DEFAULT '当班');
CREATE UNIQUE INDEX jb_open ON jb(dn, czy) WHERE zt = '当班';
CREATE TABLE jbmx (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  jbid INTEGER NOT NULL DEFAULT 0, fs TEXT NOT NULL DEFAULT '',
  yq FIXED4 INTEGER NOT NULL DEFAULT 0, sd FIXED4 INTEGER NOT NULL DEFAULT 0, ce FIXED4 INTEGER NOT NULL DEFAULT 0);
CREATE INDEX jbmx_jbid ON jbmx(jbid);

-- Every money row names its method (fs, a copy of skfs.mc) and may carry a reference (ckh: a
-- scanned payment code, the card terminal's slip number), the PC that wrote it (dn) and the
-- shift it fell in (bc, jb.id; 0 for none). A check-out's cash row keeps what was handed over
-- (sx): the change is sx − je. Rows written before there were methods were cash.
ALTER TABLE skfx ADD COLUMN fs TEXT NOT NULL DEFAULT '现金';
ALTER TABLE skfx ADD COLUMN ckh TEXT NOT NULL DEFAULT '';
ALTER TABLE skfx ADD COLUMN sx FIXED4 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE skfx ADD COLUMN dn TEXT NOT NULL DEFAULT '';
ALTER TABLE skfx ADD COLUMN bc INTEGER NOT NULL DEFAULT 0;
ALTER TABLE fkfx ADD COLUMN fs TEXT NOT NULL DEFAULT '现金';
ALTER TABLE fkfx ADD COLUMN ckh TEXT NOT NULL DEFAULT '';
ALTER TABLE fkfx ADD COLUMN dn TEXT NOT NULL DEFAULT '';
ALTER TABLE fkfx ADD COLUMN bc INTEGER NOT NULL DEFAULT 0;
ALTER TABLE szfx ADD COLUMN fs TEXT NOT NULL DEFAULT '现金';
ALTER TABLE szfx ADD COLUMN ckh TEXT NOT NULL DEFAULT '';
ALTER TABLE szfx ADD COLUMN dn TEXT NOT NULL DEFAULT '';
ALTER TABLE szfx ADD COLUMN bc INTEGER NOT NULL DEFAULT 0;
CREATE INDEX skfx_bc ON skfx(bc);
CREATE INDEX fkfx_bc ON fkfx(bc);
CREATE INDEX szfx_bc ON szfx(bc);
