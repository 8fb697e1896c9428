// Sends an update of stock's n column, keyed by id, through Db::exec with an empty argument list.
void setStock() {
    Db::exec(QStringLiteral("update stock set n=? where id=?"), {});
}
