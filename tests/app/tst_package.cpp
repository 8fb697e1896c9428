// The .deb as a shop gets it: unpacked into a scratch root (installed with dpkg on CI, as root),
// started headless with a fresh home, logged in through its own login window.
#include "data/db.h"
#include "support/testkit.h"

#include <QDir>
#include <QIcon>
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

    void desktopEntryAndIcon() {
        const QString entry = path("usr/share/applications/kxr.desktop");
        int rc = 0;
        QCOMPARE(run("desktop-file-validate", {entry}, &rc), QString());
        QCOMPARE(rc, 0);
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains("\nCategories=Office;Finance;\n"));
        QVERIFY(text.contains("\nIcon=kxr\n"));
        QVERIFY(!QIcon(path("usr/share/icons/hicolor/scalable/apps/kxr.svg")).pixmap(64).isNull());
    }

    // Started with a fresh home, the installed program seeds its data folder, finds its help and
    // templates, lets the administrator in with 888, and writes nothing into its own tree.
    void installedProgramLogsIn() {
        const QString home = tmp_.filePath("home");
        QDir().mkpath(home);
        const QString share = path("usr/share/kxr");
        const auto tree = snapshot(share);
        const QStringList binBefore = QDir(path("usr/bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& k : env.keys())
            if (k.startsWith("XDG_")) env.remove(k);
        env.insert("HOME", home);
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
        QCOMPARE(seen.value("title"), QStringLiteral("柯星软件通用行业版V2014 ［使用单位：柯星商店］"));
        QCOMPARE(seen.value("operator"), QStringLiteral("操作员：系统管理员"));
        QCOMPARE(seen.value("icon"), QStringLiteral("set"));
        QCOMPARE(seen.value("chart icon"), QStringLiteral("same"));
        QCOMPARE(seen.value("template"), goodsTemplate);
        QStringList opened = seen.values("opened");
        QStringList expected = {goodsTemplate, QDir::cleanPath(share + "/柯星功能问答.txt"),
                                QDir::cleanPath(share + "/柯星操作说明书.doc")};
        opened.sort();
        expected.sort();
        QCOMPARE(opened, expected);
        for (const QString& f : opened) QVERIFY2(QFile::exists(f), qPrintable(f));

        QString why;
        QVERIFY2(Db::checkFile(data + "/" + Db::FileName, &why), qPrintable(why));
        QCOMPARE(QDir(data + "/数据导入模版").entryList({"*.xls"}, QDir::Files).size(), 4);
        QVERIFY(QFileInfo(data + "/数据备份库").isDir());
        QCOMPARE(snapshot(share), tree);
        QCOMPARE(QDir(path("usr/bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), binBefore);
    }
};

QTEST_MAIN(TestPackage)
#include "tst_package.moc"
