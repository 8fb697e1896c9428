/*
 * Links each window name of the administration menus to the code that opens it, through
 * Windows::add. Most names build a modal dialog on the stack with the main MDI window as parent
 * and run it through Dialogs::exec. The capitals converter and the change calculator go to
 * Mdi::open instead, with a lambda that builds the window. The remaining names call shell or help
 * functions directly.
 */
#include "ui/admin/backup.h"
#include "ui/admin/helpwindow.h"
#include "ui/admin/maintenance.h"
#include "ui/admin/openingwindow.h"
#include "ui/admin/operators.h"
#include "ui/admin/shop.h"
#include "ui/admin/tools.h"
#include "ui/dialogs.h"
#include "ui/mdi.h"
#include "ui/windows.h"

namespace {

// Arguments are passed by value and the parent goes last, so each dialog's constructor must take
// its parent as the final parameter. The dialog is destroyed as soon as Dialogs::exec returns.
template <class Dialog, class... Args> void modal(Args... args) {
    Dialog w(args..., Mdi::mainWindow());
    Dialogs::exec(w);
}

} // namespace

void registerAdminWindows() {
    Windows::add(QStringLiteral("TFdanwei1"), [] { modal<TFdanwei1>(); });
    Windows::add(QStringLiteral("TFyhsz1"), [] { modal<TFyhsz1>(); });
    Windows::add(QStringLiteral("TFqingkong1"), [] { modal<TFqingkong1>(); });
    Windows::add(QStringLiteral("TFbeifen1"), [] { modal<TFbeifen1>(); });
    Windows::add(QStringLiteral("TFhuifu1"), [] { modal<TFhuifu1>(); });
    Windows::add(QStringLiteral("TFyasuo1"), [] { modal<TFyasuo1>(); });
    Windows::add(QStringLiteral("TFlikai1"), [] { modal<TFlikai1>(); });
    // The main menu's "更改我的密码".
    Windows::add(QStringLiteral("TFtjyh1"), [] { modal<TFtjyh1>(TFtjyh1::ChangeMine); });
    // These two are opened through Mdi::open with their name and a factory lambda, not run as
    // modal dialogs.
    Windows::add(QStringLiteral("TFntoc1"), [] { Mdi::open(QStringLiteral("TFntoc1"), [] { return new TFntoc1; }); });
    Windows::add(QStringLiteral("TFzhaoling1"),
                 [] { Mdi::open(QStringLiteral("TFzhaoling1"), [] { return new TFzhaoling1; }); });
    Windows::add(QStringLiteral("calc"), [] { Shell::openCalculator(); });
    Windows::add(QStringLiteral("manual"), [] { HelpWindow::openManual(); });
    Windows::add(QStringLiteral("questions"), [] { HelpWindow::openQuestions(); });
    Windows::add(QStringLiteral("TFkdxd1"), [] { TFkdxd1::offer(); });
    Windows::add(QStringLiteral("website"), [] { Shell::openWebsite(); });
    // The website is asked for first. The contact dialog then opens modally over the main window.
    Windows::add(QStringLiteral("contact"), [] {
        Shell::openWebsite();
        modal<TFlianxi1>();
    });
    Windows::add(QStringLiteral("TFgy1"), [] { modal<TFgy1>(); });
}
