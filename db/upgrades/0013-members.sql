-- Members (会员). A level (hydj) gives its members a discount rate on the retail price (zk: the
-- share paid, 0.95 for 9.5折, 1 for none) and/or the goods' member price (yhyj = 1). The points
-- rule (hycs, one row): jfbl points earned per yuan paid, jfdx yuan one point is worth when paid with.
CREATE TABLE hydj (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  mc TEXT NOT NULL DEFAULT '', zk FIXED4 INTEGER NOT NULL DEFAULT 10000, yhyj INTEGER NOT NULL DEFAULT 1,
  bz TEXT NOT NULL DEFAULT '');
INSERT INTO hydj (mc, zk, yhyj) VALUES ('普通会员', 10000, 1);
CREATE TABLE hycs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  jfbl FIXED4 INTEGER NOT NULL DEFAULT 10000, jfdx FIXED4 INTEGER NOT NULL DEFAULT 100);
INSERT INTO hycs (jfbl, jfdx) VALUES (10000, 100);

-- A member: card number (hykh, scanned at the till), mobile (sj), name (xm) and its pinyin
-- initials (pym, for the search), level by name (dj), birthday (sr 'yyyy-mm-dd' or ''), the day
-- the card was made (rq). jf and czye are the points and stored value balances: each is always
-- the sum of its ledger's rows for the member, written with them in one transaction.
CREATE TABLE hy (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  hykh TEXT NOT NULL DEFAULT '', sj TEXT NOT NULL DEFAULT '', xm TEXT NOT NULL DEFAULT '',
  pym TEXT NOT NULL DEFAULT '', dj TEXT NOT NULL DEFAULT '', sr TEXT NOT NULL DEFAULT '',
  rq TEXT NOT NULL DEFAULT '', bz TEXT NOT NULL DEFAULT '',
  jf FIXED4 INTEGER NOT NULL DEFAULT 0 CHECK (jf >= 0), czye FIXED4 INTEGER NOT NULL DEFAULT 0 CHECK (czye >= 0));
CREATE UNIQUE INDEX hy_hykh ON hy(hykh COLLATE NOCASE);
CREATE INDEX hy_sj ON hy(sj);

-- The points ledger (jfmx) and the stored value ledger (czmx): one row per change with the slip
-- or voucher (dh) that made it and its kind (lx: 消费积分, 积分抵现, 充值, 储值消费, 反审, 调整);
-- jf and je are the change (below zero: taken off). A top-up records the money taken (ss), the
-- bonus given with it (zs) and the method it was paid by (fs).
CREATE TABLE jfmx (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  hyid INTEGER NOT NULL DEFAULT 0, rq TEXT NOT NULL DEFAULT '', sj TEXT NOT NULL DEFAULT '',
  dh TEXT NOT NULL DEFAULT '', lx TEXT NOT NULL DEFAULT '', jf FIXED4 INTEGER NOT NULL DEFAULT 0,
  je FIXED4 INTEGER NOT NULL DEFAULT 0, czy TEXT NOT NULL DEFAULT '', bz TEXT NOT NULL DEFAULT '');
CREATE INDEX jfmx_hyid ON jfmx(hyid, rq);
CREATE INDEX jfmx_dh ON jfmx(dh);
CREATE TABLE czmx (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  hyid INTEGER NOT NULL DEFAULT 0, rq TEXT NOT NULL DEFAULT '', sj TEXT NOT NULL DEFAULT '',
  dh TEXT NOT NULL DEFAULT '', lx TEXT NOT NULL DEFAULT '', je FIXED4 INTEGER NOT NULL DEFAULT 0,
  ss FIXED4 INTEGER NOT NULL DEFAULT 0, zs FIXED4 INTEGER NOT NULL DEFAULT 0, fs TEXT NOT NULL DEFAULT '',
  czy TEXT NOT NULL DEFAULT '', bz TEXT NOT NULL DEFAULT '');
CREATE INDEX czmx_hyid ON czmx(hyid, rq);
CREATE INDEX czmx_dh ON czmx(dh);

-- Goods may have a member price (会员价, 0 for none).
ALTER TABLE sp ADD COLUMN hyj FIXED4 INTEGER NOT NULL DEFAULT 0;

-- Promotions (促销, cx). lx '特价': goods spid at the price jg; '折扣': the goods of category lb
-- ('' for all goods) at the share zk of the retail price; '第N件': every ns-th unit of goods spid
-- on a slip at the price jg, or at the share zk of the retail price when jg is 0. In force from
-- ksrq to jsrq (both days), optionally only from kssj to jssj ('hh:mm', the end not included) and
-- on the weekdays xq ('1'..'7', Monday 1; '' for every day), for members only when hyxs = 1;
-- ty = 1 once stopped. txm, ppgg, dw name the goods as they were chosen.
CREATE TABLE cx (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  mc TEXT NOT NULL DEFAULT '', lx TEXT NOT NULL DEFAULT '', spid INTEGER NOT NULL DEFAULT 0,
  txm TEXT NOT NULL DEFAULT '', ppgg TEXT NOT NULL DEFAULT '', dw TEXT NOT NULL DEFAULT '', lb TEXT NOT NULL DEFAULT '',
  jg FIXED4 INTEGER NOT NULL DEFAULT 0, zk FIXED4 INTEGER NOT NULL DEFAULT 0, ns INTEGER NOT NULL DEFAULT 0,
  ksrq TEXT NOT NULL DEFAULT '', jsrq TEXT NOT NULL DEFAULT '', kssj TEXT NOT NULL DEFAULT '', jssj TEXT NOT NULL DEFAULT '',
  xq TEXT NOT NULL DEFAULT '', hyxs INTEGER NOT NULL DEFAULT 0, ty INTEGER NOT NULL DEFAULT 0, bz TEXT NOT NULL DEFAULT '');
CREATE INDEX cx_rq ON cx(jsrq, ksrq);

-- A sales slip names its member (hyid, 0 for none; hykh the card as it was). A sales line names
-- the rule that priced it (jgly: '' the retail price, 会员价, 会员9折, or the promotion's kind
-- and name) and the promotion (cxid, 0 for none); a working line whose price was typed or
-- came from a scale's label keeps it (gd = 1) when the slip's lines are priced again.
ALTER TABLE xsglz ADD COLUMN hyid INTEGER NOT NULL DEFAULT 0;
ALTER TABLE xsglz ADD COLUMN hykh TEXT NOT NULL DEFAULT '';
ALTER TABLE xsglc ADD COLUMN jgly TEXT NOT NULL DEFAULT '';
ALTER TABLE xsglc ADD COLUMN cxid INTEGER NOT NULL DEFAULT 0;
ALTER TABLE xsglc ADD COLUMN gd INTEGER NOT NULL DEFAULT 0;
ALTER TABLE xsfx ADD COLUMN jgly TEXT NOT NULL DEFAULT '';
ALTER TABLE xsfx ADD COLUMN cxid INTEGER NOT NULL DEFAULT 0;
CREATE INDEX xsfx_cxid ON xsfx(cxid, rq) WHERE cxid > 0;
