-- Minimum and maximum stock per goods (库存下限, 库存上限); 0 sets no limit. The stock alert
-- lists the goods below their minimum and those above their maximum.
ALTER TABLE sp ADD COLUMN kcxx FIXED4 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sp ADD COLUMN kcsx FIXED4 INTEGER NOT NULL DEFAULT 0;
