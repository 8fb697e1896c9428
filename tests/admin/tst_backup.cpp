/*
 * Exercises the backup dialog TFbeifen1 and the restore dialog TFhuifu1. It covers the .bak suffix
 * rule, the proposed name under the backup folder, same-day backups that get numbered instead of
 * replaced, refusal to write over the live database in any spelling, and the failure messages.
 * Each test uses its own TestDb. The shown messages are compared in order through MsgScript.
 */
#include "ui/admin/backup.h"
#include "ui/admin/maintenance.h"
#include "data/db.h"
#include "data/dm.h"
#include "support/testkit.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    // A name gets ".bak" appended unless it already contains ".bak": "/b/x.db" becomes
    // "/b/x.db.bak", while "/b/x.bak.old" stays as it is.
    void suffixRule_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("used");
        QTest::newRow("plain") << "/b/KXR20101101" << "/b/KXR20101101.bak";
        QTest::newRow("ends .bak") << "/b/x.bak" << "/b/x.bak";
        QTest::newRow(".bak inside") << "/b/x.bak.old" << "/b/x.bak.old";
        QTest::newRow("other suffix") << "/b/x.db" << "/b/x.db.bak";
    }
    void suffixRule() {
        QFETCH(QString, chosen);
        QFETCH(QString, used);
        QCOMPARE(withBakSuffix(chosen), used);
    }

    void proposedName() {
        // The proposal is KXR plus yyyyMMdd and .bak, inside the backup folder under the
        // database's folder. A newly opened dialog fills its path box with today's proposal.
        TestDb db(false);
        QCOMPARE(proposedBackupPath(QDate(2010, 11, 1)),
                 QDir(db.folder()).filePath("数据备份库/KXR20101101.bak"));
        TFbeifen1 w;
        QCOMPARE(QDir::fromNativeSeparators(w.pathBox()->text()), proposedBackupPath(QDate::currentDate()));
    }

    // Backups on one day are all kept: KXR<date>.bak, then -2, -3, …, also when a dialog was
    // opened before the backup it would have replaced (the exit's after the morning's). The
    // restore dialog lists them newest first and restores the one chosen.
    void backupsKeptPerDay() {
        TestDb db;
        MsgScript msgs;
        QDir().mkpath(Db::backupFolder());
        const QString day = "KXR" + QDate::currentDate().toString("yyyyMMdd");
        QStringList made;
        // Each backup first adds one lb row named after the current count, so each file holds one
        // row more than the one before. made is the folder's .bak files in name order.
        auto backUp = [&](TFbeifen1& w) {
            TestDb::exec("insert into lb (lb) values (?)", {QString::number(TestDb::count("lb"))});
            w.backup();
            made = QDir(Db::backupFolder()).entryList({"*.bak"}, QDir::Files, QDir::Name);
        };
        TFbeifen1 morning;
        backUp(morning);
        TFbeifen1 exit;   // opened now, used last
        // exit is opened after the morning's backup has taken KXR<day>.bak, so it proposes -2.
        QCOMPARE(QFileInfo(QDir::fromNativeSeparators(exit.pathBox()->text())).fileName(), day + "-2.bak");
        TFbeifen1 noon;
        backUp(noon);
        // noon has already written -2 when exit backs up, so exit's -2 proposal moves on to -3
        // rather than replacing it.
        backUp(exit);
        QCOMPARE(msgs.texts(), QStringList(3, "数据库备份成功！"));
        // '-' sorts before '.', so in name order the plain KXR<day>.bak comes last.
        QCOMPARE(made, (QStringList{day + "-2.bak", day + "-3.bak", day + ".bak"}));
        const QDateTime now = QDateTime::currentDateTime();
        const QStringList oldestFirst{day + ".bak", day + "-2.bak", day + "-3.bak"};
        for (int i = 0; i < 3; ++i) {
            const QString path = QDir(Db::backupFolder()).filePath(oldestFirst[i]);
            QVERIFY(TestDb::soundBackup(path));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The modification times are set 3, 2 and 1 minutes back for .bak, -2 and -3. This
            // makes file time, not name, decide the list order checked next.
            QVERIFY(f.setFileTime(now.addSecs(60 * (i - 3)), QFileDevice::FileModificationTime));
        }

        TFhuifu1 restore;
        restore.show();
        QStringList listed;
        for (int i = 0; i < restore.backupList()->count(); ++i)
            listed << restore.backupList()->item(i)->text().section(u'　', 0, 0);
        QCOMPARE(listed, (QStringList{day + "-3.bak", day + "-2.bak", day + ".bak"}));
        // The path stays empty until a row is chosen; row 1 is the -2 file.
        QVERIFY(restore.pathBox()->text().isEmpty());
        restore.backupList()->setCurrentRow(1);
        QCOMPARE(QDir::fromNativeSeparators(restore.pathBox()->text()), QDir(Db::backupFolder()).filePath(day + "-2.bak"));
        msgs.clear();
        restore.restore();
        // The restore asks for confirmation and then reports success. The -2 file, made second,
        // brings back two lb rows.
        QCOMPARE(msgs.texts(), (QStringList{"真的要恢复数据库吗？", "数据库恢复成功！"}));
        // Each holds the database as it was at its time: the second, two categories.
        QCOMPARE(TestDb::count("lb"), 2);
    }

    // The database file named another way is no backup target: the copy would replace
    // the live file and lose what its log still holds.
    void targetIsTheDatabase_data() {
        // Every spelling resolves to the live database file, to its -wal or -shm file, or to a
        // link pointing at it.
        QTest::addColumn<QString>("spelling");
        QTest::newRow("relative") << "./KXRData1.mdb";
        QTest::newRow("through another folder") << "数据备份库/../KXRData1.mdb";
        QTest::newRow("letter case") << "kxrdata1.MDB";
        QTest::newRow("its log") << "KXRData1.mdb-wal";
        QTest::newRow("its index") << "./KXRData1.mdb-shm";
        QTest::newRow("symbolic link") << "symlink";
        QTest::newRow("hard link") << "hardlink";
    }
    void targetIsTheDatabase() {
        QFETCH(QString, spelling);
        if (testOnServer()) QSKIP("the server's database is no file a backup could be written over");
        TestDb db;
        MsgScript msgs;
        QDir().mkpath(Db::backupFolder());
        // The row stays in the WAL log for now. A copy written over the main file would lose it,
        // which the reopen and count below check.
        TestDb::exec("insert into lb (lb) values ('饮料')");   // still in the log
        const QString before = QDir::currentPath();
        // Relative spellings resolve against db.folder(). The guard restores the working folder
        // even when a check returns early.
        auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        QDir::setCurrent(db.folder());
        QString target = spelling;
        if (spelling == "symlink") {
            target = QDir(Db::backupFolder()).filePath("link.bak");
            QVERIFY(QFile::link(Db::databasePath(), target));
        } else if (spelling == "hardlink") {
            target = QDir(Db::backupFolder()).filePath("hard.bak");
            std::filesystem::create_hard_link(QFile(Db::databasePath()).filesystemFileName(),
                                              QFile(target).filesystemFileName());
        }
        TFbeifen1 w;
        w.pathBox()->setText(QDir::toNativeSeparators(target));
        w.backup();
        QCOMPARE(msgs.texts(), QStringList{"数据库备份失败！"});
        // The failed backup leaves the database still in WAL mode.
        QCOMPARE(TestDb::scalar("PRAGMA journal_mode").toString(), QStringLiteral("wal"));
        Db::close();
        // Closing and reopening shows the logged row survived and the file still passes checkFile.
        QVERIFY(Db::open());
        QCOMPARE(TestDb::count("lb"), 1);
        QVERIFY(Db::checkFile(Db::databasePath()));
    }

    void failuresAreReported() {
        TestDb db;
        MsgScript msgs;
        TFbeifen1 w;
        w.pathBox()->setText(QDir(db.folder()).filePath("no/such/folder/x.bak"));
        w.backup();
        QCOMPARE(msgs.last(), QStringLiteral("数据库备份失败！"));
        // A path in a missing folder gives the failure message and leaves no file behind.
        QVERIFY(!QFile::exists(QDir(db.folder()).filePath("no/such/folder/x.bak")));

        DialogScript dialogs;
        // The file dialog is answered with the proposed name inside the database folder.
        dialogs.answerFile([&](const Dialogs::FileRequest& r) { return QDir(db.folder()).filePath(r.proposedName); });
        TFbeifen1 blank;
        blank.pathBox()->setText("   ");
        blank.backup();
        QCOMPARE(msgs.last(), QStringLiteral("数据库备份文件不可为空！"));
        QCOMPARE(dialogs.asked().size(), 1);
        // A path of only spaces shows the empty-path message and asks for a file once, after which
        // the box holds a .bak path.
        QVERIFY(blank.pathBox()->text().endsWith(".bak"));
    }
};

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
