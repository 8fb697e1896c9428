// The .deb as a shop gets it: unpacked into a scratch root (installed with dpkg on CI, as root),
// checked as Debian checks a package (lintian, appstreamcli, man), started headless with a
// fresh home, led through its opening guide and logged in through its own login window.
#include "data/db.h"
#include "support/testkit.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QLibraryInfo>
#include <QPixmap>
#include <QProcess>
#include <QSet>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

// Runs a program to its end; its standard output, or a failure of the test.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qWarning("%s %s: %s", qPrintable(program), qPrintable(args.join(' ')), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A fresh home without a desktop session: what the program may write goes there.
QProcessEnvironment bareEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& k : env.keys())
        if (k.startsWith("XDG_")) env.remove(k);
    env.insert("HOME", home);
    return env;
}

struct Ran {
    int exitCode = -1;
    QString out, err;
};
Ran runIn(const QProcessEnvironment& env, const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The package that owns an installed file.
QString owner(const QString& file) {
    const QString line = run("dpkg", {"-S", file}).trimmed();
    return line.left(line.indexOf(':'));
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    QString deb_;
    QString root_;          // where the package's files are
    bool installed_ = false;

    QString path(const QString& rel) const { return QDir(root_).filePath(rel); }
    // The package's own copy of a file, as the .deb holds it (an image may keep dpkg from
    // installing documentation).
    QString packaged(const QString& rel) const { return QDir(tmp_.filePath("files")).filePath(rel); }
    QString version() const { return run("dpkg-deb", {"-f", deb_, "Version"}).trimmed(); }

private slots:
    void initTestCase() {
        const QDir dir(KXR_DEB_DIR);
        const QStringList debs = dir.entryList({"kxr_*.deb"}, QDir::Files, QDir::Time);
        QVERIFY2(!debs.isEmpty(), "no package: cpack makes it before this test");
        deb_ = dir.filePath(debs.first());
        int rc = 0;
        if (qEnvironmentVariableIsSet("CI") && ::geteuid() == 0) {
            // CI runs as root on a throw-away machine: the real install checks the dependencies too.
            run("dpkg", {"-i", deb_}, &rc);
            root_ = "/";
            installed_ = rc == 0;
        } else {
            root_ = tmp_.filePath("root");
            run("dpkg", {"-x", deb_, root_}, &rc);
        }
        QCOMPARE(rc, 0);
        run("dpkg", {"-x", deb_, tmp_.filePath("files")}, &rc);
        QCOMPARE(rc, 0);
    }
    void cleanupTestCase() {
        if (installed_) run("dpkg", {"-r", "kxr"});
    }

    // What the program loads at run time comes with packages the .deb depends on, and every
    // dependency is one this machine has.
    void dependsOnWhatItLoads() {
        // What this machine has: installed packages and the virtual ones they provide.
        QSet<QString> here;
        const QString list = run("dpkg-query", {"-W", "-f=${db:Status-Abbrev}|${Package}, ${Provides}\n"});
        for (const QString& line : list.split('\n'))
            if (line.startsWith("ii"))
                for (const QString& p : line.section('|', 1).split(", ", Qt::SkipEmptyParts)) here << p.section(' ', 0, 0);
        QStringList depends;
        for (const QString& d : run("dpkg-deb", {"-f", deb_, "Depends"}).trimmed().split(", ")) {
            QStringList names;
            for (const QString& alt : d.split(" | ")) names << alt.section(' ', 0, 0);
            depends << names;
            QVERIFY2(std::any_of(names.begin(), names.end(), [&](const QString& n) { return here.contains(n); }),
                     qPrintable(d));
        }
        const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
        const QString font = run("fc-match", {"-f", "%{file}", "Noto Sans CJK SC"});
        const QStringList loaded = {
            plugins + "/sqldrivers/libqsqlite.so",
            plugins + "/sqldrivers/libqsqlpsql.so",
            plugins + "/iconengines/libqsvgicon.so",
            QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm",
            font,
        };
        for (const QString& file : loaded) QVERIFY2(depends.contains(owner(file)), qPrintable(file));
        // Libraries come from dpkg-shlibdeps.
        QVERIFY(depends.contains(owner(QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6Widgets.so.6")));
    }

    // lintian finds no error and no warning (the informational tags the README explains may stay).
    void lintianAcceptsThePackage() {
        const Ran r = runIn(QProcessEnvironment::systemEnvironment(), "lintian",
                            {"--tag-display-limit", "0", deb_});
        QStringList faults;
        for (const QString& line : (r.out + r.err).split('\n', Qt::SkipEmptyParts))
            if (line.startsWith("E: ") || line.startsWith("W: ")) faults << line;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    }

    // One version: the package's is the changelog's, the man page's, the AppStream release's,
    // `kxr --version`'s (and the about box's, installedProgramLogsIn).
    void oneVersionEverywhere() {
        const QString v = version();
        QVERIFY(!v.isEmpty());
        QString changelog = run("gzip", {"-dc", packaged("usr/share/doc/kxr/changelog.gz")});
        QVERIFY2(changelog.startsWith("kxr (" + v + ") "), qPrintable(changelog.left(80)));
        QFile meta(packaged("usr/share/metainfo/example.kexing.kxr.metainfo.xml"));
        QVERIFY(meta.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(meta.readAll()).contains("<release version=\"" + v + "\""));
        const Ran ran = runIn(bareEnvironment(tmp_.filePath("home-version")), path("usr/bin/kxr"), {"--version"});
        QCOMPARE(ran.exitCode, 0);
        QCOMPARE(ran.out, "kxr " + v + "\n");
    }

    // One signature: the package's maintainer is the build's setting, and so is the changelog's
    // signature line; the description speaks of what the program now does.
    void maintainerAndDescription() {
        QCOMPARE(run("dpkg-deb", {"-f", deb_, "Maintainer"}).trimmed(), QString(KXR_MAINTAINER));
        const QString changelog = run("gzip", {"-dc", packaged("usr/share/doc/kxr/changelog.gz")});
        QVERIFY2(changelog.contains("\n -- " KXR_MAINTAINER "  "), qPrintable(changelog));
        QVERIFY(!changelog.contains('@' + QString("KXR_")));
        const QString description = run("dpkg-deb", {"-f", deb_, "Description"});
        for (const QString& part : {"members", "stored value", "kxr-web", "pole displays", "PostgreSQL"})
            QVERIFY2(description.contains(part), qPrintable(part));
    }

    void metainfoAndManPage() {
        int rc = 0;
        const QString out = run("appstreamcli", {"validate", "--no-net", packaged("usr/share/metainfo/example.kexing.kxr.metainfo.xml")}, &rc);
        QVERIFY2(rc == 0, qPrintable(out));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MANWIDTH", "80");
        env.insert("LC_ALL", "C.UTF-8");
        const Ran man = runIn(env, "man", {"--warnings", "-l", packaged("usr/share/man/man1/kxr.1.gz")});
        QCOMPARE(man.exitCode, 0);
        QVERIFY2(man.err.isEmpty(), qPrintable(man.err));
        for (const QString& expected : QStringList{"kxr - purchase, sales and stock", "-h, --help", "-v, --version", "KXRData1.mdb",
                                        "kxr " + version()})
            QVERIFY2(man.out.contains(expected), qPrintable(expected));
        // The copyright names every part's licence, the pinyin words' Apache one among them.
        QFile copyright(packaged("usr/share/doc/kxr/copyright"));
        QVERIFY(copyright.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(copyright.readAll());
        for (const QString& part : {"Files: src/domain/master/pinyin_phrases.inc", "License: Apache-2.0",
                                    "/usr/share/common-licenses/Apache-2.0", "Files: src/domain/master/pinyin_table.inc",
                                    "License: Unicode-DFS-2016"})
            QVERIFY2(text.contains(part), qPrintable(part));
    }

    // The options, printed without a display; anything else is refused and nothing starts.
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");   // what stdout holds
        QTest::addColumn<QString>("err");   // what stderr holds
        QTest::newRow("help") << QStringList{"--help"} << 0 << "-v, --version" << "";
        QTest::newRow("h") << QStringList{"-h"} << 0 << "-h, --help" << "";
        QTest::newRow("v") << QStringList{"-v"} << 0 << "kxr " << "";
        QTest::newRow("unknown option") << QStringList{"--data=/tmp"} << 2 << "" << "不认识的选项“--data”";
        QTest::newRow("unknown short") << QStringList{"-x"} << 2 << "" << "不认识的选项“-x”";
        QTest::newRow("a file") << QStringList{"KXRData1.mdb"} << 2 << "" << "多余的参数“KXRData1.mdb”";
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const QString home = tmp_.filePath("home-cli");
        QDir().mkpath(home);
        QProcessEnvironment env = bareEnvironment(home);
        for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(display);
        const Ran r = runIn(env, path("usr/bin/kxr"), args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(out.isEmpty() ? r.out.isEmpty() : r.out.contains(out), qPrintable(r.out));
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.contains(err), qPrintable(r.err));
        // Never started: no data folder was made.
        QVERIFY(!QFileInfo::exists(home + "/.local"));
    }

    void desktopEntryAndIcon() {
        const QString entry = packaged("usr/share/applications/kxr.desktop");
        int rc = 0;
        QCOMPARE(run("desktop-file-validate", {entry}, &rc), QString());
        QCOMPARE(rc, 0);
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains("\nCategories=Office;Finance;\n"));
        QVERIFY(text.contains("\nIcon=kxr\n"));
        QVERIFY(!QIcon(packaged("usr/share/icons/hicolor/scalable/apps/kxr.svg")).pixmap(64).isNull());
        // PNGs of every usual size beside the SVG, each of its folder's size.
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QImage png(packaged(QString("usr/share/icons/hicolor/%1x%1/apps/kxr.png").arg(size)));
            QCOMPARE(png.size(), QSize(size, size));
        }
    }

    // Started with a fresh home, the installed program seeds its data folder, finds its help and
    // templates, lets the administrator in with 888, and writes nothing into its own tree.
    void installedProgramLogsIn() {
        const QString home = tmp_.filePath("home");
        QDir().mkpath(home);
        const QString share = path("usr/share/kxr");
        const auto tree = snapshot(share);
        const QStringList binBefore = QDir(path("usr/bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        QProcessEnvironment env = bareEnvironment(home);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LD_PRELOAD", KXR_PROBE);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(path("usr/bin/kxr"), {});
        QVERIFY(p.waitForFinished(90000) || (p.kill(), p.waitForFinished(), false));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(out + QString::fromUtf8(p.readAllStandardError())));

        QMultiMap<QString, QString> seen;
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
            seen.insert(line.section(": ", 0, 0), line.section(": ", 1));
        const QString data = home + "/.local/share/Kexing/kxr";
        const QString goodsTemplate = data + "/数据导入模版/商品资料.xls";
        QVERIFY2(seen.contains("done"), qPrintable(out));
        QVERIFY(seen.value("hint").contains("888"));
        // The new shop's guide came first: its name is in the caption.
        QCOMPARE(seen.value("guide"), QStringLiteral("开店向导"));
        QCOMPARE(seen.value("title"), QStringLiteral("柯星软件通用行业版V2014 ［使用单位：便民小店］"));
        QCOMPARE(seen.value("about"), "版本信息：" + version());
        QStringList help = seen.values("help");
        help.sort();
        QCOMPARE(help.size(), 2);
        QVERIFY2(help[0].startsWith("常见问题|柯星软件通用行业版"), qPrintable(help[0]));
        QVERIFY2(help[1].startsWith("操作说明|柯星软件通用行业版"), qPrintable(help[1]));
        QCOMPARE(seen.value("operator"), QStringLiteral("操作员：系统管理员"));
        QCOMPARE(seen.value("icon"), QStringLiteral("set"));
        QCOMPARE(seen.value("chart icon"), QStringLiteral("same"));
        QCOMPARE(seen.value("template"), goodsTemplate);
        QCOMPARE(seen.values("opened"), QStringList{goodsTemplate});
        QVERIFY(QFile::exists(goodsTemplate));

        QString why;
        QVERIFY2(Db::checkFile(data + "/" + Db::FileName, &why), qPrintable(why));
        // Every template the program delivers is seeded into the user's folder.
        QCOMPARE(QDir(data + "/数据导入模版").entryList({"*.xls"}, QDir::Files),
                 QDir(QStringLiteral(KXR_SOURCE_DIR "/resources/templates")).entryList({"*.xls"}, QDir::Files));
        QVERIFY(QFileInfo(data + "/数据备份库").isDir());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "installed");
            db.setDatabaseName(data + "/" + Db::FileName);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("select (select count(*) from yg where xm='王芳' and xb='女'), (select count(*) from lb), "
                           "(select mcdy from danwei)") && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
            QVERIFY(q.value(1).toInt() > 0);
            QCOMPARE(q.value(2).toString(), QStringLiteral("便民小店销售单"));
        }
        QSqlDatabase::removeDatabase("installed");
        QCOMPARE(QSettings(data + "/kxr.ini", QSettings::IniFormat).value("till/cashier").toString(), QStringLiteral("王芳"));
        QCOMPARE(snapshot(share), tree);
        QCOMPARE(QDir(path("usr/bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), binBefore);
    }
};

QTEST_MAIN(TestPackage)
#include "tst_package.moc"
