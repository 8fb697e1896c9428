/*
 * Builds the title and HTML body of each web-view screen from domain queries, trimming every part
 * to the flags of the OwnerView::Viewer. entries() is the menu table: each path is paired with a
 * predicate over the viewer, and allowed() looks a path up there, so the menu and the access check
 * read one list. The page functions assemble their bodies from the helpers in the anonymous
 * namespace. section and note wrap text, goodsTable and slipsTable fill an Html::Table, and chart
 * turns series into JSON for the page's script. Every page returns a Pages::Page, which the caller
 * wraps in the shared frame.
 */
#include "web/pages.h"
#include "domain/admin/journal.h"
#include "domain/finance/closing.h"
#include "domain/finance/payments.h"
#include "domain/finance/statements.h"
#include "domain/records/overview.h"
#include "domain/records/profit.h"
#include "domain/records/stockalerts.h"
#include "web/html.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace Pages {
namespace {

using OwnerView::Viewer;
using Html::escaped;
using Html::number;

// The title is escaped, but inner goes in as it is, so callers must pass HTML whose text was
// already escaped.
QString section(const QString& title, const QString& inner) {
    return QStringLiteral("<section><h2>%1</h2>%2</section>").arg(escaped(title), inner);
}

// Escapes its text, so only plain text belongs here; any markup passed in would show literally.
QString note(const QString& text) { return QStringLiteral("<p class=\"note\">%1</p>").arg(escaped(text)); }

// Uses an explicit Chinese locale for the weekday name, so the line reads the same whatever the
// system locale is. The date digits come from the fixed format string.
QString dayLine(const QDate& day) {
    const QLocale zh(QLocale::Chinese, QLocale::China);
    return QStringLiteral("<p class=\"day\">%1</p>")
        .arg(escaped(day.toString(QStringLiteral("yyyy年MM月dd日 ")) + zh.dayName(day.dayOfWeek(), QLocale::LongFormat)));
}

// Turns the fixed-point raw integer into a double by dividing by Decimal::Scale. Only the chart
// JSON uses it; tables format the Decimal itself through number().
double value(Decimal d) { return double(d.raw()) / double(Decimal::Scale); }

// A chart for the page's script to draw: its data as JSON in an attribute, escaped like any text.
QString chart(const QString& id, const QString& type, const QString& title, const QStringList& labels,
              const QList<std::pair<QString, QList<Decimal>>>& sets, bool horizontal = false) {
    // Each set becomes an object with "label" and "data" keys, in the order given, so the first
    // set is the first series drawn.
    QJsonArray data;
    for (const auto& [name, values] : sets) {
        QJsonArray numbers;
        for (Decimal d : values) numbers.append(value(d));
        data.append(QJsonObject{{QStringLiteral("label"), name}, {QStringLiteral("data"), numbers}});
    }
    // The keys type, labels, sets and horizontal are what the page's script reads from data-chart.
    const QJsonObject spec{{QStringLiteral("type"), type},
                           {QStringLiteral("labels"), QJsonArray::fromStringList(labels)},
                           {QStringLiteral("sets"), data},
                           {QStringLiteral("horizontal"), horizontal}};
    const QString json = QString::fromUtf8(QJsonDocument(spec).toJson(QJsonDocument::Compact));
    // The compact JSON is escaped into a double-quoted attribute, so quotes in goods or category
    // names cannot end the attribute early.
    return QStringLiteral("<figure class=\"chart\"><figcaption>%1</figcaption><div class=\"canvas\"><canvas id=\"%2\" "
                          "data-chart=\"%3\"></canvas></div></figure>")
        .arg(escaped(title), escaped(id), escaped(json));
}

// Builds a look-up table whose cost columns appear only when prices is set. Each row must list its
// cells in the same order as the titles.
QString goodsTable(const QString& id, const QList<OwnerView::Goods>& goods, bool prices) {
    Html::Table t;
    t.id = id;
    t.titles = {QStringLiteral("编码"), QStringLiteral("商品名称"), QStringLiteral("单位"), QStringLiteral("库存数量")};
    t.numeric = {3};
    // The two cost columns go in at indexes 4 and 5, which pushes wholesale and retail further
    // right.
    if (prices) {
        t.titles << QStringLiteral("库存单价") << QStringLiteral("库存金额");
        t.numeric << 4 << 5;
    }
    t.titles << QStringLiteral("批发单价") << QStringLiteral("零售单价");
    // Derives the last two numeric indexes from the title count so that both layouts are right.
    // Without prices there are 6 titles, giving 4 and 5; with prices there are 8, giving 6 and 7.
    t.numeric << int(t.titles.size()) - 2 << int(t.titles.size()) - 1;
    for (const OwnerView::Goods& g : goods) {
        QStringList row{g.code, g.name, g.unit, number(g.stock)};
        if (prices) row << number(g.unitCost) << number(g.value);
        row << number(g.wholesale) << number(g.retail);
        t.rows << row;
    }
    return t.toHtml();
}

// The caller supplies the party, due and paid titles, so one table serves both sales slips
// (customer, receivable) and purchase slips (supplier, payable).
QString slipsTable(const QString& id, const QString& partyTitle, const QString& dueTitle, const QString& paidTitle,
                   const QList<OwnerView::Slip>& slips) {
    Html::Table t;
    t.id = id;
    t.titles = {QStringLiteral("单号"), partyTitle, dueTitle, paidTitle, QStringLiteral("状态")};
    t.numeric = {2, 3};
    // Totals start from a default Decimal and add up every slip listed. The footer therefore
    // matches the rows, and shows the slip count with 张.
    Decimal due, paid;
    for (const OwnerView::Slip& s : slips) {
        t.rows << QStringList{s.number, s.party, number(s.due), number(s.paid), s.state};
        due += s.due;
        paid += s.paid;
    }
    // The state column has no total, so its footer cell is left empty.
    t.footer = {QStringLiteral("合计"), QStringLiteral("%1张").arg(slips.size()), number(due), number(paid), QString()};
    return t.toHtml();
}

// These are plain functions because Entry::allowed is a bare function pointer. Each one reads a
// single right of the viewer.
bool always(const Viewer&) { return true; }
bool sales(const Viewer& v) { return v.sales; }
bool finance(const Viewer& v) { return v.finance; }
bool journalRight(const Viewer& v) { return v.journal; }

} // namespace

