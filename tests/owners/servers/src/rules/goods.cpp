// Writes: servers (a setup over an administrator's connection)
void join(Admin& a) {
    a.exec(QStringLiteral("delete from stock"));
    Db::exec(QStringLiteral("insert into goods (name) values (?)"), {});
}
