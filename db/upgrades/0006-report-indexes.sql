-- The sales summary per goods adds up quantity, amount, cost and profit: with cost and profit
-- in the goods-key index too, it reads the index alone instead of fetching every ledger row.
DROP INDEX xsfx_sum;
CREATE INDEX xsfx_sum ON xsfx(txm, ppgg, dw, sl, je, cbje, maoli);
