-- The summaries per party and per handler add up the same sums per goods within each group:
-- an index leading with the group and holding the sums lets them read the index alone, the
-- rows already in group order, instead of fetching every ledger row and sorting it. Run over a
-- database that has them already, it changes nothing.
CREATE INDEX IF NOT EXISTS cgfx_ghs_sum ON cgfx(ghs, txm, ppgg, dw, sl, je);
CREATE INDEX IF NOT EXISTS cgfx_jsr_sum ON cgfx(jsr, txm, ppgg, dw, sl, je);
CREATE INDEX IF NOT EXISTS xsfx_kh_sum ON xsfx(kh, txm, ppgg, dw, sl, je, cbje, maoli);
CREATE INDEX IF NOT EXISTS xsfx_jsr_sum ON xsfx(jsr, txm, ppgg, dw, sl, je, cbje, maoli);
CREATE INDEX IF NOT EXISTS rkfx_lx_sum ON rkfx(lx, txm, ppgg, dw, sl, je);
CREATE INDEX IF NOT EXISTS rkfx_jsr_sum ON rkfx(jsr, txm, ppgg, dw, sl, je);
