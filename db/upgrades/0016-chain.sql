-- A chain of shops (连锁经营). lssz holds this database's part in it, one row: js '单店' (a shop
-- on its own), '门店' (a chain shop of code mddm) or '总部' (head office). A chain shop names its
-- head office's server (zbdz host, zbdk port, zbsjk database).
CREATE TABLE lssz (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  js TEXT NOT NULL DEFAULT '单店', mddm TEXT NOT NULL DEFAULT '',
  zbdz TEXT NOT NULL DEFAULT '', zbdk INTEGER NOT NULL DEFAULT 5432, zbsjk TEXT NOT NULL DEFAULT '');
INSERT INTO lssz (js) VALUES ('单店');
-- Head office's shops: the code (mddm, also the schema md_<code> holding its rows), the name,
-- the shop server's address (dz host, dk port, sjk database) and the day it joined.
CREATE TABLE lsmd (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  mddm TEXT NOT NULL DEFAULT '', mc TEXT NOT NULL DEFAULT '',
  dz TEXT NOT NULL DEFAULT '', dk INTEGER NOT NULL DEFAULT 5432, sjk TEXT NOT NULL DEFAULT '',
  rq TEXT NOT NULL DEFAULT '');
CREATE UNIQUE INDEX lsmd_mddm ON lsmd(mddm);
-- Head office's schema version (bb, one row): head office keeps its own here and sends it down
-- with the catalogue, so a chain shop's program upgrades only once head office has.
CREATE TABLE lsbb (id INTEGER PRIMARY KEY AUTOINCREMENT, bb INTEGER NOT NULL DEFAULT 0);
INSERT INTO lsbb (bb) VALUES (0);