// Built once on first call. The order here is the menu order, and each path must match a branch in
// the site's router.
const QList<Entry>& entries() {
    static const QList<Entry> e = {
        {QStringLiteral("/"), QStringLiteral("今日"), always},
        {QStringLiteral("/overview"), QStringLiteral("概况"), sales},
        {QStringLiteral("/stock"), QStringLiteral("库存"), always},
        {QStringLiteral("/low"), QStringLiteral("报警"), always},
        {QStringLiteral("/debts"), QStringLiteral("往来"), finance},
        {QStringLiteral("/journal"), QStringLiteral("日志"), journalRight},
    };
    return e;
}

// The first entry with an equal path decides. A path missing from the table yields false.
bool allowed(const QString& path, const Viewer& v) {
    for (const Entry& e : entries())
        if (e.path == path) return e.allowed(v);
    return false;
}

// Each right adds its own part in turn: sales figures, the day's takings, sales slips, then
// purchase slips. Gross profit shows only with the cost right.
Page today(const Viewer& v, const QDate& day) {
    QString b = dayLine(day);
    if (v.sales) {
        const Profit::Row d = Profit::table(day, day, Profit::Period::Day).total;
        // Month to date runs from the 1st of day's month through day itself; for the 17th it
        // covers 17 days.
        const Profit::Row m = Profit::table(QDate(day.year(), day.month(), 1), day, Profit::Period::Month).total;
        Html::Figures f;
        f.id = QStringLiteral("today");
        f.items << std::pair{QStringLiteral("今日销售"), number(d.sales)};
        if (v.cost) f.items << std::pair{QStringLiteral("今日毛利"), number(d.gross)};
        f.items << std::pair{QStringLiteral("本月销售"), number(m.sales)};
        if (v.cost) f.items << std::pair{QStringLiteral("本月毛利"), number(m.gross)};
        b += f.toHtml();
    }
    if (v.finance) {
        const Closing::Day c = Closing::closingOf(day, QString());
        Html::Table t;
        t.id = QStringLiteral("takings");
        t.titles = {QStringLiteral("项目"), QStringLiteral("笔数"), QStringLiteral("金额")};
        t.numeric = {1, 2};
        // One row per closing item, with its count and amount. The footer shows the cash balance
        // that the note below spells out.
        for (const Closing::Item& i : c.items()) t.rows << QStringList{i.caption, QString::number(i.count), number(i.amount)};
        t.footer = {QStringLiteral("现金结余"), QString(), number(c.balance())};
        // The same money by method, as 日结 lists it beside the items.
        Html::Table m;
        m.id = QStringLiteral("takings-methods");
        m.titles = {QStringLiteral("收款方式"), QStringLiteral("笔数"), QStringLiteral("金额")};
        m.numeric = {1, 2};
        for (const Closing::MethodRow& r : c.methods) m.rows << QStringList{r.method, QString::number(r.count), number(r.balance())};
        // The per-method table is added only when it has rows, so a day with no takings shows just
        // the item table and note.
        b += section(QStringLiteral("今日收支"), t.toHtml() + note(QStringLiteral("现金结余＝收款－付款＋其他收入－其他支出"))
                                                   + (m.rows.isEmpty() ? QString() : m.toHtml()));
    }
    if (v.salesSlips) {
        // Retail and wholesale slips are joined into one list, so a single table and one total
        // cover both kinds of sale.
        const QList<OwnerView::Slip> slips = OwnerView::slipsOfDay(Slips::kindDesc(Slips::Kind::Retail), day)
                                             + OwnerView::slipsOfDay(Slips::kindDesc(Slips::Kind::Wholesale), day);
        b += section(QStringLiteral("今日销售单据"),
                     slipsTable(QStringLiteral("sales-slips"), QStringLiteral("客户"), QStringLiteral("应收额"),
                                QStringLiteral("实收额"), slips));
    }
    if (v.purchaseSlips)
        b += section(QStringLiteral("今日采购单据"),
                     slipsTable(QStringLiteral("purchase-slips"), QStringLiteral("厂商"), QStringLiteral("应付额"),
                                QStringLiteral("实付额"), OwnerView::slipsOfDay(Slips::kindDesc(Slips::Kind::Purchase), day)));
    // With none of the four rights the page would be only the date line, so a note names the
    // rights that are needed.
    if (!v.sales && !v.finance && !v.salesSlips && !v.purchaseSlips)
        b += note(QStringLiteral("没有可查看的今日数据：需要“销售查询”“财务管理”或开单权限。"));
    return {QStringLiteral("今日"), b};
}

