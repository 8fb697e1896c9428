#pragma once
// The main window's menus and toolbar as one table: each entry is an item of a menu (or of
// the menu bar itself), the window it opens, the permissions that enable it and its place on
// the toolbar. The main window builds both from it.
#include <QList>
#include <QString>
#include <QStringList>

struct MenuEntry {
    QString menu;              // the menu it is in ("系统"); "" on the menu bar itself
    QString caption;           // "店铺信息"; "" a separator
    QString window = {};       // the window id it opens (ui/windows.h); "" none
    QStringList rights = {};   // enabled when the operator holds any of these; none: always
    QString key = {};          // its shortcut, "" none
    int toolbar = 0;           // its place on the toolbar, 0 not there
    QString button = {};       // the toolbar button's caption, hint and icon
    QString hint = {};
    QString icon = {};
    QString name = {};         // the objectName when not the caption
    QString repeats = {};      // an item of the menu bar acting through this menu item
};

// In menu order; the menus come in the order of their first entry.
const QList<MenuEntry>& menuEntries();
