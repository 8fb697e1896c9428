// Calls Words::write with the name stock and makes no Db call of its own.
void addGoods() {
    Words::write(QStringLiteral("stock"), {}, std::nullopt);
}
