// Restore, compaction and clearing of the database.
#include "ui/admin/backup.h"
#include "domain/admin/changes.h"
#include "data/dbfile.h"
#include "ui/admin/maintenance.h"
#include "ui/admin/operators.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/schema.h"
#include "ui/records/stockwindows.h"
#include "support/pgcluster.h"
#include "support/testkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <sqlite3.h>
#include <QtTest>

namespace {

// Name of the operator whose rows in yhsz and quanxian are expected to survive clearing of the
// basic group; clearGroup looks them up by this name.
const QString AdminName = QStringLiteral("系统管理员");

// One sp row with the name as both txm and ppgg, and the same stock figures as the goods row of
// fillEveryTable, so checks can compare kcsl against 50000 and kcje against 125000.
void addGoods(const QString& name) {
    TestDb::exec("insert into sp (txm, ppgg, dw, kcsl, kcjg, kcje) values (?, ?, '个', 50000, 25000, 125000)",
                 {name, name});
}

// Reads ppgg of each sp row through the shared dataset dm()->AQ1; ordering by id gives insertion
// order, so an expected list such as {"甲", "丙"} also checks which row was added first.
QStringList goods() {
    QStringList out;
    Dataset* ds = dm()->AQ1;
    // The shared dataset's SQL is cleared before add, so no text left by another caller runs with
    // this query.
    ds->clearSql();
    ds->add("select ppgg from sp order by id");
    ds->open();
    for (ds->first(); !ds->eof(); ds->next()) out << ds->text(0);
    return out;
}

// Runs SQL on a file through a private connection.
bool onFile(const QString& path, const QStringList& statements) {
    // A fresh UUID as connection name keeps this connection apart from the program's own one and
    // from earlier calls.
    const QString name = QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        // With ok already false, && skips exec: after a failed open or statement, the remaining
        // statements are not run and the call returns false.
        for (const QString& s : statements) ok = ok && q.exec(s);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Creates the backup folder if it is missing and returns the path of a file name inside it; the
// file itself is not created, which the "missing" row of restoreRefused relies on.
QString backupFile(const QString& name) {
    QDir().mkpath(Db::backupFolder());
    return QDir(Db::backupFolder()).filePath(name);
}

// The database under the program's file name opens and is sound.
void verifyWorkingDatabase() {
    QString why;
    // A file must also pass the engine's own check; the server looks after its own files.
    if (!testOnServer()) QVERIFY2(Db::checkFile(Db::databasePath(), &why), qPrintable(why));
    // Closing and reopening makes Db::open read the file as it now is on disk rather than reuse
    // the connection left by a restore or compaction.
    Db::close();
    QVERIFY2(Db::open(&why), qPrintable(why));
    // Restore tests set the shop name to '别的店' before restoring, so finding '柯星商店' here shows
    // danwei came back from the file.
    QCOMPARE(dm()->shop()->text("mczc"), QString("柯星商店"));
}

// Installs a DbFile replacer for its lifetime and resets it to nullptr on destruction, so a
// failing replacer does not leak into the next test; the tests count its calls as renames.
struct ReplacerScope {
    explicit ReplacerScope(DbFile::Replacer r) { DbFile::setReplacer(std::move(r)); }
    ~ReplacerScope() { DbFile::setReplacer(nullptr); }
};

void showActive(QWidget* w) {
    w->show();
    // Making the window active lets pressKey and button clicks reach it as they would for a user.
    QApplication::setActiveWindow(w);
}

// Table names in the order of the five clearing groups of clearGroup_data, followed by yhsz,
// quanxian and danwei, which no group lists; used to fill tables, to check counts after clearing
// and to check the tables named by a restore notice.
const QStringList& allTables() {
    static const QStringList t = {"ghs", "kh", "yg", "sp", "lb", "dw", "yhsz", "quanxian",
                                  "cgglz", "cgglc", "cgfx", "cghz",
                                  "xsglz", "xsglc", "xsfx", "xshz", "xstj3",
                                  "kctj", "zu", "chai", "rkglz", "rkglc", "rkfx", "rkhz", "rklx", "kcpd", "kcpdmx",
                                  "fkfx", "skfx", "szxm", "szfx", "jb", "jbmx", "danwei"};
    return t;
}

// One row in every table, another operator with a grant, and goods with stock.
void fillEveryTable() {
    for (const QString& t : allTables()) {
        // danwei is skipped because it already holds the shop row (clearGroup expects one row
        // there), and yhsz, quanxian and sp get the specific rows below.
        if (t == "danwei" || t == "yhsz" || t == "quanxian" || t == "sp") continue;
        // The three slip header tables get a number in dh; every other table gets a row of
        // defaults.
        if (t == "cgglz" || t == "xsglz" || t == "rkglz") TestDb::exec("insert into " + t + " (dh) values ('X001')");
        else TestDb::exec("insert into " + t + " default values");
    }
    // Besides the stock figures of addGoods this row has jj 20000, so clearing stock can be
    // checked to keep jj and kcjg while zeroing kcsl and kcje.
    TestDb::exec("insert into sp (txm, ppgg, dw, jj, kcsl, kcjg, kcje) values ('A1', '甲', '个', 20000, 50000, 25000, 125000)");
    // A second operator with one grant: clearGroup counts 13 grants before basic clearing and 12
    // after, so the test database gives the administrator 12 and basic clearing must remove just
    // this operator's row and grant.
    TestDb::exec("insert into yhsz (yhmc, yhmm) values ('张三', '')");
    TestDb::exec("insert into quanxian (yh, qx) values ('张三', '采购开单')");
}

} // namespace

// Each slot builds its own TestDb, so tests share no rows; the *_data slots feed rows to the slot
// of the same name, which QtTest runs once per row.
class TstMaintenance : public QObject {
    Q_OBJECT
private slots:
    void restoreRefused_data();
    void restoreRefused();
    void restoreAsksFirst();
    void restoreBackupCompactKeepsRestoredData();
    void restoreTellsTheListsAndTheCaption();
    void restoreUpgradesAnOlderBackup();
    void interrupted_data();
    void interrupted();
    void compactionCancelled();
    void clearGroup_data();
    void clearGroup();
    void failingGroupIsRolledBack();
    void clearingWaitsForOtherPcs();
    void restoreWaitsForOtherPcs();
};

// ---------------------------------------------------------------- restore

// The refusal says why on its second line.
void TstMaintenance::restoreRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    // On the server both rows that run (text and missing) expect this one message, because the
    // server does not tell those cases apart.
    const QString notOurs = testOnServer() ? "备份文件不是本软件的数据库备份" : "";
    QTest::newRow("not a database") << "text" << (testOnServer() ? notOurs : "不是数据库文件");
    QTest::newRow("foreign SQLite file") << "foreign" << "不是本软件的数据库";
    QTest::newRow("truncated backup") << "truncated" << "不是数据库文件";
    QTest::newRow("newer schema") << "newer" << "数据库版本不符";
    QTest::newRow("missing file") << "missing" << (testOnServer() ? notOurs : "文件不存在");
    // Unlike the foreign row with application_id 7, this id passes identification, so the refusal
    // comes later, from the upgrade failing on the first table the file lacks.
    QTest::newRow("our id, only the shop table") << "shop only" << "备份文件无法升级：no such table: fkfx";
    QTest::newRow("a column missing") << "column missing" << "数据库的表或列与本软件不符";
    QTest::newRow("a trigger of its own") << "trigger" << "数据库的表或列与本软件不符";
    // The path leaves the backup folder for Db::FileName one level up, which the restore refuses
    // as the working database itself.
    QTest::newRow("the database itself") << "itself" << "不可从数据库文件本身恢复";
}

