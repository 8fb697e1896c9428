-- A posted stocktake's slip has the movement reason "盘点", which posting now adds to the
-- movement reasons; a shop that posted stocktakes before gets it here.
INSERT INTO rklx (lx) SELECT '盘点'
  WHERE EXISTS (SELECT 1 FROM rkglz WHERE lx='盘点') AND NOT EXISTS (SELECT 1 FROM rklx WHERE lx='盘点');
