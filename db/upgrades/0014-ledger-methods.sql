-- The two methods that spend a member's ledger, offered at the till's settle panel once a
-- member is attached: 储值卡 (stored value) and 积分 (points). After the methods a shop already
-- keeps, so no settle-panel key moves; a shop that made a method of the same name keeps its own.
INSERT INTO skfs (mc, lx, xh)
  SELECT '储值卡', '储值卡', (SELECT coalesce(max(xh), 0) + 1 FROM skfs)
  WHERE NOT EXISTS (SELECT 1 FROM skfs WHERE mc = '储值卡');
INSERT INTO skfs (mc, lx, xh)
  SELECT '积分', '积分', (SELECT coalesce(max(xh), 0) + 1 FROM skfs)
  WHERE NOT EXISTS (SELECT 1 FROM skfs WHERE mc = '积分');
