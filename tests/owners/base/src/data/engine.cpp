// Deletes every row of the stock table through the unqualified exec call.
void restore() { exec("delete from stock"); }
