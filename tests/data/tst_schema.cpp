#include "app/startup.h"
#include "data/collation.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/schema.h"
#include "support/testkit.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

// Runs statements on a file through a private connection, in one transaction; "" when they all ran.
QString onFile(const QString& path, const QString& statements) {
    const QString sql = "BEGIN;" + statements + "\n;COMMIT;";
    sqlite3* h = nullptr;
    QString error;
    if (sqlite3_open(QFile::encodeName(path).constData(), &h) != SQLITE_OK) error = "cannot open";
    char* err = nullptr;
    if (error.isEmpty() && sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
        error = QString::fromUtf8(err);
    sqlite3_free(err);
    sqlite3_close(h);
    return error;
}

QVariantList column(const QString& path, const QString& sql) {
    QVariantList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(sql);
            while (q.next()) out << q.value(0);
        }
    }
    QSqlDatabase::removeDatabase("peek");
    return out;
}

int userVersion(const QString& path) { return column(path, "PRAGMA user_version").value(0).toInt(); }

// A portable program folder holding a shop's database as version 1 wrote it: the version-1
// schema and rows of its own.
class VersionOne {
public:
    VersionOne() {
        Db::close();
        usePortableFolder(dir_.path());
        const QString rows = QStringLiteral(
            "INSERT INTO yhsz (yhmc, yhmm) VALUES ('系统管理员', '');"
            "INSERT INTO danwei (mczc, mcdy) VALUES ('老街小卖部', '老街小卖部');"
            "INSERT INTO sp (lb, txm, ppgg, dw, kcsl, kcjg, kcje) VALUES ('饮料', 'KKKL', '可口可乐', '瓶', 240000, 25000, 600000);"
            "INSERT INTO cgglz (dh, rq, kdrq, ghs, hjje, shbj) VALUES ('CGD20240301001', '2024-03-01', '2024-03-01', '百货批发', 600000, '已审核');");
        error_ = onFile(dbPath(), Db::Schema::baseScript() + rows);
    }
    ~VersionOne() { DM1::destroy(); }
    QString dbPath() const { return dir_.filePath(Db::FileName); }
    QString error() const { return error_; }
private:
    QTemporaryDir dir_;
    QString error_;
};

void writeUpgrades(const QString& folder, const QList<QPair<QString, QString>>& files) {
    for (const auto& [name, sql] : files) {
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(sql.toUtf8());
    }
}

const QString AddTag = "ALTER TABLE sp ADD COLUMN tag TEXT NOT NULL DEFAULT '';";
const QString AddAmount = "ALTER TABLE sp ADD COLUMN yj FIXED4 INTEGER NOT NULL DEFAULT 0;"
                          "UPDATE sp SET tag = '常备', yj = kcje;";

