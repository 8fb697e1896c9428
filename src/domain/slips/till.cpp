/*
 * Carries out the counter's retail rules against the database. It merges a repeated scan into the
 * last line, and it sums a slip's remaining lines per goods to find stock that a check-out would
 * take below zero. It builds a printable receipt from the sales header, lines, loyalty posting,
 * audited check-out tenders and the first shop row, and it builds labels from a slip's lines.
 * Functions that take a KindDesc read that kind's line table; the receipt and last-slip reads go
 * to xsglz/xsglc directly. Opening the drawer by hand writes its journal row in a committed
 * transaction before returning "", or returns the refusal text.
 */
#include "domain/slips/till.h"
#include "domain/admin/accounts.h"
#include "domain/admin/journal.h"
#include "data/clock.h"
#include "data/db.h"
#include "data/session.h"
#include "domain/members/loyalty.h"
#include "domain/slips/slipdomain.h"

#include <algorithm>

namespace Till {
namespace {

// Money columns hold the Decimal's raw scaled integer; a null column reads as 0 through
// toLongLong.
Decimal decOf(const QVariant& v) { return Decimal::fromRaw(v.toLongLong()); }

} // namespace

// The code is compared without case, but the name and unit are compared exactly. Both quantities
// must be above zero, so a return line (negative) never merges and is never merged into. For
// example, last 2 and scanned 1 merge, while last −1 and scanned 1 give a new line.
bool addsToLast(const ScanLine& last, const ScanLine& scanned) {
    return last.code.compare(scanned.code, Qt::CaseInsensitive) == 0 && last.name == scanned.name &&
           last.unit == scanned.unit && last.price == scanned.price && last.unitCost == scanned.unitCost &&
           last.quantity > Decimal() && scanned.quantity > Decimal();
}

// Totals the quantities per goods first, so separate lines of the same goods count together. Goods
// whose total is zero or less, where returns outweigh sales, are skipped. Each remaining total is
// set against the stock of the first matching catalogue row. For example, stock 3 with lines of 2
// and 2 gives sold 4, and 3 − 4 < 0 reports Short{stock 3, sold 4}.
QList<Short> goodsGoingNegative(const Slips::KindDesc& kind, const QString& number) {
    struct Sum {
        QString code, name, unit;
        Decimal sold;
    };
    QList<Sum> sums;
    // Lines marked 'ds' are left out of every sum here.
    Db::Rows q = Db::query(QStringLiteral("select txm, ppgg, dw, sl from %1 where dh=? and bj<>'ds' order by id").arg(kind.lineTable),
                      {number});
    while (q.next()) {
        const QString code = q.value(0).toString(), name = q.value(1).toString(), unit = q.value(2).toString();
        // Code, name and unit are all matched without case, and the groups keep the order in which
        // they were first seen.
        auto it = std::find_if(sums.begin(), sums.end(), [&](const Sum& s) {
            return s.code.compare(code, Qt::CaseInsensitive) == 0 && s.name.compare(name, Qt::CaseInsensitive) == 0 &&
                   s.unit.compare(unit, Qt::CaseInsensitive) == 0;
        });
        if (it == sums.end()) sums << Sum{code, name, unit, decOf(q.value(3))};
        else it->sold += decOf(q.value(3));
    }
    QList<Short> out;
    for (const Sum& s : sums) {
        if (s.sold <= Decimal()) continue;
        // Goods no longer in the catalogue come back with no stock (the audit's "未知" row).
        const QVariant stock = Db::scalar(QStringLiteral("select kcsl from sp where txm=? collate nocase and ppgg=? collate nocase "
                                                         "and dw=? collate nocase order by id limit 1"),
                                          {s.code, s.name, s.unit});
        // When no catalogue row matches, the null scalar reads as stock 0, so any positive total
        // is reported.
        const Decimal now = decOf(stock);
        if (now - s.sold < Decimal()) out << Short{s.name, s.unit, now, s.sold};
    }
    return out;
}

// Gives one line per short goods with its unit after each figure, for example "可乐（库存 3瓶，本单 4瓶）". A
// blank line and the confirmation question follow.
QString negativeStockQuestion(const QList<Short>& goods) {
    QStringList lines{QStringLiteral("结单后以下商品的库存将小于零：")};
    for (const Short& s : goods)
        lines << QStringLiteral("%1（库存 %2%3，本单 %4%3）").arg(s.name, s.stock.toString(), s.unit, s.sold.toString());
    lines << QString() << QStringLiteral("确定要结单吗？");
    return lines.join(u'\n');
}

namespace {

// The shop's name, print header and footer lines onto a receipt.
void addShop(Print::Receipt& r) {
    // Only the first shop row by id is used; with none, the receipt keeps empty shop fields.
    Db::Rows s = Db::query(QStringLiteral("select mczc, mcdy, bz3, bz4, dh, dz from danwei order by id limit 1"), {});
    if (!s.next()) return;
    r.shopName = s.value(0).toString();
    r.printHeader = s.value(1).toString();
    // Columns 2 and 3 (bz3, bz4) become footer lines only when not blank, and they are stored
    // trimmed. Phone and address follow with their captions.
    for (int i = 2; i < 4; ++i)
        if (!s.value(i).toString().trimmed().isEmpty()) r.footer << s.value(i).toString().trimmed();
    if (!s.value(4).toString().trimmed().isEmpty()) r.footer << QStringLiteral("电话：") + s.value(4).toString().trimmed();
    if (!s.value(5).toString().trimmed().isEmpty()) r.footer << QStringLiteral("地址：") + s.value(5).toString().trimmed();
}

} // namespace

// Returns nullopt when no header row has this number. The member block is filled only when Loyalty
// reports a posting on this slip. The member's name is left empty when Members::byId finds no one.
std::optional<Print::Receipt> receiptOf(const QString& number) {
    Db::Rows h = Db::query(QStringLiteral("select rq, kh, hjsl, hjje, yhe, yse, sse, zhidan, hyid, hykh from xsglz where dh=?"),
                           {number});
    if (!h.next()) return std::nullopt;
    Print::Receipt r;
    r.number = number;
    r.time = h.value(0).toString();
    r.customer = h.value(1).toString();
    r.quantity = decOf(h.value(2));
    r.total = decOf(h.value(3));
    r.discount = decOf(h.value(4));
    r.due = decOf(h.value(5));
    r.received = decOf(h.value(6));
    r.operatorName = h.value(7).toString();
    const qint64 member = h.integer(8);
    // Only lines not marked 'ds' go on the receipt, in entry order.
    Db::Rows l = Db::query(QStringLiteral("select ppgg, sl, jg, je, jgly from xsglc where dh=? and bj<>'ds' order by id"), {number});
    while (l.next())
        r.lines << Print::ReceiptLine{l.value(0).toString(), decOf(l.value(1)), decOf(l.value(2)), decOf(l.value(3)), l.text(4)};
    if (const std::optional<Loyalty::Posted> p = Loyalty::postedOn(number, member)) {
        const std::optional<Members::Member> m = Members::byId(member);
        r.member = Print::ReceiptMember{h.text(9), m ? m->name : QString(), p->earned, p->used, p->points, p->stored,
                                         p->storedUsed};
    }
    // The check-out's tenders; the rows of methods that give change keep what was handed over.
    Db::Rows t = Db::query(QStringLiteral("select x.fs, x.je, x.ckh, x.sx, coalesce(m.qx, 0) from skfx x "
                                          "left join skfs m on m.mc=x.fs where x.dh=? and x.ly=? and x.shbj='已审核' order by x.id"),
                           {number, Slips::CheckOutMark});
    // handed sums the amounts given over (sx) and kept sums what those same tenders charged. For
    // example, a cash tender of je 37.50 with sx 50 gives cash 50 and change 12.50.
    Decimal handed, kept;
    bool cash = false;
    while (t.next()) {
        // The drawer flag comes from the method's qx column. A tender whose name matches no method
        // gets 0 through the coalesce.
        r.tenders << Print::ReceiptTender{t.text(0), t.dec(1), t.text(2), t.value(4).toInt() != 0};
        // A tender with nothing handed over is listed but adds to neither cash nor change.
        if (t.dec(3).isZero()) continue;
        cash = true;
        handed += t.dec(3);
        kept += t.dec(1);
    }
    // Without any handed-over amount, cash and change stay unset rather than zero.
    if (cash) {
        r.cash = handed;
        r.change = handed - kept;
    }
    addShop(r);
    return r;
}

// Any nonzero amount counts, so a refund (negative) through a drawer method also opens the drawer.
bool cashTendered(const Print::Receipt& r) {
    if (r.cash && !r.cash->isZero()) return true;
    return std::any_of(r.tenders.begin(), r.tenders.end(), [](const Print::ReceiptTender& t) { return t.drawer && !t.amount.isZero(); });
}

// The shop comes first, so the fixed test fields are set over it. Quantity, price, amount and
// every total are 1, and the time is now rather than a slip date.
Print::Receipt testReceipt() {
    Print::Receipt r;
    addShop(r);
    r.number = QStringLiteral("打印测试");
    r.time = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    r.operatorName = Session::operatorName();
    const Decimal one = Decimal::fromInt(1);
    r.lines << Print::ReceiptLine{QStringLiteral("测试商品 ABC-123 中文字样"), one, one, one};
    r.quantity = r.total = r.due = r.received = one;
    return r;
}

QString openDrawerByHand() {
    // Only the exact administrator account name may open the drawer; any other operator gets the
    // refusal text.
    if (Session::operatorName() != Accounts::Administrator) return Text::DrawerRefused;
    Db::retried([] {
        Db::Transaction tx;
        Journal::record(Journal::What::Drawer, QStringLiteral("收银台"), {}, QStringLiteral("无销售开钱箱"));
        tx.commit();
    });
    return {};
}

// Groups lines by code (compared without case) and exact name and unit, with the quantities kept
// in a parallel list. Groups totalling zero or less are dropped. The count is the quantity rounded
// up: 2.3 rounds to whole 2, and 2 < 2.3 makes the count 3, while 2.6 rounds to 3 and stays 3. The
// count is capped at 999.
QList<Print::LabelGoods> labelGoodsOfSlip(const Slips::KindDesc& kind, const QString& number) {
    QList<Print::LabelGoods> out;
    QList<Decimal> quantities;
    Db::Rows q = Db::query(QStringLiteral("select txm, ppgg, dw, sl from %1 where dh=? and bj<>'ds' order by id").arg(kind.lineTable),
                      {number});
    while (q.next()) {
        const QString code = q.value(0).toString(), name = q.value(1).toString(), unit = q.value(2).toString();
        qsizetype i = 0;
        while (i < out.size() && !(out[i].code.compare(code, Qt::CaseInsensitive) == 0 && out[i].name == name &&
                                   out[i].unit == unit))
            ++i;
        if (i == out.size()) {
            out << Print::LabelGoods{code, name, unit, {}, 0};
            quantities << Decimal();
        }
        quantities[i] += decOf(q.value(3));
    }
    QList<Print::LabelGoods> labels;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const Decimal qty = quantities[i];
        if (qty <= Decimal()) continue;
        Print::LabelGoods g = out[i];
        const Decimal whole = qty.rounded(0);
        int count = int(whole.raw() / Decimal::Scale);
        if (whole < qty) ++count;
        g.count = std::min(count, 999);
        // The label price is the retail price (xjls) of the first matching catalogue row, or 0
        // when none matches.
        g.price = decOf(Db::scalar(QStringLiteral("select xjls from sp where txm=? collate nocase and ppgg=? collate nocase "
                                                  "and dw=? collate nocase order by id limit 1"),
                                   {g.code, g.name, g.unit}));
        labels << g;
    }
    return labels;
}

QString lastRetailSlip() {
    // Takes the newest audited slip by id among numbers starting XSD. A null scalar gives "".
    return Db::scalar(QStringLiteral("select dh from xsglz where dh like 'XSD%' and shbj='已审核' order by id desc limit 1"))
        .toString();
}

} // namespace Till
