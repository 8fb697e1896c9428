/*
 * Checks where the program keeps its data by building a fresh installed tree for each test: the
 * program folder, the delivered database, templates and manual under share, and an empty home
 * named by XDG_DATA_HOME. init builds that tree and cleanup destroys the DM1 instance and unsets
 * the variable, so every test starts with no data folder and no open database. The tests cover
 * seeding on the first run and keeping the shop's edits on a later one, the portable marker that
 * keeps everything beside the program, and a blocked data folder, which must end start-up with
 * DM1::StartupError.
 */
#include "app/mainwindow.h"
#include "app/startup.h"
#include "data/db.h"
#include "data/dm.h"
#include "support/testkit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Template = QStringLiteral("商品资料.xls");
const QString Manual = QStringLiteral("柯星操作说明书.doc");

// Gives an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one; the callers compare against non-empty content.
QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parent folders are made first so a path several levels deep can be written. A failing QVERIFY
// returns only from put, not from the calling test.
void put(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

// An installed tree as the package lays it out: usr/bin for the program, usr/share/kxr for
// the delivered database, templates and help; the user's data folder under a fresh home.
class TestFolders : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    // Paths of the current test's tree, reset by init before each test.
    QString bin_, share_, home_;
    // Counts the tests run so far, so each test gets its own numbered root under tmp_.
    int n_ = 0;
private slots:
    void initTestCase() { Startup::initApplication(*qobject_cast<QApplication*>(QCoreApplication::instance())); }
    void init() {
        // The first test builds under tmp_/1, the second under tmp_/2, and so on, so a tree left
        // by an earlier test is never reused.
        const QString root = tmp_.filePath(QString::number(++n_));
        bin_ = root + "/usr/bin";
        share_ = root + "/usr/share/kxr";
        home_ = root + "/home/.local/share";
        QDir().mkpath(bin_);
        QDir().mkpath(share_);
        // The delivered database is placed in share_, never in bin_, as in the installed layout.
        QVERIFY(Db::createDatabase(share_ + "/" + Db::FileName, "888"));
        QDir().mkpath(share_ + "/" + Db::TemplateFolderName);
        QVERIFY(QFile::copy(QString(KXR_SOURCE_DIR "/resources/templates/") + Template,
                            share_ + "/" + Db::TemplateFolderName + "/" + Template));
        put(share_ + "/" + Manual, "manual");
        // The user's data location moves under the fresh home; the first test expects the data
        // folder at home_ + "/Kexing/kxr".
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_));
        // Start-up takes bin_ as the program's folder; the portable test's marker is looked for
        // there.
        Db::setProgramFolder(bin_);
    }
    void cleanup() {
        // Without this, the next test's DM1::create or createMain would meet the previous test's
        // instance.
        DM1::destroy();
        qunsetenv("XDG_DATA_HOME");
    }

    // The first run copies the delivered database and templates into the data folder and
    // works there; a later run replaces nothing the shop has changed.
    void installedRunSeedsTheDataFolder() {
        // Snapshot of the whole installed root, taken before start-up and compared at the end to
        // show that nothing was written into it.
        const auto tree = snapshot(bin_ + "/..");
        // Records every message shown; the test ends by requiring that there were none.
        MsgScript msgs;
        std::unique_ptr<TFmain1> w(Startup::createMain());
        QVERIFY(w);
        const QString data = home_ + "/Kexing/kxr";
        QCOMPARE(Db::dataFolder(), data);
        QCOMPARE(Db::databasePath(), data + "/" + Db::FileName);
        QCOMPARE(Db::templateFolder(), data + "/" + Db::TemplateFolderName);
        QCOMPARE(bytes(Db::templateFolder() + "/" + Template), bytes(share_ + "/" + Db::TemplateFolderName + "/" + Template));
        QVERIFY(QFileInfo(Db::backupFolder()).isDir());
        QVERIFY(Db::exportFolder().startsWith(data + "/"));
        QCOMPARE(bytes(Db::helpFile(Manual)), QByteArray("manual"));
        QCOMPARE(dm()->shopText("mczc"), QStringLiteral("柯星商店"));

        // The database and a seeded template are both changed so the restart can show that neither
        // is copied over again.
        TestDb::exec("insert into lb (lb) values ('饮料')");
        put(Db::templateFolder() + "/" + Template, "edited by the shop");
        // The window goes before DM1::destroy, then the data folder is prepared before
        // DM1::create, the same order the portable test uses without a window.
        w.reset();
        DM1::destroy();
        QVERIFY(Db::prepareDataFolder());
        QVERIFY(DM1::create());
        // Exactly the one row inserted above is present, so the database in the data folder was
        // kept.
        QCOMPARE(TestDb::count("lb"), 1);
        QCOMPARE(bytes(Db::templateFolder() + "/" + Template), QByteArray("edited by the shop"));
        QCOMPARE(snapshot(bin_ + "/.."), tree);
        QVERIFY(msgs.texts().isEmpty());
    }

    // A marker beside the program keeps everything in its folder, as the build tree does.
    void portableKeepsEverythingBeside() {
        // An empty marker file is enough; in portable mode the database is read beside the
        // program, so a copy is put there.
        put(bin_ + "/" + Db::PortableMarker, "");
        QVERIFY(QFile::copy(share_ + "/" + Db::FileName, bin_ + "/" + Db::FileName));
        QVERIFY(Db::prepareDataFolder());
        QVERIFY(DM1::create());
        QCOMPARE(Db::dataFolder(), bin_);
        QCOMPARE(Db::helpFile(Manual), bin_ + "/" + Manual);
        // The home given to XDG_DATA_HOME is never created in portable mode.
        QVERIFY(!QFileInfo::exists(home_));
    }

    void unwritableDataFolderIsTheStartupError() {
        // A file stands where the home folder should be, so no data folder can be made beneath it.
        put(home_, "a file where the folder should be");
        MsgScript msgs;
        QString why;
        // On failure the reason comes back through the pointer and must not be empty.
        QVERIFY(!Db::prepareDataFolder(&why));
        QVERIFY(!why.isEmpty());
        // createMain fails for the same cause and shows only the generic start-up error.
        QVERIFY(!Startup::createMain());
        QCOMPARE(msgs.texts(), QStringList{DM1::StartupError});
    }
};

QTEST_MAIN(TestFolders)
#include "tst_folders.moc"
