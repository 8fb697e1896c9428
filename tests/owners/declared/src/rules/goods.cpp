// Writes: goods, stock
void addGoods(const QString& table) {
    Db::exec(QStringLiteral("delete from %1 where id=?").arg(table), {});
}
