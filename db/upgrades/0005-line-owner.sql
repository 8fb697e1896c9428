-- Working lines belong to the slip window that made them: hh holds its owner (the program's
-- session token, "/", the window), '' once the lines are saved. Two PCs editing slips under
-- the same proposed number never see, save or recover each other's unsaved lines.
ALTER TABLE cgglc ADD COLUMN hh TEXT NOT NULL DEFAULT '';
ALTER TABLE xsglc ADD COLUMN hh TEXT NOT NULL DEFAULT '';
ALTER TABLE rkglc ADD COLUMN hh TEXT NOT NULL DEFAULT '';
