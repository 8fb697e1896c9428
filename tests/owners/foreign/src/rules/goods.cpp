// Inserts a row into goods, then sets n to zero in a stock row chosen by id.
void addGoods() {
    Db::insert(QStringLiteral("insert into goods (name) values (?)"), {});
    Db::exec(QStringLiteral("update stock set n=0 where id=?"), {});
}
