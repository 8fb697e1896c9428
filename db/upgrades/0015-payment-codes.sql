-- The shop's own collection code of a payment method (收款码), shown large on the customer
-- screen as the cashier picks the method at the till: skmwz the text behind a code, drawn as a
-- QR code; skmtp the picture of one (an image file's bytes, kept here so every till has it).
-- At most one of the two; neither: the method has no code.
ALTER TABLE skfs ADD COLUMN skmwz TEXT NOT NULL DEFAULT '';
ALTER TABLE skfs ADD COLUMN skmtp BLOB;
