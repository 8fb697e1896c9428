#pragma once
// The web view's pages, each the body of one screen for a phone, made from the same rules as
// the desktop's tables and cut to what the operator may see. Throw Db::Error and
// DecimalOverflow (the site shows them).
#include "domain/web/ownerview.h"

#include <QDate>
#include <QString>

namespace Pages {

struct Page {
    QString title;
    QString body;
};

// One entry of the menu: its path and caption, shown to those who may see its page.
struct Entry {
    QString path, caption;
    bool (*allowed)(const OwnerView::Viewer&);
};
const QList<Entry>& entries();
// Whether the viewer may see the page at `path` (false when there is no such page).
bool allowed(const QString& path, const OwnerView::Viewer& v);

Page today(const OwnerView::Viewer& v, const QDate& day);
Page overview(const OwnerView::Viewer& v, const QDate& day);
Page stock(const OwnerView::Viewer& v, const QString& typed);
Page low(const OwnerView::Viewer& v, const QDate& day);
Page debts(const OwnerView::Viewer& v, const QDate& day);
Page journal(const OwnerView::Viewer& v, const QDate& day, int days);

// How many rows a look-up lists at most.
inline constexpr int MaxGoods = 100;

} // namespace Pages