// Every figure comes from one Overview::load for day. Gross and stock value appear only with the
// cost and prices rights, and the charts follow the same flags.
Page overview(const Viewer& v, const QDate& day) {
    const Overview::Data d = Overview::load(day);
    const bool cost = v.cost;
    Html::Figures f;
    f.id = QStringLiteral("summary");
    // The last entry of days and months is taken as today and this month. An empty list shows a
    // zero Decimal instead.
    f.items << std::pair{QStringLiteral("今日销售"), number(d.days.isEmpty() ? Decimal() : d.days.last().sales)}
            << std::pair{QStringLiteral("本月销售"), number(d.months.isEmpty() ? Decimal() : d.months.last().sales)};
    if (cost) f.items << std::pair{QStringLiteral("本月毛利"), number(d.months.isEmpty() ? Decimal() : d.months.last().gross)};
    if (v.prices) f.items << std::pair{QStringLiteral("库存金额"), number(d.stockValue)};
    f.items << std::pair{QStringLiteral("应收账款"), number(d.receivables)}
            << std::pair{QStringLiteral("应付账款"), number(d.payables)}
            << std::pair{QStringLiteral("预收款"), number(d.storedOwed)}
            << std::pair{QStringLiteral("低于库存下限"), QStringLiteral("%1种").arg(d.belowMinimum)};
    QString b = f.toHtml();

    // The first set is always sales; a gross set follows only with cost. Labels drop the first cut
    // characters of each period: 5 for days, none for months.
    auto series = [cost](const QList<Profit::Row>& rows, QStringList* labels, int cut) {
        QList<std::pair<QString, QList<Decimal>>> sets{{QStringLiteral("销售收入"), {}}};
        if (cost) sets.append({QStringLiteral("毛利润"), {}});
        for (const Profit::Row& r : rows) {
            *labels << r.period.mid(cut);
            sets[0].second << r.sales;
            if (cost) sets[1].second << r.gross;
        }
        return sets;
    };
    // The chart titles gain 与毛利 only when the gross series is drawn.
    const QString withGross = cost ? QStringLiteral("与毛利") : QString();
    QStringList days, months;
    const auto daySets = series(d.days, &days, 5);
    b += chart(QStringLiteral("xs30"), QStringLiteral("line"), QStringLiteral("近%1天销售%2").arg(Overview::Days).arg(withGross),
               days, daySets);
    const auto monthSets = series(d.months, &months, 0);
    b += chart(QStringLiteral("xs12"), QStringLiteral("bar"), QStringLiteral("近%1个月销售%2").arg(Overview::Months).arg(withGross),
               months, monthSets);
    // A pointer to member picks which figure of Overview::Goods to plot, so one lambda serves both
    // the sales ranking and the profit ranking.
    auto top = [](const QList<Overview::Goods>& goods, Decimal Overview::Goods::*figure, const QString& name) {
        QStringList labels;
        QList<Decimal> values;
        for (const Overview::Goods& g : goods) {
            labels << g.name;
            values << g.*figure;
        }
        return std::pair{labels, QList<std::pair<QString, QList<Decimal>>>{{name, values}}};
    };
    const auto [salesNames, salesSets] = top(d.topSales, &Overview::Goods::sales, QStringLiteral("销售额"));
    b += chart(QStringLiteral("topxs"), QStringLiteral("bar"),
               QStringLiteral("近%1天销售额前%2名商品").arg(Overview::Days).arg(Overview::Top), salesNames, salesSets, true);
    if (cost) {
        const auto [profitNames, profitSets] = top(d.topProfit, &Overview::Goods::profit, QStringLiteral("毛利润"));
        b += chart(QStringLiteral("topml"), QStringLiteral("bar"),
                   QStringLiteral("近%1天毛利润前%2名商品").arg(Overview::Days).arg(Overview::Top), profitNames, profitSets, true);
    }
    if (v.prices) {
        QStringList categories;
        QList<Decimal> values;
        // A category with an empty name is labelled （无类别） so its bar still has a caption.
        for (const Overview::Share& s : d.stock) {
            categories << (s.name.isEmpty() ? QStringLiteral("（无类别）") : s.name);
            values << s.value;
        }
        b += chart(QStringLiteral("kcje"), QStringLiteral("bar"), QStringLiteral("库存金额（按类别）"), categories,
                   {{QStringLiteral("库存金额"), values}}, true);
    }
    // Shown to every viewer of this page: a single set with two bars, receivables then payables.
    b += chart(QStringLiteral("zk"), QStringLiteral("bar"), QStringLiteral("应收与应付账款"),
               {QStringLiteral("应收账款"), QStringLiteral("应付账款")}, {{QStringLiteral("欠款"), {d.receivables, d.payables}}});
    return {QStringLiteral("经营概况"), b};
}

