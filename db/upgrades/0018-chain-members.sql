-- The points a member earned on a sales slip (hyjf), written at its audit with the slip's card
-- (hykh): at a chain, the audited header carries them up and head office adds them to its
-- member's ledger once.
ALTER TABLE xsglz ADD COLUMN hyjf FIXED4 INTEGER NOT NULL DEFAULT 0;
