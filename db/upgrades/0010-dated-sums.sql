-- Each ledger's date index also holds the goods key and the quantity and amount: the
-- 商品进销存统计表 over a month reads that month's rows from the index alone, however many
-- years the ledgers hold before it.
DROP INDEX cgfx_rq;
CREATE INDEX cgfx_rq ON cgfx(rq, txm, ppgg, dw, sl, je);
DROP INDEX xsfx_rq;
CREATE INDEX xsfx_rq ON xsfx(rq, txm, ppgg, dw, sl, je, cbje, maoli);
DROP INDEX rkfx_rq;
CREATE INDEX rkfx_rq ON rkfx(rq, txm, ppgg, dw, sl, je);
