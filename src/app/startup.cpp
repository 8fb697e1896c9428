#include "app/startup.h"
#include "app/mainwindow.h"
#include "app/registry.h"
#include "data/db.h"
#include "data/dm.h"
#include "print/report.h"
#include "slips/slipdomain.h"
#include "ui/resources.h"
#include "ui/msg.h"
#include "ui/windows.h"

#include <QApplication>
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

TFmain1* createMain() {
    // Installed, the first run seeds the user's data folder from the delivered copies.
    QString why;
    while (!Db::prepareDataFolder() || !DM1::create(&why)) {
        // On the shop server the reason is the server's, mended in the connection settings.
        if (!Db::onServer()) {
            Msg::error(DM1::StartupError);
            return nullptr;
        }
        if (!Msg::ask(QStringLiteral("无法连接数据库服务器：%1\n是否修改数据库连接设置？").arg(why))) return nullptr;
        Windows::open(QStringLiteral("TFsjklj1"));
    }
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

} // namespace Startup