void TstMaintenance::restoreRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, why);
    // The server restores its own dumps only (tst_postgres): of these only text and a missing file apply.
    if (testOnServer() && kind != "text" && kind != "missing") QSKIP("a SQLite file of its kind is no server backup");
    TestDb db;
    // Every kind writes to or points at this one file; "missing" leaves it uncreated, so the
    // restore finds no file.
    QString file = backupFile("KXR20140101.bak");
    if (kind == "text") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("这不是数据库\n");
    } else if (kind == "foreign") {
        QVERIFY(onFile(file, {"PRAGMA application_id = 7", "create table danwei (mczc text)",
                              "insert into danwei values ('别家')"}));
    } else if (kind == "truncated") {
        // Enough rows for many pages, so that cutting the file loses real data.
        Db::Transaction tx;
        // The 3000 inserts share one transaction and commit together.
        for (int i = 0; i < 3000; ++i) addGoods(QStringLiteral("商品%1").arg(i));
        tx.commit();
        QVERIFY(Db::backupTo(file));
        QFile f(file);
        // Half the size rounded down to whole 4096-byte blocks: a 1,000,000-byte file becomes
        // 500,000 / 4096 = 122 blocks, 499,712 bytes.
        QVERIFY(f.resize((f.size() / 2) / 4096 * 4096));
    } else if (kind == "newer") {
        QVERIFY(Db::backupTo(file));
        // A user_version the program does not know; the expected refusal is the version mismatch.
        QVERIFY(onFile(file, {"PRAGMA user_version = 99"}));
    } else if (kind == "shop only") {
        QVERIFY(onFile(file, {"PRAGMA application_id = 1264079409", "PRAGMA user_version = 1",
                              "create table danwei (mczc text)", "insert into danwei values ('别家')"}));
    } else if (kind == "column missing") {
        QVERIFY(Db::backupTo(file));
        QVERIFY(onFile(file, {"alter table sp drop column bz"}));
    } else if (kind == "trigger") {
        // It would empty the goods at the next sale.
        QVERIFY(Db::backupTo(file));
        // Same refusal as a dropped column: a trigger outside the program's schema makes the
        // file's shape differ.
        QVERIFY(onFile(file, {"create trigger t after insert on xsglz begin delete from sp; end"}));
    } else if (kind == "itself") {
        file = QDir(Db::backupFolder()).filePath("../" + Db::FileName);
    }
    // The current goods are reset after the file is prepared, so the truncated kind's 3000 goods
    // live only in the backup, and one known row shows nothing was restored.
    TestDb::exec("delete from sp");
    addGoods("原有商品");

    // With no answer set the confirmation lets the restore go on, as the second expected message
    // shows.
    MsgScript msgs;
    TFhuifu1 w;
    showActive(&w);
    w.pathBox()->setText(QDir::toNativeSeparators(file));
    w.findChild<QPushButton*>("BBhf")->click();
    QCOMPARE(msgs.texts(), (QStringList{"真的要恢复数据库吗？", "数据库恢复失败！\n" + why}));
    // A refused restore keeps the window open; a successful one accepts the dialog.
    QVERIFY(w.isVisible());
    QCOMPARE(goods(), QStringList{"原有商品"});
    // No temporary restore file is left behind.
    QVERIFY(!QFileInfo::exists(DbFile::restorePath()));
    verifyWorkingDatabase();
}