// The form echoes the typed text back escaped. Its maxlength of 40 matches the cut the router
// applies to q.
Page stock(const Viewer& v, const QString& typed) {
    QString b = QStringLiteral("<form method=\"get\" action=\"/stock\" class=\"search\"><input type=\"search\" name=\"q\" "
                               "id=\"q\" value=\"%1\" placeholder=\"编码、名称或拼音首字母\" maxlength=\"40\" autocomplete=\"off\">"
                               "<button type=\"submit\" id=\"cha\">查询</button></form>")
                    .arg(escaped(typed));
    // Text that is blank after trimming runs no look-up and shows only the hint.
    if (typed.trimmed().isEmpty()) return {QStringLiteral("库存查询"), b + note(QStringLiteral("输入商品的编码、名称或拼音首字母后查询。"))};
    bool more = false;
    // Asks for at most MaxGoods rows; more is set when further matches exist, which triggers the
    // note below.
    const QList<OwnerView::Goods> goods = OwnerView::lookUp(typed, MaxGoods, &more);
    if (goods.isEmpty()) return {QStringLiteral("库存查询"), b + note(QStringLiteral("没有找到符合条件的商品！"))};
    // Cost columns follow the viewer's prices right.
    b += goodsTable(QStringLiteral("goods"), goods, v.prices);
    if (more) b += note(QStringLiteral("只列出前%1种商品，请输入更多文字缩小范围。").arg(MaxGoods));
    return {QStringLiteral("库存查询"), b};
}

