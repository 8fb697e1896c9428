/*
 * Keeps one process-wide data module holding a fixed set of datasets, each made with its statement
 * text and entered in a name table for look-up by name. create builds the module on its first
 * call, closes any connection, opens afresh, then opens the shop dataset and fails if it has no
 * row. A close hook set up in the constructor closes every dataset whenever the connection closes.
 * destroy closes the connection before deleting the module, and shop reads the shop row again at
 * each call.
 */
#include "data/dm.h"
#include "data/db.h"

namespace {
// The current module: null before the first create and after destroy; instance returns it as it
// is.
DM1* g_dm = nullptr;
}

const QString DM1::StartupError = QStringLiteral("数据库文件丢失，软件无法运行，请重新复制本软件！");

DM1* DM1::instance() { return g_dm; }

// QHash::insert replaces an entry of the same name, so a repeated name would leave only the later
// dataset in the table.
Dataset* DM1::make(const QString& name, const QString& sql) {
    auto* d = new Dataset(name, sql, this);
    byName_.insert(name, d);
    return d;
}

DM1::DM1() {
    setObjectName(QStringLiteral("DM1"));
    AQsp1 = make("AQsp1", "select*from sp");
    AQkcfx1 = make("AQkcfx1", "select*from sp");
    AQlb1 = make("AQlb1", "select*from lb");
    AQdw1 = make("AQdw1", "select*from dw");
    AQghs1 = make("AQghs1", "select*from ghs");
    AQkh1 = make("AQkh1", "select*from kh");
    AQyg1 = make("AQyg1", "select*from yg");
    AQcgz1 = make("AQcgz1", "select *from cgglz");
    AQcgc1 = make("AQcgc1", "select*from cgglc");
    AQcgfx1 = make("AQcgfx1", "select*from cgfx");
    AQcghz1 = make("AQcghz1", "select*from cghz");
    AQxsz1 = make("AQxsz1", "select*from xsglz");
    AQxsc1 = make("AQxsc1", "select*from xsglc");
    AQxsfx1 = make("AQxsfx1", "select*from xsfx");
    AQxshz1 = make("AQxshz1", "select*from xshz");
    AQxstj3 = make("AQxstj3", "select*from xstj3");
    AQrkz1 = make("AQrkz1", "select*from rkglz");
    AQrkc1 = make("AQrkc1", "select*from rkglc");
    AQrkfx1 = make("AQrkfx1", "select*from rkfx");
    AQrkhz1 = make("AQrkhz1", "select * from rkhz");
    AQrklx1 = make("AQrklx1", "select*from rklx");
    AQkctj1 = make("AQkctj1", "select*from kctj");
    AQfkfx1 = make("AQfkfx1", "select*from fkfx");
    AQskfx1 = make("AQskfx1", "select*from skfx");
    AQszxm1 = make("AQszxm1", "select*from szxm");
    AQszfx1 = make("AQszfx1", "select*from szfx");
    AQyhsz1 = make("AQyhsz1", "select*from yhsz");
    // This dataset starts with no statement text.
    AQ1 = make("AQ1", QString());
    ATdanwei1 = make("ATdanwei1", "select * from danwei");
    // Closing the connection closes every dataset with it.
    Db::onClose([this] {
        // Makes the hook do nothing unless this object is still the current module.
        if (g_dm != this) return;
        for (Dataset* d : byName_) d->close();
    });
}

bool DM1::create(QString* why) {
    // Built once; a later create reuses the same module and its datasets and only reopens the
    // connection.
    if (!g_dm) g_dm = new DM1();
    Db::close();
    QString reason;
    // On failure the reason is passed on and the module stays in place.
    if (!Db::open(&reason)) {
        if (why) *why = reason;
        return false;
    }
    try {
        g_dm->ATdanwei1->open();
        // An empty shop table is treated like an engine error: the connection is closed again and
        // create returns false.
        if (g_dm->ATdanwei1->isEmpty()) throw Db::Error(QStringLiteral("缺少店铺信息"));
    } catch (const Db::Error& e) {
        if (why) *why = e.text();
        Db::close();
        return false;
    }
    return true;
}

void DM1::destroy() {
    // Closing first, while g_dm still points here, lets the close hook close every dataset before
    // they are deleted.
    Db::close();
    delete g_dm;
    g_dm = nullptr;
}

Dataset* DM1::shop() {
    // Read again at each use: the shop dialog, or another PC, may have changed it.
    if (ATdanwei1->isOpen()) ATdanwei1->reopen();
    else ATdanwei1->open();
    // When no row is current (a negative recNo), moving to the first gives shopText a row to read.
    if (ATdanwei1->recNo() < 0) ATdanwei1->first();
    return ATdanwei1;
}

// Goes through shop, so each call reads the table again.
QString DM1::shopText(const QString& field) { return shop()->text(field); }
