-- Money rows written by a slip's check-out carry ly = '结单'; payments and receipts entered in
-- the finance windows carry none, so that un-auditing a slip never deletes or rewrites them.
-- The rows a check-out wrote before are known by the remark it gives them.
ALTER TABLE fkfx ADD COLUMN ly TEXT NOT NULL DEFAULT '';
ALTER TABLE skfx ADD COLUMN ly TEXT NOT NULL DEFAULT '';
UPDATE fkfx SET ly = '结单' WHERE bz = '采购业务';
UPDATE skfx SET ly = '结单' WHERE bz IN ('零售业务', '批发业务');