Page low(const Viewer&, const QDate& day) {
    // The goods below their minimum, as 库存报警 lists them: what to buy and from whom.
    QList<StockAlerts::Row> goods = StockAlerts::list(StockAlerts::Side::BelowMinimum, {}, day);
    QString b = note(QStringLiteral("库存数量低于库存下限的商品；建议采购补到库存上限，没有上限时补到下限。"));
    if (goods.isEmpty()) return {QStringLiteral("库存报警"), b + note(QStringLiteral("没有低于库存下限的商品。"))};
    // The alert list comes back whole and is cut here to MaxGoods; more records whether anything
    // was dropped.
    const bool more = goods.size() > MaxGoods;
    if (more) goods.resize(MaxGoods);
    auto limit = [](Decimal d) { return d.isZero() ? QString() : number(d); };   // 0 is no limit
    Html::Table t;
    t.id = QStringLiteral("low");
    t.titles = {QStringLiteral("编码"),     QStringLiteral("商品名称"), QStringLiteral("单位"),    QStringLiteral("库存数量"),
                QStringLiteral("库存下限"), QStringLiteral("库存上限"), QStringLiteral("建议采购"), QStringLiteral("最近厂商")};
    t.numeric = {3, 4, 5, 6};
    for (const StockAlerts::Row& g : goods)
        t.rows << QStringList{g.code, g.name, g.unit, number(g.stock), limit(g.minimum), limit(g.maximum), number(g.quantity), g.supplier};
    b += t.toHtml();
    if (more) b += note(QStringLiteral("只列出前%1种商品。").arg(MaxGoods));
    return {QStringLiteral("库存报警"), b};
}

// Builds two ageing tables as of day, customers first and suppliers second, each replaced by a
// note when nobody owes anything.
Page debts(const Viewer&, const QDate& day) {
    QString b = dayLine(day);
    auto table = [&](const QString& id, const Payments::Side& side) {
        const Statements::Ageing a = Statements::ageingAt(side, day);
        Html::Table t;
        t.id = id;
        // The first column is titled from the side's slip partner caption, followed by the age
        // buckets and a total.
        t.titles = QStringList{side.slip->partnerCaption} + Statements::bucketTitles() + QStringList{QStringLiteral("合计")};
        t.numeric = {1, 2, 3, 4, 5};
        auto row = [](const QString& name, const Statements::AgeRow& r) {
            QStringList cells{name};
            // One cell per bucket followed by the total; the footer reuses this with a.totals so
            // its columns line up with the rows.
            for (int i = 0; i < Statements::Buckets; ++i) cells << number(r.bucket[i]);
            return cells << number(r.total);
        };
        for (const Statements::AgeRow& r : a.rows) t.rows << row(r.party, r);
        t.footer = row(QStringLiteral("合计"), a.totals);
        // An empty ageing shows the note instead of a table with only a footer.
        return t.rows.isEmpty() ? note(QStringLiteral("没有欠款。")) : t.toHtml();
    };
    b += section(QStringLiteral("应收账款（客户）"), table(QStringLiteral("receivables"), Payments::receiptSide()));
    b += section(QStringLiteral("应付账款（厂商）"), table(QStringLiteral("payables"), Payments::paymentSide()));
    b += note(QStringLiteral("账龄：今天距单据日期的天数"));
    return {QStringLiteral("往来账款"), b};
}

// Lists journal entries for the last days days, ending with day, under tabs for 1, 7 and 30 days.
Page journal(const Viewer&, const QDate& day, int days) {
    Journal::Filter f;
    // The range is inclusive: days 1 gives day alone, and days 7 gives day and the six days before
    // it.
    f.dates = std::pair{day.addDays(-(days - 1)), day};
    const QList<Journal::Entry> lines = Journal::entries(f);
    QString b = QStringLiteral("<p class=\"tabs\">");
    // The tab whose count equals days gets class on; 1 is captioned 今天, the others 近n天.
    for (int n : {1, 7, 30})
        b += QStringLiteral("<a href=\"/journal?days=%1\"%2>%3</a>")
                 .arg(n)
                 .arg(n == days ? QStringLiteral(" class=\"on\"") : QString())
                 .arg(n == 1 ? QStringLiteral("今天") : QStringLiteral("近%1天").arg(n));
    b += QStringLiteral("</p>");
    if (lines.isEmpty()) return {QStringLiteral("操作日志"), b + note(QStringLiteral("这段时间没有操作记录。"))};
    Html::Table t;
    t.id = QStringLiteral("journal");
    t.titles = {QStringLiteral("时间"), QStringLiteral("操作员"), QStringLiteral("操作"), QStringLiteral("对象"),
                QStringLiteral("操作前"), QStringLiteral("操作后")};
    constexpr int MaxLines = 200;
    // Only the first MaxLines entries of the list are shown, and a note follows when there were
    // more.
    for (const Journal::Entry& e : lines.mid(0, MaxLines))
        t.rows << QStringList{e.date + u' ' + e.time, e.operatorName, e.what, e.object, e.before, e.after};
    b += t.toHtml();
    if (lines.size() > MaxLines) b += note(QStringLiteral("只列出最近的%1条。").arg(MaxLines));
    return {QStringLiteral("操作日志"), b};
}

} // namespace Pages
