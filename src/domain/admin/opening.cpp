/*
 * Sets up a new shop in one pass. check validates the shop name, the print header and the cashier
 * as an employee entry. apply saves the names, the cashier, the chosen units and categories and a
 * journal line in one transaction, then makes the cashier this PC's till default. A refusal from
 * any save inside is thrown as the local Refused, which leaves the transaction uncommitted, and is
 * returned to the caller. needed says whether to offer the guide; a line from apply or skip makes
 * it false from then on.
 */
#include "domain/admin/opening.h"
#include "domain/admin/changes.h"
#include "domain/admin/journal.h"
#include "domain/admin/shopinfo.h"
#include "data/db.h"
#include "data/pcsettings.h"
#include "domain/master/parties.h"

#include <QSet>

namespace Opening {
namespace {

// Trimmed, blanks and repeats (Latin letters without case) left out, in the order given.
QStringList words(const QStringList& typed) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& w : typed) {
        const QString t = w.trimmed();
        // The lower-cased text is the key, so "KG" after "kg" is dropped and the first spelling
        // stays: {" 个", "kg", "KG", ""} gives {"个", "kg"}.
        if (t.isEmpty() || seen.contains(t.toLower())) continue;
        seen.insert(t.toLower());
        out << t;
    }
    return out;
}

// Aborts the transaction with a refusal of one of the rules it calls.
struct Refused {
    Words::Refusal refusal;
};
void refuseOn(const Words::Saved& saved) {
    // Any other alternative of Saved passes without throwing.
    if (const auto* r = std::get_if<Words::Refusal>(&saved)) throw Refused{*r};
}

} // namespace

const QStringList& usualUnits() {
    static const QStringList u = {"个", "件", "只", "瓶", "盒", "包", "袋", "条", "箱", "斤", "公斤", "米"};
    return u;
}

const QStringList& usualCategories() {
    static const QStringList c = {"食品", "饮料", "烟酒", "日用品", "文具", "其他"};
    return c;
}

std::optional<Words::Refusal> check(const Choices& c) {
    if (c.shopName.trimmed().isEmpty()) return Words::Refusal{QStringLiteral("店铺名称不可为空！"), QStringLiteral("mczc")};
    if (c.printHeader.trimmed().isEmpty())
        return Words::Refusal{QStringLiteral("打印抬头不可为空！"), QStringLiteral("mcdy")};
    Parties::Entry e;
    e.texts.insert(QStringLiteral("xm"), c.cashier.trimmed());
    e.texts.insert(QStringLiteral("xb"), c.cashierSex.trimmed());
    // The cashier is checked only by name and sex, the same two fields apply saves beside the
    // fixed 收银员 position.
    return Parties::checkEntry(Parties::employees(), e);
}

std::optional<Words::Refusal> apply(const Choices& c) {
    // The check runs before any transaction, so a refusal here writes nothing.
    if (auto r = check(c)) return r;
    const QString cashier = c.cashier.trimmed();
    try {
        Db::retried([&] {
            Db::Transaction t;
            Shop::setNames(c.shopName.trimmed(), c.printHeader.trimmed());
            Parties::Entry e;
            e.texts.insert(QStringLiteral("xm"), cashier);
            e.texts.insert(QStringLiteral("xb"), c.cashierSex.trimmed());
            e.texts.insert(QStringLiteral("zw"), QStringLiteral("收银员"));
            // An employee already there with this name is kept as is and not updated, so a guide
            // run over existing data does not refuse on a duplicate.
            if (!Words::taken(Parties::employees().table, Parties::employees().nameField, cashier)) refuseOn(Parties::saveEntry(Parties::employees(), e, std::nullopt));
            const QStringList units = words(c.units), categories = words(c.categories);
            // Units and categories go through the same loop, and a word already in its list is
            // skipped rather than saved again.
            for (const auto& [list, chosen] : {std::pair{&Words::units(), &units}, std::pair{&Words::categories(), &categories}})
                for (const QString& w : *chosen)
                    if (!Words::taken(list->table, list->column, w)) refuseOn(Words::save(*list, w, std::nullopt));
            // The shop name is the line's object, and the after text reads like
            // "收银员：<name>；计量单位：个、件；商品类别：食品".
            Journal::record(Journal::What::Opening, c.shopName.trimmed(), {},
                            Journal::join({Journal::pair(QStringLiteral("收银员"), cashier),
                                           Journal::pair(QStringLiteral("计量单位"), units.join(u'、')),
                                           Journal::pair(QStringLiteral("商品类别"), categories.join(u'、'))}));
            Changes::shop();
            t.commit();
        });
    } catch (const Refused& r) {
        return r.refusal;
    }
    // The PC's till setting is written only after the commit, so a refused or failed apply leaves
    // this PC's default cashier unchanged.
    PcSettings::Till till = PcSettings::till();
    till.cashier = cashier;
    PcSettings::setTill(till);
    return std::nullopt;
}

void skip() {
    Db::retried([] {
        Db::Transaction t;
        Journal::record(Journal::What::Opening, QStringLiteral("跳过"));
        t.commit();
    });
}

bool needed() {
    // Any earlier guide line, done or skipped ("跳过"), means the guide is never offered again.
    if (Db::exists(QStringLiteral("select 1 from czrz where cz=?"), {Journal::What::Opening})) return false;
    // A single row in goods, categories, units or employees means the shop is not new.
    for (const char* table : {"sp", "lb", "dw", "yg"})
        if (Db::exists(QStringLiteral("select 1 from %1").arg(QLatin1String(table)))) return false;
    return true;
}

} // namespace Opening