QString upgradeBackup(int version) {
    return QDir(Db::backupFolder())
        .filePath(QString("KXR%1-v%2.bak").arg(QDate::currentDate().toString("yyyyMMdd")).arg(version));
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        DM1::destroy();
        Db::setUpgradeFolder({});
    }

    // An older file is copied into the backup folder, then upgraded with its rows intact.
    void upgradesAnOlderFileAfterABackup() {
        VersionOne db;
        QCOMPARE(db.error(), QString());
        QCOMPARE(userVersion(db.dbPath()), 1);
        QTemporaryDir upgrades;
        writeUpgrades(upgrades.path(), {{"0002-goods-tag.sql", AddTag}, {"0003-goods-amount.sql", AddAmount}});
        Db::setUpgradeFolder(upgrades.path());
        QCOMPARE(Db::schemaVersion(), 3);

        QString why;
        QVERIFY2(DM1::create(&why), qPrintable(why));
        QCOMPARE(TestDb::scalar("PRAGMA user_version").toInt(), 3);
        QCOMPARE(dm()->shopText("mczc"), QStringLiteral("老街小卖部"));
        Dataset* sp = dm()->AQsp1;
        sp->open();
        QCOMPARE(sp->recordCount(), 1);
        QCOMPARE(sp->text("ppgg"), QStringLiteral("可口可乐"));
        QCOMPARE(sp->text("kcsl"), QStringLiteral("24"));
        QCOMPARE(sp->text("tag"), QStringLiteral("常备"));
        QCOMPARE(sp->text("yj"), QStringLiteral("60"));   // a decimal column an upgrade declared
        QCOMPARE(TestDb::count("cgglz", "dh='CGD20240301001' and hjje=600000"), 1);

        // The copy taken first is the untouched version-1 file.
        const QString copy = upgradeBackup(1);
        QVERIFY(Db::checkFile(copy, &why));
        QCOMPARE(userVersion(copy), 1);
        QCOMPARE(column(copy, "select ppgg from sp"), QVariantList{"可口可乐"});
        QCOMPARE(column(copy, "select count(*) from pragma_table_info('sp') where name='tag'"), QVariantList{0});

        // Opened again, the file is current: no second copy.
        DM1::destroy();
        QVERIFY(DM1::create());
        QCOMPARE(QDir(Db::backupFolder()).entryList(QDir::Files).size(), 1);
    }

    // The delivered upgrades give an older file's goods their names' sort keys.
    void upgradeGivesGoodsTheirSortKeys() {
        VersionOne db;
        QCOMPARE(db.error(), QString());
        QString why;
        QVERIFY2(DM1::create(&why), qPrintable(why));
        QCOMPARE(TestDb::scalar("select pypx from sp").toByteArray(), Collation::key(QStringLiteral("可口可乐")));
    }

    // Files the program cannot bring up to date are refused with the start-up error and stay
    // as they were; an upgrade that fails leaves nothing of itself behind.
    void refusesWhatItCannotUpgrade_data() {
        QTest::addColumn<int>("fileVersion");
        QTest::addColumn<QStringList>("upgradeFiles");   // name, sql, name, sql, …
        QTest::addColumn<bool>("backupMade");
        QTest::addColumn<QString>("message");   // the start-up error's beginning: it says what happened
        QTest::newRow("newer file") << 4 << QStringList{"0002-a.sql", AddTag, "0003-b.sql", AddAmount} << false
                                    << "数据库文件是新版本软件的数据库（数据库版本 4，本软件只能打开版本 3 及以前的）";
        QTest::newRow("failing upgrade") << 1 << QStringList{"0002-a.sql", AddTag, "0003-b.sql", "UPDATE nosuch SET x=1;"}
                                         << true << "数据库升级失败：";
        QTest::newRow("gap in the upgrades") << 1 << QStringList{"0002-a.sql", AddTag, "0004-b.sql", AddAmount} << false
                                             << "数据库升级文件不连续：0004-b.sql\n软件无法运行";
        QTest::newRow("version zero") << 0 << QStringList{} << false << "数据库文件已损坏，软件无法运行。";
    }
    void refusesWhatItCannotUpgrade() {
        QFETCH(int, fileVersion);
        QFETCH(QStringList, upgradeFiles);
        QFETCH(bool, backupMade);
        QFETCH(QString, message);
        VersionOne db;
        QCOMPARE(db.error(), QString());
        QCOMPARE(onFile(db.dbPath(), QString("PRAGMA user_version = %1").arg(fileVersion)), QString());
        QTemporaryDir upgrades;
        QList<QPair<QString, QString>> files;
        for (int i = 0; i + 1 < upgradeFiles.size(); i += 2) files.append({upgradeFiles[i], upgradeFiles[i + 1]});
        writeUpgrades(upgrades.path(), files);
        Db::setUpgradeFolder(upgrades.path());

        MsgScript msgs;
        QVERIFY(!Startup::createMain());
        QCOMPARE(msgs.texts().size(), 1);
        QVERIFY2(msgs.last().startsWith(message), qPrintable(msgs.last()));
        QCOMPARE(msgs.lastKind(), Msg::Kind::Error);
        QVERIFY(!Db::isOpen());
        QCOMPARE(userVersion(db.dbPath()), fileVersion);
        QCOMPARE(column(db.dbPath(), "select kcsl from sp"), QVariantList{240000});
        QCOMPARE(column(db.dbPath(), "select count(*) from pragma_table_info('sp') where name='tag'"), QVariantList{0});
        QCOMPARE(QFile::exists(upgradeBackup(fileVersion)), backupMade);
    }

    // A new database is the version-1 schema with every upgrade: the delivered database and
    // the tests' alike.
    void newDatabaseHasTheNewestVersion() {
        QTemporaryDir upgrades;
        writeUpgrades(upgrades.path(), {{"0002-goods-tag.sql", AddTag}});
        Db::setUpgradeFolder(upgrades.path());
        TestDb db(false);
        QCOMPARE(userVersion(db.dbPath()), 2);
        QCOMPARE(column(db.dbPath(), "select count(*) from pragma_table_info('sp') where name='tag'"), QVariantList{1});
        Db::setUpgradeFolder({});
        TestDb delivered(false);
        QCOMPARE(userVersion(delivered.dbPath()), Db::schemaVersion());
    }

    // schema.sql is what every version-1 file in the shops holds: a table or column added there
    // would never reach them. Changes go into an upgrade file.
    void versionOneSchemaStaysAsItWas() {
        QTemporaryDir dir;
        const QString path = dir.filePath("v1.db");
        QCOMPARE(onFile(path, Db::Schema::baseScript()), QString());
        const QVariantList shape = column(
            path, "select m.name || ':' || group_concat(p.name || ' ' || p.type || ' ' || p.\"notnull\" || ' ' "
                  "|| ifnull(p.dflt_value, '-') || ' ' || p.pk, ',') from sqlite_schema m, pragma_table_info(m.name) p "
                  "where m.type = 'table' and m.name not like 'sqlite%' group by m.name order by m.name");
        QVariantList indexes = column(path, "select name || ':' || ifnull(sql, '') from sqlite_schema where type='index' order by name");
        QByteArray text;
        for (const QVariant& v : shape + indexes) text += v.toString().toUtf8() + '\n';
        const QByteArray hash = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(16);
        QVERIFY2(hash == "e04e83283bd94f72",
                 "db/schema.sql is version 1: put the change in db/upgrades/NNNN-<what>.sql (" + hash + ")");
    }

    // Datasets know a column's kind by its name alone, so a name means the same in every table.
    void eachColumnNameHasOneKind() {
        TestDb db(false);
        const QVariantList mixed = column(
            db.dbPath(), "select p.name from sqlite_schema m, pragma_table_info(m.name) p where m.type = 'table' "
                         "group by lower(p.name) having count(distinct upper(p.type) = 'FIXED4 INTEGER') > 1");
        QCOMPARE(mixed, QVariantList{});
        QVERIFY(Db::isDecimalColumn("zmaoli"));   // a summary's column, declared by its result table
        QVERIFY(!Db::isDecimalColumn("spid1"));   // an INTEGER that is not a decimal
    }
};

QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