void TstMaintenance::restoreAsksFirst() {
    TestDb db;
    const QString file = backupFile("KXR20140101.bak");
    QVERIFY(Db::backupTo(file));
    addGoods("备份后的商品");
    MsgScript msgs;
    DialogScript dialogs;
    // Every file request is answered with the backup's name inside the folder the request
    // proposes; the comparison below shows that folder is the backup folder.
    dialogs.answerFiles([](const Dialogs::FileRequest& r) { return QDir(r.folder).filePath("KXR20140101.bak"); });
    TFhuifu1 w;
    showActive(&w);
    QVERIFY(w.pathBox()->text().isEmpty());
    // A path of spaces counts as blank.
    w.pathBox()->setText("  ");
    pressKey(w.pathBox(), Qt::Key_Return);
    QCOMPARE(dialogs.asked().size(), 1);          // Enter on a blank path browses
    w.pathBox()->setText("  ");
    // Clicking restore on a blank path warns and then also browses, filling the path from the
    // answered dialog.
    w.findChild<QPushButton*>("BBhf")->click();
    QCOMPARE(msgs.texts(), QStringList{"数据库备份文件不可为空！"});
    QCOMPARE(dialogs.asked().size(), 2);
    QCOMPARE(QDir::fromNativeSeparators(w.pathBox()->text()), file);

    msgs.clear();
    // Declining the confirmation restores nothing: the goods added after the backup remain and the
    // window stays open.
    msgs.answer(false);
    w.findChild<QPushButton*>("BBhf")->click();
    QCOMPARE(msgs.texts(), QStringList{"真的要恢复数据库吗？"});
    QVERIFY(w.isVisible());
    QCOMPARE(goods(), QStringList{"备份后的商品"});
}

