#include "app/startup.h"
#include "app/mainwindow.h"
#include "app/options.h"
#include "app/registry.h"
#include "domain/admin/journal.h"
#include "data/db.h"
#include "data/dbfile.h"
#include "data/dm.h"
#include "print/report.h"
#include "domain/slips/slipdomain.h"
#include "ui/resources.h"
#include "ui/msg.h"
#include "ui/windows.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>


namespace Startup {

void initApplication(QApplication& app) {
    // ASCII names: they make the data folder's path (~/.local/share/Kexing/kxr, %APPDATA%\Kexing\kxr).
    // The title "柯星软件通用行业版" is the desktop entry's name; no display name is appended to titles.
    QApplication::setOrganizationName(QStringLiteral("Kexing"));
    QApplication::setApplicationName(QStringLiteral("kxr"));
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationVersion(Options::version());
    QGuiApplication::setDesktopFileName(QStringLiteral("kxr"));
    Ui::initResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kxr.svg")));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* tr = new QTranslator(&app);
    if (tr->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(tr);
    // The desktop's font and size; the report and stamp faces map to the CJK fonts installed.
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC"),
                                                       QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitution(QStringLiteral("黑体"), QStringLiteral("Noto Sans CJK SC"));
    Windows::registerAll();
}

QString startupError(const Db::OpenReport& r) {
    const QString file = QDir::toNativeSeparators(r.path);
    switch (r.problem) {
    case Db::OpenReport::Newer:
        return QStringLiteral("数据库文件是新版本软件的数据库（数据库版本 %1，本软件只能打开版本 %2 及以前的），"
                              "软件无法运行，请安装新版本的软件。\n%3")
            .arg(r.fileVersion)
            .arg(Db::schemaVersion())
            .arg(file);
    case Db::OpenReport::Foreign:
        return QStringLiteral("数据库文件不是本软件的数据库，软件无法运行。\n%1").arg(file);
    case Db::OpenReport::Unreadable:
        return QStringLiteral("数据库文件无法读取，软件无法运行，请检查文件的权限。\n%1").arg(file);
    case Db::OpenReport::Damaged:
        return QStringLiteral("数据库文件已损坏，软件无法运行。\n%1\n（%2）").arg(file, r.detail);
    case Db::OpenReport::UpgradeFailed:
        return r.detail + QStringLiteral("\n软件无法运行，数据库保持原样。");
    default:
        return DM1::StartupError;
    }
}

namespace {

// A damaged file: the newest backup is offered, and put in its place only when the user
// confirms twice (as 恢复数据库 asks); the damaged file is kept beside the backups.
bool offerRestore(const Db::OpenReport& r) {
    const QString backup = DbFile::newestBackup();
    if (backup.isEmpty()) {
        Msg::error(startupError(r) + QStringLiteral("\n数据备份库中没有可用的备份。"));
        return false;
    }
    const QFileInfo info(backup);
    if (!Msg::ask(startupError(r) + QStringLiteral("\n\n最新的数据备份是：\n%1（%2）\n是否用这个备份恢复数据库？")
                                        .arg(QDir::toNativeSeparators(backup),
                                             info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm")))))
        return false;
    if (!Msg::ask(QStringLiteral("真的要恢复数据库吗？"))) return false;
    const QString kept = DbFile::keepCopy();
    QString why = QStringLiteral("无法另存损坏的数据库文件");
    if (kept.isEmpty() || !DbFile::restoreFrom(backup, &why)) {
        Msg::info(QStringLiteral("数据库恢复失败！\n") + why);
        return false;
    }
    try {
        Journal::record(Journal::What::Restore, QDir::toNativeSeparators(backup));
    } catch (const Db::Error&) {
        // The restored books are whole without the line.
    }
    Msg::info(QStringLiteral("数据库恢复成功！\n损坏的数据库文件另存为：%1").arg(QDir::toNativeSeparators(kept)));
    return true;
}

} // namespace

TFmain1* createMain() {
    // Installed, the first run seeds the user's data folder from the delivered copies.
    QString why;
    if (!Db::prepareDataFolder(&why)) {
        // Without the delivered database to copy, the file is missing indeed.
        Msg::error(QFileInfo::exists(Db::databasePath()) ? why + QStringLiteral("\n软件无法运行。") : DM1::StartupError);
        return nullptr;
    }
    while (!DM1::create(&why)) {
        Db::OpenReport report = Db::lastOpen();
        // Opened, but without its shop row.
        if (report.problem == Db::OpenReport::None) {
            report.problem = Db::onServer() ? Db::OpenReport::Server : Db::OpenReport::Damaged;
            report.path = Db::databasePath();
            report.detail = why;
        }
        // On the shop server the reason is the server's, mended in the connection settings.
        if (report.problem == Db::OpenReport::Server) {
            if (!Msg::ask(QStringLiteral("无法连接数据库服务器：%1\n是否修改数据库连接设置？").arg(why))) return nullptr;
            Windows::open(QStringLiteral("TFsjklj1"));
            continue;
        }
        if (report.problem == Db::OpenReport::Damaged && offerRestore(report)) continue;
        if (report.problem != Db::OpenReport::Damaged) Msg::error(startupError(report));
        return nullptr;
    }
    // Said once: the next start finds the file current.
    const Db::OpenReport opened = Db::lastOpen();
    if (opened.upgradedFrom > 0)
        Msg::info(QStringLiteral("数据库已从版本 %1 升级到版本 %2。\n升级前的数据库已备份为：\n%3")
                      .arg(opened.upgradedFrom)
                      .arg(Db::schemaVersion())
                      .arg(QDir::toNativeSeparators(opened.upgradeCopy)));
    // After a crash, slips come back as if their windows had been closed.
    try {
        Slips::recoverAllWorkingLines();
    } catch (const Db::Error&) {
        // A read-only file: the slip windows try again as they open.
    }
    auto* w = new TFmain1();
    if (!w->rebuildCaption()) {
        Msg::error(DM1::StartupError);
        delete w;
        return nullptr;
    }
    w->showNavigationChart();
    // The report forms live for the whole run, ready for any window that prints.
    Print::createReportForms();
    return w;
}

void afterLogin(TFmain1*) {
    // A new shop is led through its first settings (once, done or skipped).
    Windows::open(QStringLiteral("TFkdxd1"));
}

} // namespace Startup
