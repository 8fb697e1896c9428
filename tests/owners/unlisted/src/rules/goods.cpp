// Deletes a row of the prices table by id through Db::exec.
void addGoods() {
    Db::exec(QStringLiteral("delete from prices where id=?"), {});
}