void TstMaintenance::restoreBackupCompactKeepsRestoredData() {
    TestDb db;
    addGoods("甲");
    const QString first = backupFile("first.bak");
    QVERIFY(Db::backupTo(first));
    TestDb::exec("delete from sp");
    addGoods("乙");
    // The shop name changes after the backup, so it must return to '柯星商店' once the backup is
    // restored.
    TestDb::exec("update danwei set mczc='别的店'");
    // A dataset opened on the current connection before the restore; it is checked afterwards to
    // have been closed.
    Dataset* sp = dm()->AQsp1;
    sp->setSql("select*from sp");
    sp->open();
    QCOMPARE(sp->recordCount(), 1);

    MsgScript msgs;
    {
        TFhuifu1 w;
        showActive(&w);
        w.pathBox()->setText(QDir::toNativeSeparators(first));
        // Enter on a filled path restores at once, unlike Enter on a blank path, which browses.
        pressKey(w.pathBox(), Qt::Key_Return);
        QCOMPARE(msgs.texts(), (QStringList{"真的要恢复数据库吗？", "数据库恢复成功！"}));
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    // Every dataset was closed with the connection; the next user sees the restored file.
    QVERIFY(!sp->isOpen());
    QCOMPARE(dm()->shop()->text("mczc"), QString("柯星商店"));
    QCOMPARE(goods(), QStringList{"甲"});
    QVERIFY(!QFileInfo::exists(DbFile::restorePath()));

    // Work goes on in the restored file, then a backup and a compaction.
    addGoods("丙");
    const QString second = backupFile("second.bak");
    msgs.clear();
    {
        TFbeifen1 b;
        showActive(&b);
        b.pathBox()->setText(QDir::toNativeSeparators(second));
        pressKey(b.pathBox(), Qt::Key_Return);
        QCOMPARE(msgs.texts(), QStringList{"数据库备份成功！"});
    }
    msgs.clear();
    {
        TFyasuo1 c;
        showActive(&c);
        c.compactButton()->click();
        QCOMPARE(msgs.texts(), (QStringList{"确定要压缩当前数据库吗？", "数据库压缩成功！"}));
        QCOMPARE(c.result(), int(QDialog::Accepted));
    }
    // Compaction leaves no temporary file at its path.
    QVERIFY(!QFileInfo::exists(DbFile::compactPath()));
    QCOMPARE(goods(), (QStringList{"甲", "丙"}));
    QCOMPARE(dm()->shop()->text("mczc"), QString("柯星商店"));
    verifyWorkingDatabase();
    QVERIFY(TestDb::soundBackup(second));

    // The second backup holds the work done after the restore.
    TestDb::exec("delete from sp");
    // The current goods are deleted first, so getting both rows back comes from the second backup
    // alone.
    QVERIFY(DbFile::restoreFrom(second));
    QCOMPARE(goods(), (QStringList{"甲", "丙"}));
}

// The lists of every table and the caption hear of a restore through the change notices,
// once, after the restored database is in place.
void TstMaintenance::restoreTellsTheListsAndTheCaption() {
    TestDb db;
    const QString file = backupFile("KXR20140101.bak");
    QVERIFY(Db::backupTo(file));
    TestDb::exec("update danwei set mczc='别的店'");
    // The spies count emissions; each notice must come exactly once.
    QSignalSpy replaced(Changes::hub(), &Changes::tablesReplaced);
    QSignalSpy shop(Changes::hub(), &Changes::shopChanged);
    QString shopWhenTold;
    QObject listener;
    // The listener reads the shop name when shopChanged fires; finding '柯星商店' proves the notice
    // came after the restored database was in place. The listener object ends the connection when
    // it goes out of scope.
    QObject::connect(Changes::hub(), &Changes::shopChanged, &listener, [&] { shopWhenTold = dm()->shop()->text("mczc"); });
    MsgScript msgs;
    TFhuifu1 w;
    showActive(&w);
    w.pathBox()->setText(QDir::toNativeSeparators(file));
    // restore() is called directly instead of through the button; the confirmation still comes
    // first.
    w.restore();
    QCOMPARE(msgs.texts(), (QStringList{"真的要恢复数据库吗？", "数据库恢复成功！"}));
    QCOMPARE(replaced.size(), 1);
    // The first argument of the single tablesReplaced emission is the list of table names.
    const QStringList tables = replaced.first().first().toStringList();
    for (const QString& t : allTables()) QVERIFY2(tables.contains(t), qPrintable(t));
    QCOMPARE(shop.size(), 1);
    QCOMPARE(shopWhenTold, QString("柯星商店"));
}

// ---------------------------------------------------------------- interrupted work

// A backup made before the last upgrades comes back at the newest version, its rows intact;
// the backup file itself stays as it was.
void TstMaintenance::restoreUpgradesAnOlderBackup() {
    if (testOnServer()) QSKIP("a server restores its dumps; tst_postgres upgrades an older server database");
    TestDb db;
    const QString file = backupFile("KXR20140101.bak");
    // The older backup is built by hand with the SQLite C API: the base schema script followed by
    // rows, with no upgrade applied.
    sqlite3* h = nullptr;
    QCOMPARE(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
    const QString rows = Db::Schema::baseScript() + QStringLiteral(
        ";INSERT INTO yhsz (yhmc, yhmm) VALUES ('系统管理员', '');"
        "INSERT INTO danwei (mczc, mcdy) VALUES ('柯星商店', '柯星商店');"
        "INSERT INTO sp (lb, txm, ppgg, dw, kcsl, kcjg, kcje) VALUES ('饮料', 'KKKL', '旧商品', '瓶', 240000, 25000, 600000);"
        "INSERT INTO fkfx (dh, rq, ghs, je, bz, shbj) VALUES ('CGD20140101001', '2014-01-01', '百货批发', 600000, '采购业务', '已审核');"
        "INSERT INTO rkglz (dh, lx, shbj) VALUES ('YDD20140101001', '盘点', '已审核');");
    QCOMPARE(sqlite3_exec(h, rows.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
    // The file's bytes before the restore; comparing them afterwards shows the upgrade did not
    // touch the backup file.
    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    MsgScript msgs;
    QVERIFY(DbFile::restoreFrom(file));
    QCOMPARE(goods(), QStringList{"旧商品"});
    // After the restore the database stands at the program's schema version.
    QCOMPARE(TestDb::scalar("PRAGMA user_version").toInt(), Db::schemaVersion());
    // The old fkfx row had no ly; the upgrade gives it '结单'.
    QCOMPARE(TestDb::scalar("select ly from fkfx").toString(), QString("结单"));
    QCOMPARE(TestDb::count("kcpd"), 0);
    // group_concat would list several types separated by commas; one '盘点' shows rklx received
    // exactly the type of the one old rkglz row.
    QCOMPARE(TestDb::scalar("select group_concat(lx) from rklx").toString(), QString("盘点"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == before);
    verifyWorkingDatabase();
}

void TstMaintenance::interrupted_data() {
    QTest::addColumn<QString>("step");
    QTest::newRow("restore: the rename fails") << "restore-rename";
    QTest::newRow("compaction: the rename fails") << "compact-rename";
    QTest::newRow("compaction: the temporary file is in the way") << "compact-blocked";
}

void TstMaintenance::interrupted() {
    QFETCH(QString, step);
    if (testOnServer()) QSKIP("the server restores and compacts without renaming a file");
    TestDb db;
    addGoods("备份里的商品");
    const QString file = backupFile("KXR20140101.bak");
    QVERIFY(Db::backupTo(file));
    TestDb::exec("delete from sp");
    addGoods("当前商品");
    int renames = 0;
    // Each replace attempt is counted and reported as failed.
    ReplacerScope failRename([&](const QString&, const QString&) { ++renames; return false; });
    if (step == "compact-blocked") {
        // Something the compaction cannot delete stands at the temporary name.
        QVERIFY(QDir().mkpath(DbFile::compactPath()));
        QFile(DbFile::compactPath() + "/keep").open(QIODevice::WriteOnly);
    }

    MsgScript msgs;
    if (step == "restore-rename") {
        TFhuifu1 w;
        showActive(&w);
        w.pathBox()->setText(file);
        w.findChild<QPushButton*>("BBhf")->click();
        // last() skips the confirmation that came first.
        QCOMPARE(msgs.last(), QString("数据库恢复失败！\n无法替换数据库文件"));
        QVERIFY(w.isVisible());
        QCOMPARE(renames, 1);
        QVERIFY(!QFileInfo::exists(DbFile::restorePath()));
    } else {
        TFyasuo1 c;
        showActive(&c);
        c.compactButton()->click();
        QCOMPARE(msgs.last(), QString("数据库压缩失败！"));
        // The rename case tries one replace and removes its temporary file; the blocked case tries
        // none and leaves the folder, which is removed at the end.
        QCOMPARE(renames, step == "compact-rename" ? 1 : 0);
        if (step == "compact-rename") QVERIFY(!QFileInfo::exists(DbFile::compactPath()));
        // The compaction window closes after a failure, unlike the restore window.
        QVERIFY(!c.isVisible());
    }
    QCOMPARE(goods(), QStringList{"当前商品"});
    verifyWorkingDatabase();
    // Removes the blocking folder so later tests find the temporary path free; for the other steps
    // there is nothing to remove.
    QDir(DbFile::compactPath()).removeRecursively();
}

void TstMaintenance::compactionCancelled() {
    TestDb db;
    addGoods("甲");
    MsgScript msgs;
    // Declining the confirmation closes the window without any replace attempt or temporary file.
    msgs.answer(false);
    int renames = 0;
    ReplacerScope count([&](const QString&, const QString&) { ++renames; return false; });
    TFyasuo1 c;
    showActive(&c);
    c.compactButton()->click();
    QCOMPARE(msgs.texts(), QStringList{"确定要压缩当前数据库吗？"});
    QVERIFY(!c.isVisible());
    QCOMPARE(renames, 0);
    QVERIFY(!QFileInfo::exists(DbFile::compactPath()));
}

// ---------------------------------------------------------------- clearing

void TstMaintenance::clearGroup_data() {
    // Group values index w.boxes() directly, so each Clearing value must equal its box's position
    // among the five.
    QTest::addColumn<int>("group");             // -1: nothing ticked
    QTest::addColumn<QStringList>("emptied");
    // With nothing ticked the clearing still reports done and accepts the dialog, and every table
    // keeps its row.
    QTest::newRow("nothing ticked") << -1 << QStringList{};
    QTest::newRow("basic data") << int(Clearing::Basic) << QStringList{"ghs", "kh", "yg", "sp", "lb", "dw"};
    QTest::newRow("purchases") << int(Clearing::Purchase) << QStringList{"cgglz", "cgglc", "cgfx", "cghz"};
    QTest::newRow("sales") << int(Clearing::Sales) << QStringList{"xsglz", "xsglc", "xsfx", "xshz", "xstj3"};
    QTest::newRow("stock") << int(Clearing::Stock)
                           << QStringList{"kctj", "zu", "chai", "rkglz", "rkglc", "rkfx", "rkhz", "rklx", "kcpd", "kcpdmx"};
    QTest::newRow("finance") << int(Clearing::Finance) << QStringList{"fkfx", "skfx", "szxm", "szfx", "jb", "jbmx"};
}

void TstMaintenance::clearGroup() {
    QFETCH(int, group);
    QFETCH(QStringList, emptied);
    TestDb db;
    fillEveryTable();
    MsgScript msgs;
    // Lists showing tables of the groups.
    TFkcfx1 stockList;
    stockList.show();
    // The operators list must still be open with one row after basic clearing (checked below).
    TFyhsz1 operators;
    operators.show();
    TFqingkong1 w;
    showActive(&w);
    // Five boxes, one per group, all unticked at first.
    QCOMPARE(w.boxes().size(), 5);
    for (QCheckBox* b : w.boxes()) QVERIFY(!b->isChecked());
    if (group >= 0) w.boxes()[group]->setChecked(true);
    w.clearButton()->click();
    QCOMPARE(msgs.texts(), QStringList{"数据清除完毕！"});
    QCOMPARE(w.result(), int(QDialog::Accepted));

    for (const QString& t : allTables()) {
        if (t == "yhsz" || t == "quanxian" || t == "sp") continue;
        // fillEveryTable left one row in each of these tables, so a table has 0 rows if the group
        // empties it and 1 otherwise.
        QCOMPARE(TestDb::count(t), emptied.contains(t) ? 0 : 1);
    }
    if (group == Clearing::Basic) {
        // Exactly the administrator's rows stay.
        QCOMPARE(TestDb::count("yhsz"), 1);
        QCOMPARE(TestDb::count("yhsz", "yhmc=?", {AdminName}), 1);
        // The administrator's 12 grants stay; the one grant of 张三 is gone.
        QCOMPARE(TestDb::count("quanxian"), 12);
        QCOMPARE(TestDb::count("quanxian", "yh=?", {AdminName}), 12);
        QCOMPARE(TestDb::count("sp"), 0);
        QVERIFY(dm()->AQyhsz1->isOpen());
        QCOMPARE(dm()->AQyhsz1->recordCount(), 1);
    } else {
        QCOMPARE(TestDb::count("yhsz"), 2);
        QCOMPARE(TestDb::count("quanxian"), 13);
        QCOMPARE(TestDb::count("sp"), 1);
        // Stock keeps the goods, their prices and unit cost; quantity and value go to 0.
        const bool stock = group == Clearing::Stock;
        // Stock clearing zeroes kcsl and kcje but keeps kcjg 25000 and jj 20000; other groups
        // leave kcsl 50000 and kcje 125000.
        QCOMPARE(TestDb::scalar("select kcsl from sp").toLongLong(), stock ? 0 : 50000);
        QCOMPARE(TestDb::scalar("select kcje from sp").toLongLong(), stock ? 0 : 125000);
        QCOMPARE(TestDb::scalar("select kcjg from sp").toLongLong(), 25000);
        QCOMPARE(TestDb::scalar("select jj from sp").toLongLong(), 20000);
        if (stock) {
            QVERIFY(dm()->AQkcfx1->isOpen());
            // The open stock list shows the cleared quantity as "0".
            QCOMPARE(dm()->AQkcfx1->text("kcsl"), QString("0"));
        }
    }
}

void TstMaintenance::failingGroupIsRolledBack() {
    TestDb db;
    fillEveryTable();
    // The sales group fails at its third statement.
    TestDb::failDeletes("xsfx", "拒绝删除");
    MsgScript msgs;
    TFqingkong1 w;
    showActive(&w);
    // Purchase, sales and stock are ticked; the groups run in box order.
    for (int g : {int(Clearing::Purchase), int(Clearing::Sales), int(Clearing::Stock)}) w.boxes()[g]->setChecked(true);
    w.clearButton()->click();
    // One error message and no "done" message; the window stays open.
    QCOMPARE(msgs.texts().size(), 1);
    QCOMPARE(msgs.lastKind(), Msg::Kind::Error);
    QVERIFY(msgs.last().contains("拒绝删除"));
    QVERIFY(w.isVisible());
    // The group before stays done; the failing group is whole; the one after never ran.
    QCOMPARE(TestDb::count("cgglz"), 0);
    QCOMPARE(TestDb::count("xsglz"), 1);
    QCOMPARE(TestDb::count("xsglc"), 1);
    QCOMPARE(TestDb::count("xsfx"), 1);
    QCOMPARE(TestDb::count("rkglz"), 1);
    QCOMPARE(TestDb::scalar("select kcsl from sp").toLongLong(), 50000);
}

// On the server other PCs would go on selling into what the clearing empties: while one is
// connected, nothing is cleared and the window says why.
void TstMaintenance::clearingWaitsForOtherPcs() {
    if (!testOnServer()) QSKIP("on SQLite one program works on the file: no other PC to wait for");
    TestDb db;
    fillEveryTable();
    MsgScript msgs;
    TFqingkong1 w;
    showActive(&w);
    for (int g : {int(Clearing::Sales), int(Clearing::Stock)}) w.boxes()[g]->setChecked(true);
    {
        // A second connection to the same server database, closed when this block ends.
        PgSession other(*testCluster(), db.serverDatabase());
        w.clearButton()->click();
        // The message counts the other connections: here the one session above.
        QCOMPARE(msgs.texts(), QStringList{"还有 1 台电脑连接着数据库服务器，请先退出它们的软件"});
        // Waiting for other PCs is reported as information, not as an error.
        QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
        QVERIFY(w.isVisible());
        QCOMPARE(TestDb::count("xsglz"), 1);
        QCOMPARE(TestDb::scalar("select kcsl from sp").toLongLong(), 50000);
    }
    // Its server process ends a moment after the connection closes.
    QTRY_VERIFY(Db::othersConnected().isEmpty());
    msgs.clear();
    // The same boxes are still ticked, so this click clears sales and stock.
    w.clearButton()->click();
    QCOMPARE(msgs.texts(), QStringList{"数据清除完毕！"});
    QCOMPARE(TestDb::count("xsglz"), 0);
    QCOMPARE(TestDb::scalar("select kcsl from sp").toLongLong(), 0);
}

// The same for a restore: it says which PCs it waits for, and changes nothing until they are gone.
void TstMaintenance::restoreWaitsForOtherPcs() {
    if (!testOnServer()) QSKIP("on SQLite one program works on the file: no other PC to wait for");
    TestDb db;
    addGoods("备份里的商品");
    const QString file = backupFile("KXR20140101.bak");
    QVERIFY(Db::backupTo(file));
    TestDb::exec("delete from sp");
    addGoods("当前商品");
    MsgScript msgs;
    TFhuifu1 w;
    showActive(&w);
    w.pathBox()->setText(QDir::toNativeSeparators(file));
    {
        PgSession other(*testCluster(), db.serverDatabase());
        // The confirmation comes before the check of other connections; the refusal comes after
        // it.
        w.restore();
        QCOMPARE(msgs.texts(), (QStringList{"真的要恢复数据库吗？",
                                            "数据库恢复失败！\n还有 1 台电脑连接着数据库服务器，请先退出它们的软件"}));
        QVERIFY(w.isVisible());
        QCOMPARE(goods(), QStringList{"当前商品"});
    }
    QTRY_VERIFY(Db::othersConnected().isEmpty());
    msgs.clear();
    // With the other session gone the same path restores and the backup's goods replace the
    // current ones.
    w.restore();
    QCOMPARE(msgs.texts(), (QStringList{"真的要恢复数据库吗？", "数据库恢复成功！"}));
    QCOMPARE(goods(), QStringList{"备份里的商品"});
}

// QTEST_MAIN creates the QApplication the windows need and runs the slots; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstMaintenance)
#include "tst_maintenance.moc"
