// Inserts a row into goods, then calls Words::write with the name words.
void addGoods() {
    Db::insert(QStringLiteral("insert into goods (name) values (?)"), {});
    Words::write(QStringLiteral("words"), {}, std::nullopt);
}
