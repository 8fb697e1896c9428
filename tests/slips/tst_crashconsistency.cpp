// The program killed mid-work. A child process runs a scripted business day through the
// domain functions — a till's shift and its handover, purchases, sales (split between WeChat
// and cash) and returns, members paying from stored value and by points, earning points,
// topping up, returning goods to stored value and having a sale un-audited and a balance
// adjusted, movements, hung slips taken up and edited, un-audits, payments and receipts,
// zeroing, unit conversion, assembly, import, backup, restore and compaction — and is killed
// (SIGKILL) at a random moment or at a random write. The database it
// leaves must open cleanly and, after the start-up's own recovery, hold the books of the day
// up to some step exactly: each operation fully there or fully absent, stock equal to the
// replay of the ledgers and manual corrections, every audited slip paid by its audited money
// rows, no ledger or money row without its audited slip, and each member's balances the sums
// of ledger rows that each come from an adjustment, a top-up or what a slip's audit moves.
//
// The same day with the power cut at a random write, through an SQLite VFS that throws away
// every write not yet synced: every save whose call returned must be there.
//
// The test suite runs a short series of each; KXR_CRASH_KILLS=1000 and KXR_POWER_CUTS=1000 run
// long ones (see README).
#include "data/db.h"
#include "data/engine.h"
#include "data/dm.h"
#include "data/session.h"
#include "data/dbfile.h"
#include "domain/finance/methods.h"
#include "domain/finance/payments.h"
#include "domain/finance/shifts.h"
#include "domain/master/importer.h"
#include "domain/members/loyalty.h"
#include "domain/members/members.h"
#include "domain/records/assembly.h"
#include "domain/records/stock.h"
#include "domain/slips/settle.h"
#include "domain/slips/slipdomain.h"
#include "support/powercut.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace Slips;

namespace {

const QDate Day(2024, 3, 15);
const QString DayText = QStringLiteral("2024-03-15");
const QString Handler = QStringLiteral("王小明");

Decimal dec(const char* s) { return Decimal::parse(QString::fromUtf8(s)).value(); }
Decimal decOf(const QVariant& v) { return Decimal::fromRaw(v.toLongLong()); }
QVariant raw(Decimal d) { return qlonglong(d.raw()); }

QList<QVariantList> rows(const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(Db::connection());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) throw Db::Error(sql);
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList r;
        for (int i = 0; i < q.record().count(); ++i) r << q.value(i);
        out << r;
    }
    return out;
}

// ---------------------------------------------------------------- stock replayed

struct Goods {
    QString code, name, unit;
    Stock::Totals stock;   // quantity, value
    Decimal cost;
};

// What stock should be: the goods as imported, moved by every ledger row the audits write
// and un-audits take back, and by the manual corrections (zeroing, conversion, assembly).
struct Replay {
    std::map<qint64, Goods> goods;   // by sp.id

    Goods* byKey(const QString& code, const QString& name, const QString& unit) {
        for (auto& [id, g] : goods)
            if (!g.code.compare(code, Qt::CaseInsensitive) && !g.name.compare(name, Qt::CaseInsensitive)
                && !g.unit.compare(unit, Qt::CaseInsensitive))
                return &g;
        return nullptr;
    }
    void set(Goods& g, const Slips::Stock& s) {
        g.stock = {s.quantity, s.value};
        g.cost = s.unitCost;
    }
    void moveTo(qint64 id, Decimal quantity) {
        Goods& g = goods.at(id);
        g.stock = {quantity, Stock::valueOf(quantity, g.cost)};
    }
};

// ---------------------------------------------------------------- the day

struct Step {
    QString name;
    // Runs the user's action; true when it changed the books (a refusal changes nothing).
    std::function<bool(QRandomGenerator&)> run;
    // The manual correction the action made to stock, replayed when run() returned true.
    std::function<void(Replay&)> correct;
    // It writes the working lines of an open slip only: a power cut may take it back.
    bool lines = false;
};

struct Slip {
    const KindDesc* kind = nullptr;
    QString number;
    qint64 headerId = 0;
};


QString pick(QRandomGenerator& rng, const QStringList& from) { return from.isEmpty() ? QString() : from[rng.bounded(int(from.size()))]; }

// The goods a line may name: code, name, unit and the price it is entered at.
struct Item {
    const char* code;
    const char* name;
    const char* unit;
    const char* price;
};
const Item Items[] = {{"G1", "可口可乐", "瓶", "3"},  {"G2", "雪碧", "瓶", "2.8"},   {"G3", "青岛啤酒", "箱", "48"},
                      {"G3", "青岛啤酒", "瓶", "2.5"}, {"G4", "康师傅面", "袋", "4.5"}, {"G5", "礼盒", "盒", "30"}};

// A working line, as the entry window adds it.
void addLine(const Slip& s, const QString& code, const QString& name, const QString& unit, Decimal quantity, Decimal price) {
    const Decimal cost = s.kind->sales()
        ? decOf(Db::scalar(QStringLiteral("select kcjg from sp where txm=? and dw=?"), {code, unit}))
        : Decimal();
    const auto made = makeLine(*s.kind, {code, name, unit, {quantity, {}}, {price, {}}, cost});
    addWorkingLine(*s.kind, s.number, std::get<Line>(made), QString());
}
void addLine(const Slip& s, const Item& it, Decimal quantity, Decimal price) {
    addLine(s, QString::fromUtf8(it.code), QString::fromUtf8(it.name), QString::fromUtf8(it.unit), quantity, price);
}

// Discount and paid amount as an operator types them for the lines' total.
Header headerFor(const Slip& s, QRandomGenerator& rng, const QString& partner) {
    Header h;
    h.number = s.number;
    h.date = DayText;
    h.partner = partner;
    h.handler = Handler;
    h.maker = QStringLiteral("系统管理员");
    if (!s.kind->money()) return h;
    const Decimal total = lineTotals(*s.kind, s.number).total;
    if (total > Decimal() && rng.bounded(3) == 0) h.discount = std::min(total, dec("0.5"));
    const Decimal due = total - h.discount;
    switch (rng.bounded(3)) {
    case 0: h.paid = due; break;
    case 1: h.paid = (due * dec("0.5")).round2(); break;
    default: h.paid = Decimal(); break;
    }
    // At the till a sale is often split: part by WeChat, the rest in cash with change.
    if (s.kind->kind == Kind::Retail && h.paid > Decimal() && rng.bounded(2) == 0) {
        const Decimal wechat = (h.paid * dec("0.4")).round2();
        const Decimal cash = h.paid - wechat;
        h.tenders = {Tender{QStringLiteral("现金"), cash, {}, cash + dec("10")},
                     Tender{QStringLiteral("微信"), wechat, QStringLiteral("4200001"), {}}};
    }
    return h;
}


// A member's id by card; 0 when there is none (not yet made, or gone with a restore).
qint64 memberId(const QString& card) {
    return Db::scalar(QStringLiteral("select id from hy where hykh=?"), {card}).toLongLong();
}

// The settle panel's line of a method, with what is typed into it.
Settle::Typed typed(const QString& method, Decimal amount) {
    for (const Methods::Method& m : Methods::all())
        if (m.name == method) return {m, amount, {}, {}};
    throw Db::Error(QStringLiteral("no method ") + method);
}

// A member's slip settled at the till as the panel settles it; false when the panel refuses.
bool checkOutForMember(const Slip& s, const QString& card, const QList<Settle::Typed>& lines, const Settle::Wallet& w,
                       QString* saved) {
    Header h;
    h.number = s.number;
    h.date = DayText;
    h.partner = QStringLiteral("散客");
    h.handler = Handler;
    h.maker = QStringLiteral("系统管理员");
    h.member = memberId(card);
    h.memberCard = card;
    const Settle::Outcome o = Settle::settle(lineTotals(*s.kind, s.number).total, lines, false, -1, w);
    if (!o.ok()) throw Db::Error(QStringLiteral("the day's settling refused: ") + o.refusal);
    h.tenders = o.tenders;
    for (const Tender& t : o.tenders) h.paid += t.amount;
    try {
        saveSlip(*s.kind, h, true, 0, saved);
    } catch (const Refused&) {
        discardLines(*s.kind, s.number);
        return false;
    }
    return true;
}

// The ids of a table's rows that a condition selects, in entry order.
QList<qint64> ids(const QString& table, const QString& where, const QVariantList& values = {}) {
    QList<qint64> out;
    for (const QVariantList& r : rows(QStringLiteral("select id from %1 where %2 order by id").arg(table, where), values))
        out << r[0].toLongLong();
    return out;
}

class DayScript {
public:
    explicit DayScript(const QString& backupFolder) : backups_(backupFolder) { build(); }
    const QList<Step>& steps() const { return steps_; }
    // A check-out was refused for a balance spent meanwhile (known once the day ran).
    bool refusedAnOverdraft() const { return *refused_; }

private:
    void add(const QString& name, std::function<bool(QRandomGenerator&)> run,
             std::function<void(Replay&)> correct = {}) {
        steps_.append({name, std::move(run), std::move(correct)});
    }
    void addLines(const QString& name, std::function<bool(QRandomGenerator&)> run) {
        steps_.append({name, std::move(run), {}, true});
    }

    void importGoods(const QList<QStringList>& goods) {
        add(QStringLiteral("import"), [goods](QRandomGenerator&) {
            // The goods template's columns; those the day does not fill stay empty.
            static const QStringList given{"lb", "txm", "ppgg", "dw", "jj", "xjls", "xjpf", "kcsl", "kcjg", "kcje"};
            const Import::Target& sp = *Import::target(QStringLiteral("sp"));
            Import::Sheet sheet;
            Import::Row head;
            for (int col = 0; col < sp.columns.size(); ++col)
                head.cells.append({col, {Import::Cell::Text, 0, sp.columns[col].heading}});
            sheet.rows << head;
            for (const QStringList& g : goods) {
                Import::Row r;
                r.number = int(sheet.rows.size());
                for (int col = 0; col < sp.columns.size(); ++col) {
                    const Import::Column& c = sp.columns[col];
                    const int i = given.indexOf(c.field);
                    if (i < 0) continue;
                    r.cells.append({col, c.decimal() ? Import::Cell{Import::Cell::Number, g[i].toDouble(), {}}
                                                     : Import::Cell{Import::Cell::Text, 0, g[i]}});
                }
                sheet.rows << r;
            }
            const Import::Result res = Import::importSheet(sp, sheet);
            if (!res.ok) throw Db::Error(res.error);
            return true;
        }, [goods](Replay& r) {
            // The new rows are the last ones, in sheet order.
            const auto fresh = rows(QStringLiteral("select id from sp order by id desc limit ?"), {int(goods.size())});
            for (int i = 0; i < goods.size(); ++i) {
                const QStringList& g = goods[i];
                r.goods[fresh[goods.size() - 1 - i][0].toLongLong()] =
                    Goods{g[1], g[2], g[3], {*Decimal::parse(g[7]), *Decimal::parse(g[9])}, *Decimal::parse(g[8])};
            }
        });
    }

    // A new slip: its window opens, lines go in, then it is hung, checked out or closed.
    void newSlip(Kind k, QRandomGenerator& plan) {
        auto s = std::make_shared<Slip>();
        s->kind = &kindDesc(k);
        openSlip(s);
        const int lines = 1 + plan.bounded(3);
        for (int i = 0; i < lines; ++i) {
            const Item it = Items[plan.bounded(int(std::size(Items)))];
            // Now and then a return (purchase, sale) or an issue (movement).
            const bool back = plan.bounded(5) == 0;
            const Decimal q = Decimal::fromInt((1 + plan.bounded(12)) * (back ? -1 : 1));
            addLines(QStringLiteral("add line"), [s, it, q](QRandomGenerator&) {
                addLine(*s, it, q, *Decimal::parse(QString::fromUtf8(it.price)));
                return false;
            });
        }
        finish(s, plan);
    }

    void finish(const std::shared_ptr<Slip>& s, QRandomGenerator& plan) {
        const int how = plan.bounded(10);
        static const QStringList partners{"华联批发部", "散客", "张记"};
        const QString partner = s->kind->kind == Kind::Movement ? QStringLiteral("报损") : pick(plan, partners);
        if (how < 1) {
            addLines(QStringLiteral("close"), [s](QRandomGenerator&) {
                discardLines(*s->kind, s->number);
                return false;
            });
            return;
        }
        const bool checkOut = how >= 4;
        add(checkOut ? QStringLiteral("check out") : QStringLiteral("hang"), [s, partner, checkOut](QRandomGenerator& rng) {
            try {
                saveSlip(*s->kind, headerFor(*s, rng, partner), checkOut, s->headerId);
            } catch (const Refused&) {
                discardLines(*s->kind, s->number);   // the operator gives up and closes
                return false;
            }
            return true;
        });
    }

    // The first hung slip of the kind taken up: a line changed, one deleted, one added, saved.
    void takeUp(Kind k, QRandomGenerator& plan) {
        auto s = std::make_shared<Slip>();
        s->kind = &kindDesc(k);
        addLines(QStringLiteral("take up ") + s->kind->prefix, [s](QRandomGenerator&) {
            recoverWorkingLines(*s->kind);
            const QString like = s->kind->numberLike().isEmpty() ? QStringLiteral("%") : s->kind->numberLike();
            const auto hung = rows(QStringLiteral("select id, dh from %1 where shbj='未审核' and dh like ? order by id limit 1")
                                       .arg(s->kind->headerTable),
                                   {like});
            s->number.clear();
            if (hung.isEmpty()) return false;
            s->headerId = hung[0][0].toLongLong();
            s->number = hung[0][1].toString();
            return false;
        });
        const Decimal q = Decimal::fromInt(1 + plan.bounded(9));
        addLines(QStringLiteral("edit line"), [s, q](QRandomGenerator&) {
            if (s->number.isEmpty()) return false;
            const auto l = ids(s->kind->lineTable, QStringLiteral("dh=? and bj='yz'"), {s->number});
            if (l.isEmpty()) return false;
            // The line edit dialog writes the saved line at once.
            const Decimal price = decOf(rows(QStringLiteral("select jg from %1 where id=?").arg(s->kind->lineTable), {l.first()})[0][0]);
            editWorkingLine(*s->kind, l.first(), std::get<Line>(editedLine(*s->kind, l.first(), {q, {}}, {price, {}})));
            return false;
        });
        addLines(QStringLiteral("delete line"), [s](QRandomGenerator&) {
            if (s->number.isEmpty()) return false;
            const auto l = ids(s->kind->lineTable, QStringLiteral("dh=? and bj='yz'"), {s->number});
            if (l.size() < 2) return false;
            deleteWorkingLine(*s->kind, l.last(), true, QString());
            return false;
        });
        const Item it = Items[plan.bounded(int(std::size(Items)))];
        addLines(QStringLiteral("add line"), [s, it](QRandomGenerator&) {
            if (s->number.isEmpty()) return false;
            addLine(*s, it, Decimal::fromInt(2), *Decimal::parse(QString::fromUtf8(it.price)));
            return false;
        });
        const int how = plan.bounded(10);
        const bool checkOut = how >= 3;
        auto last = [s, how, checkOut](QRandomGenerator& rng) {
            if (s->number.isEmpty()) return false;
            if (how < 2) {
                discardLines(*s->kind, s->number);
                return false;
            }
            const QString partner = Db::scalar(QStringLiteral("select %1 from %2 where id=?")
                                                   .arg(s->kind->partnerField, s->kind->headerTable),
                                               {s->headerId})
                                        .toString();
            try {
                saveSlip(*s->kind, headerFor(*s, rng, partner), checkOut, s->headerId);
            } catch (const Refused&) {
                discardLines(*s->kind, s->number);
                return false;
            }
            return true;
        };
        if (how < 2) addLines(QStringLiteral("close"), last);
        else add(checkOut ? QStringLiteral("check out") : QStringLiteral("hang"), last);
    }

    void unaudit(Kind k) {
        const KindDesc* kind = &kindDesc(k);
        add(QStringLiteral("un-audit ") + kind->prefix, [kind](QRandomGenerator& rng) {
            const QString like = kind->numberLike().isEmpty() ? QStringLiteral("%") : kind->numberLike();
            const auto audited = rows(QStringLiteral("select dh from %1 where shbj='已审核' and dh like ? order by id")
                                          .arg(kind->headerTable),
                                      {like});
            if (audited.isEmpty()) return false;
            try {
                unauditSlip(*kind, audited[rng.bounded(int(audited.size()))][0].toString());
            } catch (const Refused&) {
                return false;   // payments entered since: the operator un-audits those first
            }
            return true;
        });
    }

    // A slip paid later taken back: its payment un-audited in the finance list, then the slip.
    void unauditPaidSlip(bool purchase) {
        auto dh = std::make_shared<QString>();
        const KindDesc* kind = &kindDesc(purchase ? Kind::Purchase : Kind::Retail);
        add(QStringLiteral("un-audit payment of a slip"), [dh, kind](QRandomGenerator&) {
            const Payments::Side& side = kind->sales() ? Payments::receiptSide() : Payments::paymentSide();
            const auto found = rows(QStringLiteral("select id, dh from %1 where ly='' and shbj='已审核' order by id limit 1")
                                        .arg(side.slip->moneyLedger));
            dh->clear();
            if (found.isEmpty()) return false;
            *dh = found[0][1].toString();
            Payments::unauditPayment(side, found[0][0].toLongLong());
            return true;
        });
        add(QStringLiteral("un-audit the slip"), [dh, kind](QRandomGenerator&) {
            if (dh->isEmpty()) return false;
            try {
                unauditSlip(*kind, *dh);
            } catch (const Refused&) {
                return false;
            }
            return true;
        });
    }

    void pay(bool purchase) {
        add(purchase ? QStringLiteral("payment") : QStringLiteral("receipt"), [purchase](QRandomGenerator& rng) {
            const Payments::Side& side = purchase ? Payments::paymentSide() : Payments::receiptSide();
            const auto owing = rows(QStringLiteral("select dh from %1 where shbj='已审核' and qk<>0 order by id").arg(side.slip->headerTable));
            if (owing.isEmpty()) return false;
            const auto slip = Payments::findDebtSlip(side, owing[rng.bounded(int(owing.size()))][0].toString());
            const Decimal amount = rng.bounded(2) ? slip->debt : (slip->debt * dec("0.5")).round2();
            if (amount.isZero()) return false;
            const Payments::Payment p{DayText, slip->number, slip->party, slip->debt, amount, Handler, QStringLiteral("补款")};
            return std::holds_alternative<qint64>(Payments::savePayment(side, p));
        });
    }

    // A payment (receipt) entered in the finance window, un-audited or, once un-audited, deleted.
    void undoPayment(bool purchase, bool remove) {
        add(remove ? QStringLiteral("delete payment") : QStringLiteral("un-audit payment"), [purchase, remove](QRandomGenerator& rng) {
            const Payments::Side& side = purchase ? Payments::paymentSide() : Payments::receiptSide();
            const auto found = ids(side.slip->moneyLedger, QStringLiteral("ly='' and shbj=?"),
                                   {remove ? Payments::Unaudited : Payments::Audited});
            if (found.isEmpty()) return false;
            const qint64 id = found[rng.bounded(int(found.size()))];
            if (remove) Payments::deletePayment(side, id);
            else Payments::unauditPayment(side, id);
            return true;
        });
    }

    void zero(const Item& it) {
        const QString code = QString::fromUtf8(it.code), unit = QString::fromUtf8(it.unit);
        auto id = std::make_shared<qint64>(0);
        add(QStringLiteral("zero"), [code, unit, id](QRandomGenerator&) {
            Dataset* ds = dm()->AQkcfx1;
            ds->setSql(QStringLiteral("SELECT * FROM sp where txm=? and dw=?"), {code, unit});
            ds->open();
            if (ds->isEmpty()) return false;
            *id = ds->integer(QStringLiteral("id"));
            Stock::zeroStock(ds->ids());
            return true;
        }, [id](Replay& r) {
            Goods& g = r.goods.at(*id);
            g.stock = {};
        });
    }

    // One box of beer opened into 24 bottles.
    void convert() {
        auto source = std::make_shared<qint64>(0);
        add(QStringLiteral("convert"), [source](QRandomGenerator&) {
            *source = Db::scalar(QStringLiteral("select id from sp where txm='G3' and dw='箱'")).toLongLong();
            return Stock::convert({*source, QStringLiteral("G3"), QStringLiteral("青岛啤酒"), QStringLiteral("瓶"),
                                   Decimal::fromInt(24), Decimal::fromInt(1)})
                .ok();
        }, [source](Replay& r) {
            Goods& box = r.goods.at(*source);
            r.moveTo(*source, box.stock.quantity - Decimal::fromInt(1));
            for (auto& [id, g] : r.goods)
                if (g.code == QLatin1String("G3") && g.unit == QStringLiteral("瓶"))
                    r.moveTo(id, g.stock.quantity + Decimal::fromInt(24));
        });
    }

    // One part of the gift box's bill, as the assembly window adds it.
    void addPart(const QString& code, const QString& coefficient) {
        add(QStringLiteral("add part"), [code, coefficient](QRandomGenerator&) {
            const qint64 box = Db::scalar(QStringLiteral("select id from sp where txm='G5'")).toLongLong();
            const qint64 part = Db::scalar(QStringLiteral("select id from sp where txm=?"), {code}).toLongLong();
            Assembly::addPart(Assembly::Kind::Assemble, box, Decimal::fromInt(1), part, Decimal::fromTyped(coefficient));
            return false;
        });
    }

    // Gift boxes assembled from two colas and a sprite each.
    void assemble(bool firstTime, int boxes) {
        auto whole = std::make_shared<qint64>(0);
        auto parts = std::make_shared<QList<std::pair<qint64, Decimal>>>();
        if (firstTime) {
            addPart(QStringLiteral("G1"), QStringLiteral("2"));
            addPart(QStringLiteral("G2"), QStringLiteral("1"));
        }
        add(QStringLiteral("assemble"), [whole, parts, boxes](QRandomGenerator&) {
            *whole = Db::scalar(QStringLiteral("select id from sp where txm='G5'")).toLongLong();
            parts->clear();
            for (const QVariantList& r : rows(QStringLiteral("select spid2, xs from zu where spid1=? order by id"), {*whole}))
                parts->append({r[0].toLongLong(), decOf(r[1])});
            return Assembly::confirm(Assembly::Kind::Assemble, *whole, Decimal::fromInt(boxes)).ok();
        }, [whole, parts, boxes](Replay& r) {
            const Decimal n = Decimal::fromInt(boxes);
            r.moveTo(*whole, r.goods.at(*whole).stock.quantity + n);
            for (const auto& [part, xs] : *parts) r.moveTo(part, r.goods.at(part).stock.quantity - n * xs);
        });
    }

    // Work on the database file, which says why it failed.
    void fileStep(const QString& name, std::function<bool(QString*)> act, std::function<void(Replay&)> correct = {}) {
        add(name, [act](QRandomGenerator&) {
            QString why;
            if (!act(&why)) throw Db::Error(why);
            return true;
        }, std::move(correct));
    }

    void backup(const QString& name) {
        const QString path = QDir(backups_).filePath(name);
        fileStep(QStringLiteral("backup"), [path](QString* why) { return Db::backupTo(path, why); },
                 [this, name](Replay& r) { snapshots_[name] = r; });
    }

    void restore(const QString& name) {
        const QString path = QDir(backups_).filePath(name);
        fileStep(QStringLiteral("restore"), [path](QString* why) { return DbFile::restoreFrom(path, why); },
                 [this, name](Replay& r) { r = snapshots_.at(name); });
    }

    void compact() { fileStep(QStringLiteral("compact"), [](QString* why) { return DbFile::compact(why); }); }

    // The till's shift: started with its float, handed over with what was counted.
    void startShift() {
        add(QStringLiteral("start shift"), [](QRandomGenerator&) {
            return std::holds_alternative<Shifts::Shift>(Shifts::start(dec("200")));
        });
    }
    void handOver() {
        add(QStringLiteral("hand over"), [](QRandomGenerator&) {
            const std::optional<Shifts::Shift> s = Shifts::current();
            return s && std::holds_alternative<Shifts::Handover>(Shifts::close(s->id, {{QStringLiteral("现金"), dec("500")}}));
        });
    }

    // ---------------------------------------------------------------- members

    void addMember(const QString& card, const QString& mobile, const QString& name) {
        add(QStringLiteral("add member"), [card, mobile, name](QRandomGenerator&) {
            return std::holds_alternative<qint64>(
                Members::saveEntry({card, mobile, name, QStringLiteral("普通会员"), {}, {}}, std::nullopt));
        });
    }

    void topUp(const QString& card, const char* amount, const char* bonus, const QString& method) {
        add(QStringLiteral("top up"), [card, amount = dec(amount), bonus = dec(bonus), method](QRandomGenerator&) {
            const qint64 id = memberId(card);
            return id != 0 && std::holds_alternative<Loyalty::Voucher>(Loyalty::topUp({id, amount, bonus, method, Handler, {}}));
        });
    }

    void adjust(Loyalty::Ledger ledger, const QString& card, const char* change, const QString& reason) {
        add(QStringLiteral("adjust"), [ledger, card, change = dec(change), reason](QRandomGenerator&) {
            const qint64 id = memberId(card);
            return id != 0 && std::holds_alternative<Decimal>(Loyalty::adjust(ledger, id, change, reason));
        });
    }

    // As the window opens and starts a slip.
    void openSlip(const std::shared_ptr<Slip>& s) {
        addLines(QStringLiteral("open ") + s->kind->prefix, [s](QRandomGenerator&) {
            recoverWorkingLines(*s->kind);
            s->number = *nextNumber(*s->kind);
            s->headerId = 0;
            clearOrphanLines(*s->kind, s->number);
            return false;
        });
    }

    // A member's sale at the till: most of it from stored value, some by points, the rest in
    // cash with change; what the cash paid earns points. `sold` gets its number.
    void memberSale(const QString& card, QRandomGenerator& plan, const std::shared_ptr<QString>& sold) {
        auto s = std::make_shared<Slip>();
        s->kind = &kindDesc(Kind::Retail);
        openSlip(s);
        const int lines = 1 + plan.bounded(2);
        for (int i = 0; i < lines; ++i) {
            const Item it = Items[plan.bounded(int(std::size(Items)))];
            const Decimal q = Decimal::fromInt(1 + plan.bounded(4));
            addLines(QStringLiteral("add line"), [s, it, q](QRandomGenerator&) {
                addLine(*s, it, q, *Decimal::parse(QString::fromUtf8(it.price)));
                return false;
            });
        }
        add(QStringLiteral("member check out"), [s, card, sold](QRandomGenerator&) {
            sold->clear();
            const Settle::Wallet w = Settle::walletOf(memberId(card));
            if (!w.member) {
                discardLines(*s->kind, s->number);
                return false;
            }
            const Decimal due = lineTotals(*s->kind, s->number).total;
            const Decimal stored = std::min(w.stored, (due * dec("0.6")).round2());
            const Decimal most = (due * dec("0.2")).round2() / w.rule.worth;
            const Decimal points = Loyalty::valueOf(
                std::min(w.points, Decimal::fromRaw(most.raw() / Decimal::Scale * Decimal::Scale)), w.rule);
            const Decimal cash = due - stored - points;
            return checkOutForMember(*s, card,
                                     {typed(Methods::StoredValue, stored), typed(Methods::Points, points),
                                      typed(Methods::Cash, cash + dec("10"))},
                                     w, sold.get());
        });
    }

    // One of the goods of the sale `sold` brought back: paid back by the method the sale was
    // mostly paid by, found by its number (its stored value).
    void memberReturn(const QString& card, const std::shared_ptr<QString>& sold) {
        auto s = std::make_shared<Slip>();
        s->kind = &kindDesc(Kind::Retail);
        openSlip(s);
        addLines(QStringLiteral("add line"), [s, sold](QRandomGenerator&) {
            const auto l = rows(QStringLiteral("select txm, ppgg, dw, jg from xsglc where dh=? and bj='yz' order by id limit 1"), {*sold});
            if (l.isEmpty()) return false;
            addLine(*s, l[0][0].toString(), l[0][1].toString(), l[0][2].toString(), Decimal::fromInt(-1), decOf(l[0][3]));
            return false;
        });
        add(QStringLiteral("member return"), [s, card, sold](QRandomGenerator&) {
            const Settle::Wallet w = Settle::walletOf(memberId(card));
            const Decimal due = lineTotals(*s->kind, s->number).total;
            if (!w.member || due >= Decimal()) {
                discardLines(*s->kind, s->number);
                return false;
            }
            const QString method = Settle::originalMethod(*sold).value_or(Methods::Cash);
            return checkOutForMember(*s, card, {typed(method, due.abs())}, w, nullptr);
        });
    }

    // A member's sale settled from stored value that another PC spends before the check-out:
    // the audit, under the member's lock, refuses it and writes nothing.
    void spentMeanwhile(const QString& card) {
        auto s = std::make_shared<Slip>();
        s->kind = &kindDesc(Kind::Retail);
        openSlip(s);
        addLines(QStringLiteral("add line"), [s](QRandomGenerator&) {
            addLine(*s, Items[4], Decimal::fromInt(5), *Decimal::parse(QString::fromUtf8(Items[4].price)));
            return false;
        });
        auto wallet = std::make_shared<Settle::Wallet>();
        add(QStringLiteral("settle"), [card, wallet](QRandomGenerator&) {
            *wallet = Settle::walletOf(memberId(card));
            return false;
        });
        add(QStringLiteral("adjust"), [card, wallet](QRandomGenerator&) {
            return wallet->member && wallet->stored > Decimal()
                && std::holds_alternative<Decimal>(Loyalty::adjust(Loyalty::Ledger::Stored, memberId(card), -wallet->stored,
                                                                   QStringLiteral("退卡")));
        });
        add(QStringLiteral("member check out"), [refused = refused_, s, card, wallet](QRandomGenerator&) {
            const Decimal due = lineTotals(*s->kind, s->number).total;
            const Decimal stored = std::min(wallet->stored, due);
            const bool saved = wallet->member
                && checkOutForMember(*s, card, {typed(Methods::StoredValue, stored), typed(Methods::Cash, due - stored)}, *wallet,
                                     nullptr);
            if (!saved) discardLines(*s->kind, s->number);
            *refused = *refused || (!saved && stored > Decimal());
            return saved;
        });
    }

    void unauditSale(const std::shared_ptr<QString>& sold) {
        add(QStringLiteral("un-audit member sale"), [sold](QRandomGenerator&) {
            if (sold->isEmpty()) return false;
            try {
                unauditSlip(kindDesc(Kind::Retail), *sold);
            } catch (const Refused&) {
                return false;   // taken back already, or the points earned are spent
            }
            return true;
        });
    }

    void build() {
        QRandomGenerator plan(20240315);
        startShift();
        importGoods({{"饮料", "G1", "可口可乐", "瓶", "2", "3", "2.5", "40", "2", "80"},
                     {"饮料", "G2", "雪碧", "瓶", "1.8", "2.8", "2.2", "30", "1.8", "54"},
                     {"酒类", "G3", "青岛啤酒", "箱", "40", "48", "45", "10", "40", "400"},
                     {"酒类", "G3", "青岛啤酒", "瓶", "1.7", "2.5", "2", "12", "1.7", "20.4"}});
        importGoods({{"食品", "G4", "康师傅面", "袋", "3", "4.5", "4", "50", "3", "150"},
                     {"礼品", "G5", "礼盒", "盒", "20", "30", "28", "0", "20", "0"}});
        const QString c1 = QStringLiteral("C1"), c2 = QStringLiteral("C2");
        addMember(c1, QStringLiteral("13800000001"), QStringLiteral("李小红"));
        addMember(c2, QStringLiteral("13800000002"), QStringLiteral("赵大伟"));
        topUp(c1, "100", "20", Methods::Cash);
        adjust(Loyalty::Ledger::Points, c1, "300", QStringLiteral("开卡赠送"));
        assemble(true, 2);
        for (int round = 0; round < 5; ++round) {
            newSlip(Kind::Purchase, plan);
            newSlip(Kind::Retail, plan);
            // The members at the till: C1 returns some of what was bought in every other round.
            const QString card = round % 2 ? c2 : c1;
            auto sold = std::make_shared<QString>();
            memberSale(card, plan, sold);
            if (round % 2 == 0) memberReturn(card, sold);
            newSlip(Kind::Wholesale, plan);
            if (round % 2 == 0) newSlip(Kind::Movement, plan);
            if (round == 1 || round == 4) unauditSale(sold);
            if (round == 2) topUp(c2, "50", "0", QStringLiteral("微信"));
            if (round == 4) topUp(c1, "200", "0", Methods::Cash);
            if (round == 4) adjust(Loyalty::Ledger::Stored, c1, "-5", QStringLiteral("补差"));
            memberSale(card == c1 ? c2 : c1, plan, std::make_shared<QString>());
            topUp(card == c1 ? c2 : c1, "20", "2", Methods::Cash);
            pay(true);
            pay(false);
            takeUp(round % 2 ? Kind::Retail : Kind::Purchase, plan);
            unaudit(round % 2 ? Kind::Purchase : Kind::Wholesale);
            undoPayment(round % 2, false);
            unauditPaidSlip(round % 2 == 0);
            if (round == 1) backup(QStringLiteral("KXR-noon.bak"));
            if (round == 2) convert();
            if (round == 2) zero(Items[4]);
            if (round == 3) assemble(false, 1);
            if (round == 3) restore(QStringLiteral("KXR-noon.bak"));
            if (round == 4) compact();
            undoPayment(round % 2 == 0, true);
            unaudit(round % 2 ? Kind::Retail : Kind::Movement);
        }
        spentMeanwhile(c1);
        takeUp(Kind::Wholesale, plan);
        takeUp(Kind::Movement, plan);
        handOver();
        backup(QStringLiteral("KXR-evening.bak"));
    }

    QString backups_;
    QList<Step> steps_;
    std::shared_ptr<bool> refused_ = std::make_shared<bool>(false);
    std::map<QString, Replay> snapshots_;
};

// ---------------------------------------------------------------- what must hold

// Every row of every table, in a digest: two databases with the same books agree.
QByteArray fingerprint() {
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QVariantList& t : rows(QStringLiteral("select name from sqlite_master where type='table' "
                                                     "and name not like 'sqlite_%' order by name"))) {
        h.addData(t[0].toString().toUtf8());
        // The journal's lines count, but not the moment each was written.
        const QString columns = t[0].toString() == QLatin1String("czrz") ? QStringLiteral("id, czy, cz, dx, bgq, bgh")
                                                                         : QStringLiteral("*");
        for (const QVariantList& r : rows(QStringLiteral("select %1 from %2 order by rowid").arg(columns, t[0].toString())))
            for (const QVariant& v : r) h.addData((v.isNull() ? QStringLiteral("\\N") : v.toString() + u'\x1f').toUtf8());
    }
    return h.result();
}

// The state after the next start: what the start-up recovery makes of it, undone again.
QByteArray recoveredFingerprint() {
    Db::Transaction tx;
    recoverAllWorkingLines();
    return fingerprint();
}

// The members' two ledgers. A balance is the sum of the member's rows, and no row took it below
// zero. Every row is an adjustment, a top-up with its money row, or a sales slip's: for the
// slip's member its rows add up to what its audit moves — minus its stored value tenders, the
// points its points tenders take, plus those its other tenders earn — and for a slip not audited
// (and for anyone else) to nothing: an un-audit takes them back by rows of its own.
QStringList membersBroken() {
    QStringList out;
    for (const QVariantList& r : rows(QStringLiteral("select hykh, jf, czye, (select coalesce(sum(jf), 0) from jfmx where hyid=hy.id), "
                                                     "(select coalesce(sum(je), 0) from czmx where hyid=hy.id) from hy order by id")))
        if (decOf(r[1]) != decOf(r[3]) || decOf(r[2]) != decOf(r[4]))
            out << QStringLiteral("member %1: points %2 and stored value %3, their ledgers %4 and %5")
                       .arg(r[0].toString(), decOf(r[1]).toString(), decOf(r[2]).toString(), decOf(r[3]).toString(),
                            decOf(r[4]).toString());
    const std::pair<QString, QString> books[] = {{QStringLiteral("jfmx"), QStringLiteral("jf")},
                                                 {QStringLiteral("czmx"), QStringLiteral("je")}};
    for (const auto& [table, change] : books) {
        std::map<qint64, Decimal> balance;
        for (const QVariantList& r : rows(QStringLiteral("select id, hyid, %1 from %2 order by id").arg(change, table))) {
            Decimal& b = balance[r[1].toLongLong()];
            const bool was = b.isNegative();
            b += decOf(r[2]);
            if (b.isNegative() && !was) out << QStringLiteral("%1 row %2: member %3 below zero").arg(table, r[0].toString(), r[1].toString());
        }
    }
    for (const QVariantList& r : rows(QStringLiteral("select dh from czmx where lx=? and not exists (select 1 from skfx where "
                                                     "skfx.dh=czmx.dh and ly=? and shbj='已审核' and skfx.je=czmx.ss)"),
                                      {Loyalty::Kind::TopUp, Loyalty::TopUpMark}))
        out << r[0].toString() + QStringLiteral(": a top-up without its money row");
    for (const QVariantList& r : rows(QStringLiteral("select dh from skfx where ly=? and not exists (select 1 from czmx where "
                                                     "czmx.dh=skfx.dh and lx=? and czmx.ss=skfx.je)"),
                                      {Loyalty::TopUpMark, Loyalty::Kind::TopUp}))
        out << r[0].toString() + QStringLiteral(": a top-up's money row without its ledger row");

    // By slip and member: points, stored value.
    using Moved = std::map<std::pair<QString, qint64>, std::pair<Decimal, Decimal>>;
    Moved audited, posted;
    const Members::PointsRule rule = Members::pointsRule();
    for (const QVariantList& r : rows(QStringLiteral("select dh, hyid from xsglz where shbj='已审核' and hyid<>0"))) {
        Decimal stored, points, other;
        for (const QVariantList& t : rows(QStringLiteral("select skfx.je, coalesce(skfs.lx, '') from skfx left join skfs on skfs.mc=skfx.fs "
                                                         "where skfx.dh=? and skfx.ly=? and skfx.shbj='已审核'"),
                                          {r[0], CheckOutMark})) {
            const QString kind = t[1].toString();
            (kind == Methods::StoredValue ? stored : kind == Methods::Points ? points : other) += decOf(t[0]);
        }
        // Points that are no whole number take none, and the ledger's rows differ.
        const Decimal used = Loyalty::pointsPaying(points.abs(), rule).value_or(Decimal());
        const Decimal taken = points.isNegative() ? -used : used;
        audited[{r[0].toString(), r[1].toLongLong()}] = {Loyalty::pointsFor(other, rule) - taken, -stored};
    }
    for (int book = 0; book < 2; ++book)
        for (const QVariantList& r : rows(QStringLiteral("select dh, hyid, sum(%1) from %2 where lx not in (?, ?) group by dh, hyid")
                                              .arg(books[book].second, books[book].first),
                                          {Loyalty::Kind::TopUp, Loyalty::Kind::Adjusted})) {
            auto& p = posted[{r[0].toString(), r[1].toLongLong()}];
            (book == 0 ? p.first : p.second) = decOf(r[2]);
        }
    Moved all = audited;
    all.insert(posted.begin(), posted.end());
    for (const auto& [key, unused] : all) {
        const auto a = audited.count(key) ? audited.at(key) : std::pair<Decimal, Decimal>{};
        const auto p = posted.count(key) ? posted.at(key) : std::pair<Decimal, Decimal>{};
        if (a != p)
            out << QStringLiteral("%1: member %2's ledgers moved %3 points and %4 stored value, its audit %5 and %6")
                       .arg(key.first, QString::number(key.second), p.first.toString(), p.second.toString(), a.first.toString(),
                            a.second.toString());
    }
    return out;
}

QStringList booksBroken() {
    QStringList out = membersBroken();
    for (Kind k : {Kind::Purchase, Kind::Retail, Kind::Movement}) {
        const KindDesc& kd = kindDesc(k);
        const QString sums = kd.sales() ? QStringLiteral("sum(sl), sum(je), sum(cbje), sum(maoli)")
                                        : QStringLiteral("sum(sl), sum(je), 0, 0");
        // Audited slips: totals are their lines', the ledger holds exactly their lines.
        for (const QVariantList& r : rows(QStringLiteral("select dh, hjsl, hjje from %1 where shbj='已审核'").arg(kd.headerTable))) {
            const QString dh = r[0].toString();
            const auto lines = rows(QStringLiteral("select count(*), %1 from %2 where dh=?").arg(sums, kd.lineTable), {dh});
            const auto ledger = rows(QStringLiteral("select count(*), %1 from %2 where dh=?").arg(sums, kd.ledgerTable), {dh});
            if (lines[0][1] != r[1] || lines[0][2] != r[2]) out << dh + QStringLiteral(": totals are not its lines'");
            if (lines[0] != ledger[0]) out << dh + QStringLiteral(": ledger differs from its lines");
            if (!rows(QStringLiteral("select 1 from %1 where dh=? and bj<>'yz'").arg(kd.lineTable), {dh}).isEmpty())
                out << dh + QStringLiteral(": an audited slip with working lines");
        }
        for (const QVariantList& r : rows(QStringLiteral("select distinct dh from %1 where dh not in "
                                                         "(select dh from %2 where shbj='已审核')")
                                              .arg(kd.ledgerTable, kd.headerTable)))
            out << r[0].toString() + QStringLiteral(": ledger rows without an audited slip");
        if (!kd.money()) continue;
        for (const QVariantList& r : rows(QStringLiteral("select dh, hjje, yhe, %1, %2, qk, (select ifnull(sum(je), 0) from %3 "
                                                         "where %3.dh=%4.dh and shbj='已审核') from %4 where shbj='已审核'")
                                              .arg(kd.dueField, kd.paidField, kd.moneyLedger, kd.headerTable))) {
            const Decimal total = decOf(r[1]), discount = decOf(r[2]), due = decOf(r[3]), paid = decOf(r[4]);
            if (due != total - discount) out << r[0].toString() + QStringLiteral(": due is not total − discount");
            if (decOf(r[5]) != due - paid) out << r[0].toString() + QStringLiteral(": debt is not due − paid");
            if (paid != decOf(r[6])) out << r[0].toString() + QStringLiteral(": paid is not its audited money rows");
        }
        // A top-up's money row names its voucher, not a slip (membersBroken).
        for (const QVariantList& r : rows(QStringLiteral("select distinct dh from %1 where shbj='已审核' and ly<>? and dh not in "
                                                         "(select dh from %2 where shbj='已审核')")
                                              .arg(kd.moneyLedger, kd.headerTable),
                                          {Loyalty::TopUpMark}))
            out << r[0].toString() + QStringLiteral(": audited money rows without an audited slip");
        for (const QVariantList& r : rows(QStringLiteral("select distinct dh from %1 where ly<>? and dh not in (select dh from %2)")
                                              .arg(kd.moneyLedger, kd.headerTable),
                                          {Loyalty::TopUpMark}))
            out << r[0].toString() + QStringLiteral(": money rows without their slip");
        for (const QVariantList& r : rows(QStringLiteral("select distinct dh from %1 where bc<>0 and bc not in (select id from jb)")
                                              .arg(kd.moneyLedger)))
            out << r[0].toString() + QStringLiteral(": money rows of a shift that is not there");
    }
    // A shift is handed over whole: its counts are there exactly when it is closed.
    for (const QVariantList& r : rows(QStringLiteral("select id, zt, (select count(*) from jbmx where jbid=jb.id) from jb")))
        if ((r[1].toString() == Shifts::Closed) != (r[2].toLongLong() > 0))
            out << QStringLiteral("shift %1: %2 with %3 counts").arg(r[0].toString(), r[1].toString(), r[2].toString());
    return out;
}

QStringList stockBroken(const Replay& replay) {
    QStringList out;
    const auto sp = rows(QStringLiteral("select id, txm, dw, kcsl, kcje, kcjg from sp order by id"));
    if (sp.size() != int(replay.goods.size())) out << QStringLiteral("goods rows: %1, replayed %2").arg(sp.size()).arg(replay.goods.size());
    for (const QVariantList& r : sp) {
        auto it = replay.goods.find(r[0].toLongLong());
        if (it == replay.goods.end()) continue;
        const Goods& g = it->second;
        if (decOf(r[3]) != g.stock.quantity || decOf(r[4]) != g.stock.value || decOf(r[5]) != g.cost)
            out << QStringLiteral("%1 %2: stock %3/%4/%5, replayed %6/%7/%8")
                       .arg(r[1].toString(), r[2].toString(), decOf(r[3]).toString(), decOf(r[4]).toString(),
                            decOf(r[5]).toString(), g.stock.quantity.toString(), g.stock.value.toString(), g.cost.toString());
    }
    return out;
}

// Ledger rows by id, to replay what a step posted or took back.
using Ledgers = std::map<QString, std::map<qint64, QVariantList>>;
Ledgers ledgers() {
    Ledgers out;
    for (const char* t : {"cgfx", "xsfx", "rkfx"}) {
        auto& table = out[QLatin1String(t)];
        for (const QVariantList& r : rows(QStringLiteral("select id, txm, ppgg, dw, sl, je from %1").arg(QLatin1String(t))))
            table[r[0].toLongLong()] = r;
    }
    return out;
}

void replayLedgers(Replay& r, const Ledgers& before, const Ledgers& after) {
    for (const auto& [table, rowsAfter] : after) {
        const auto& rowsBefore = before.at(table);
        auto apply = [&](const QVariantList& row, bool back) {
            Goods* g = r.byKey(row[1].toString(), row[2].toString(), row[3].toString());
            if (!g) throw Db::Error(QStringLiteral("ledger row for goods not in stock: ") + row[1].toString());
            Slips::Stock s{g->stock.quantity, g->stock.value, g->cost};
            const Decimal q = back ? -decOf(row[4]) : decOf(row[4]);
            const Decimal je = back ? -decOf(row[5]) : decOf(row[5]);
            if (table == QLatin1String("cgfx")) s = purchased(s, q, je);
            else if (table == QLatin1String("xsfx")) s = sold(s, q);
            else s = moved(s, q);
            r.set(*g, s);
        };
        for (const auto& [id, row] : rowsBefore)
            if (!rowsAfter.count(id)) apply(row, true);
        for (const auto& [id, row] : rowsAfter)
            if (!rowsBefore.count(id)) apply(row, false);
    }
}

// ---------------------------------------------------------------- the child

// What a child run through the shim to the end of its day says it wrote.
qint64 writesOf(const QByteArray& output) {
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("writes ")) return line.mid(7).toLongLong();
    return 0;
}

// How a child's day ends: on its own straight on the disk (killed from outside, if at all); on
// its own through the shim, printing "writes <n>" at the end; with the power cut at write n; or
// killed at write n.
enum class End { Disk, Count, Cut, Kill };

// Runs the day, printing each step's number as it returns.
int runChild(const QString& folder, End end, qint64 at) {
    if (end != End::Disk) {
        PowerCut::install();
        if (end == End::Cut) PowerCut::cutAtWrite(at);
        if (end == End::Kill) PowerCut::killAtWrite(at);
    }
    usePortableFolder(folder);
    const Clock::Fixed today(Day);
    Session::set(QStringLiteral("系统管理员"), true, true);
    bePc(QStringLiteral("收银1"));
    QString why;
    if (!DM1::create(&why)) return 3;
    recoverAllWorkingLines();   // as the program starts
    const DayScript day(Db::backupFolder());
    for (int i = 0; i < day.steps().size(); ++i) {
        QRandomGenerator rng(1000 + i);
        try {
            day.steps()[i].run(rng);
        } catch (const Db::Error& e) {
            std::fprintf(stderr, "step %d %s: %s\n", i + 1, qPrintable(day.steps()[i].name), qPrintable(e.text()));
            return 2;
        }
        std::printf("%d\n", i + 1);
        std::fflush(stdout);
    }
    if (end == End::Count) std::printf("writes %lld\n", qlonglong(PowerCut::writes()));
    return 0;
}

} // namespace

class TstCrashConsistency : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { day_.emplace(Day); }
    void openAfterACrash();
    void killedAtRandom();
    void powerCutAtRandom();

private:
    std::optional<Clock::Fixed> day_;
    QTemporaryDir dir_;
    QString templateDb_;
    // The day run without a kill: after each step, the digest of the books as the next start
    // would find them (digests_[0]: before the day), and the checks of the books themselves.
    QList<QByteArray> digests_;
    // After n steps returned: the last of them that saved something (a change to the books
    // beyond the working lines), which must survive a power cut; 0: none.
    QList<int> durable_;
    void reference();
    // A child run on a copy of the template: its steps reported, and whether it ended itself.
    struct Run {
        int done = 0;
        bool finished = false;
        int exitCode = 0;
        QString failure;
        QByteArray output;
    };
    Run runOnce(const QString& folder, const QStringList& args, int ms, qint64* finishedIn = nullptr);
    // The database a run left, opened as the next start opens it: sound, and with the books of
    // the day after some step from `first` to `last`. Appends what broke.
    void checkLeft(const QString& folder, const QString& where, int first, int last, QStringList& broken);
};

void TstCrashConsistency::initTestCase() {
    const Clock::Fixed today(Day);
    templateDb_ = dir_.filePath(Db::FileName);
    QString why;
    QVERIFY2(Db::createDatabase(templateDb_, QStringLiteral("888"), &why), qPrintable(why));
    reference();
}

void TstCrashConsistency::reference() {
    QTemporaryDir dir;
    QFile::copy(templateDb_, dir.filePath(Db::FileName));
    QDir(dir.path()).mkpath(Db::BackupFolderName);
    usePortableFolder(dir.path());
    Session::set(QStringLiteral("系统管理员"), true, true);
    bePc(QStringLiteral("收银1"));
    QString why;
    if (!DM1::create(&why)) qFatal("reference database: %s", qPrintable(why));
    const DayScript day(Db::backupFolder());
    Replay replay;
    digests_ = {recoveredFingerprint()};
    durable_ = {0};
    bool split = false;   // the day checks out a sale by more than one method
    QSet<QString> members;   // the kinds of the members' ledger rows the day wrote
    for (int i = 0; i < day.steps().size(); ++i) {
        const Step& step = day.steps()[i];
        const Ledgers before = ledgers();
        QRandomGenerator rng(1000 + i);
        bool changed = false;
        try {
            changed = step.run(rng);
        } catch (const Db::Error& e) {
            qFatal("step %d %s: %s", i + 1, qPrintable(step.name), qPrintable(e.text()));
        }
        replayLedgers(replay, before, ledgers());
        if (changed && step.correct) step.correct(replay);
        const QStringList broken = booksBroken() + stockBroken(replay);
        if (!broken.isEmpty()) qFatal("after step %d %s: %s", i + 1, qPrintable(step.name), qPrintable(broken.join("; ")));
        split = split || Db::exists(QStringLiteral("select 1 from skfx where ly='结单' and fs<>'现金'"));
        for (const QVariantList& r : rows(QStringLiteral("select lx from jfmx union select lx from czmx union "
                                                         "select '退回储值' from czmx where lx=? and je>0"),
                                          {Loyalty::Kind::Spent}))
            members << r[0].toString();
        digests_ << recoveredFingerprint();
        durable_ << (!step.lines && digests_.last() != digests_[i] ? i + 1 : durable_.last());
    }
    if (!split) qFatal("the day splits no sale between methods");
    for (const QString& kind : {Loyalty::Kind::Earned, Loyalty::Kind::Redeemed, Loyalty::Kind::TopUp, Loyalty::Kind::Spent,
                                Loyalty::Kind::Reversed, Loyalty::Kind::Adjusted, QStringLiteral("退回储值")})
        if (!members.contains(kind)) qFatal("the members' day writes no row of %s", qPrintable(kind));
    if (!day.refusedAnOverdraft()) qFatal("the day refuses no check-out for stored value spent meanwhile");
    DM1::destroy();
}

TstCrashConsistency::Run TstCrashConsistency::runOnce(const QString& folder, const QStringList& args, int ms,
                                                      qint64* finishedIn) {
    QFile::copy(templateDb_, QDir(folder).filePath(Db::FileName));
    QDir(folder).mkpath(Db::BackupFolderName);
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("child"), folder} + args);
    if (!child.waitForStarted()) qFatal("the child did not start");
    Run r;
    r.finished = child.waitForFinished(ms);
    if (!r.finished) {
        child.kill();
        child.waitForFinished();
    } else if (finishedIn) {
        *finishedIn = clock.elapsed();
    }
    r.output = child.readAllStandardOutput();
    for (const QByteArray& line : r.output.split('\n'))
        if (bool number = false; line.trimmed().toInt(&number), number) r.done = line.trimmed().toInt();
    r.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    // A child killed at a write ends by its own kill.
    const bool killed = child.exitStatus() == QProcess::CrashExit && args.value(0) == QLatin1String("kill");
    if (r.finished && !killed && r.exitCode != 0 && r.exitCode != PowerCut::ExitCode)
        r.failure = QStringLiteral("the child failed: ") + QString::fromLocal8Bit(child.readAllStandardError());
    return r;
}

void TstCrashConsistency::checkLeft(const QString& folder, const QString& where, int first, int last, QStringList& broken) {
    usePortableFolder(folder);
    QString why;
    if (!DM1::create(&why)) {
        broken << where + QStringLiteral(": the database does not open: ") + why;
        return;
    }
    try {
        const QString integrity = Db::scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (integrity != QLatin1String("ok")) broken << where + QStringLiteral(": integrity_check: ") + integrity;
        recoverAllWorkingLines();   // the next start
        const qint64 working = Db::scalar(QStringLiteral("select (select count(*) from cgglc where bj<>'yz') + "
                                                         "(select count(*) from xsglc where bj<>'yz') + "
                                                         "(select count(*) from rkglc where bj<>'yz')"))
                                   .toLongLong();
        if (working) broken << where + QStringLiteral(": working lines survive the next start");
        for (const QString& b : booksBroken()) broken << where + QStringLiteral(": ") + b;
        const QByteArray now = fingerprint();
        bool matches = false;
        for (int k = first; k <= std::min(last, int(digests_.size()) - 1); ++k) matches = matches || digests_[k] == now;
        if (!matches) {
            const int at = digests_.indexOf(now);
            broken << where + (at < 0 ? QStringLiteral(": the books match no step of the day (half an operation)")
                                      : QStringLiteral(": the books are those after step %1").arg(at));
        }
    } catch (const Db::Error& e) {
        broken << where + QStringLiteral(": ") + e.text();
    }
    DM1::destroy();
}

// What a crash leaves when the file was being changed in rollback mode (as it turns to
// write-ahead logging on opening, or after a restore): a journal that no one holds. The
// program opens the database, rolled back to what was last committed.
void TstCrashConsistency::openAfterACrash() {
    QTemporaryDir live, left;
    const QString path = live.filePath(Db::FileName);
    QString why;
    QVERIFY2(Db::createDatabase(path, QStringLiteral("888"), &why), qPrintable(why));
    sqlite3* h = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &h), SQLITE_OK);
    // More than the page cache holds, so that changed pages reach the file before the commit.
    QCOMPARE(sqlite3_exec(h, "PRAGMA journal_mode=DELETE; PRAGMA cache_size=2; BEGIN; "
                             "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
                             "INSERT INTO lb (lb) SELECT hex(randomblob(100)) FROM n;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    QVERIFY(QFile::exists(path + QStringLiteral("-journal")));
    for (const QString& suffix : {QString(), QStringLiteral("-journal")})
        QVERIFY(QFile::copy(path + suffix, left.filePath(Db::FileName + suffix)));
    sqlite3_close(h);
    usePortableFolder(left.path());
    QVERIFY2(DM1::create(&why), qPrintable(why));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from lb")).toInt(), 0);
    QCOMPARE(Db::scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    DM1::destroy();
}

void TstCrashConsistency::killedAtRandom() {
    const int kills = qEnvironmentVariableIntValue("KXR_CRASH_KILLS") > 0 ? qEnvironmentVariableIntValue("KXR_CRASH_KILLS") : 50;
    // A run left alone ends with the books of the whole day, and says how long a day takes and
    // how many writes it makes.
    QStringList broken;
    qint64 dayMs = 0, writes = 0;
    {
        QTemporaryDir dir;
        const Run r = runOnce(dir.path(), {QStringLiteral("count")}, 120000, &dayMs);
        QVERIFY2(r.finished && r.failure.isEmpty(), qPrintable(r.failure));
        writes = writesOf(r.output);
        QVERIFY(writes > 0);
        checkLeft(dir.path(), QStringLiteral("a whole day"), int(digests_.size()) - 1, int(digests_.size()) - 1, broken);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join('\n')));
    }

    // Every other kill comes at a random write rather than a random moment. A moment falls where
    // the day spends its time — starting, copying files, waiting for the disk — and seldom
    // between two writes that follow each other closely, such as the commits of a rule that
    // wrote in two transactions; every state a kill can leave is the files after some write.
    QRandomGenerator rng(qEnvironmentVariableIntValue("KXR_CRASH_SEED"));
    int delivered = 0, runs = 0, byWrite = 0;
    while (delivered < kills && runs < kills * 10) {
        ++runs;
        QTemporaryDir dir;
        Run r;
        QString where;
        if (delivered % 2) {
            const qint64 at = 1 + qint64(rng.bounded(quint64(writes)));
            r = runOnce(dir.path(), {QStringLiteral("kill"), QString::number(at)}, 120000);
            where = QStringLiteral("killed at write %1 after step %2").arg(at).arg(r.done);
            if (!r.failure.isEmpty() || !r.finished) {
                broken << where + QStringLiteral(": ") + (r.failure.isEmpty() ? QStringLiteral("the child hung") : r.failure);
                continue;
            }
            if (r.exitCode == 0) continue;   // this run wrote less: the day ended first
            ++byWrite;
        } else {
            const int ms = int(rng.bounded(dayMs + 1));
            r = runOnce(dir.path(), {}, ms, &dayMs);
            where = QStringLiteral("killed after step %1 (%2 ms)").arg(r.done).arg(ms);
            if (!r.failure.isEmpty()) broken << where + QStringLiteral(": ") + r.failure;
            // A run that ended before its kill shows a day takes less now (the machine was busier).
            if (r.finished) continue;
        }
        ++delivered;
        // Nothing is lost to a kill: the books are those after the last step reported, or the
        // one it was in.
        checkLeft(dir.path(), where, r.done, r.done + 1, broken);
    }
    const QString figures =
        QStringLiteral("kills: %1 (%2 at a write), violations: %3").arg(delivered).arg(byWrite).arg(broken.size());
    qInfo().noquote() << figures;
    QVERIFY2(broken.isEmpty(), qPrintable(figures + u'\n' + broken.mid(0, 20).join('\n')));
    QCOMPARE(delivered, kills);
}

// The power cut at a random write: every write not yet synced is gone. The books must be those
// after some step no earlier than the last one that returned synced — every save whose call
// returned is there whole, nothing is half there, and at most the lines typed since are gone.
void TstCrashConsistency::powerCutAtRandom() {
    const int cuts = qEnvironmentVariableIntValue("KXR_POWER_CUTS") > 0 ? qEnvironmentVariableIntValue("KXR_POWER_CUTS") : 8;
    qint64 writes = 0;
    {
        QTemporaryDir dir;
        const Run r = runOnce(dir.path(), {QStringLiteral("count")}, 120000);
        QVERIFY2(r.finished && r.failure.isEmpty(), qPrintable(r.failure));
        writes = writesOf(r.output);
        QVERIFY(writes > 0);
    }
    QStringList broken;
    QRandomGenerator rng(qEnvironmentVariableIntValue("KXR_CRASH_SEED"));
    int delivered = 0, lost = 0;
    for (int runs = 0; delivered < cuts && runs < cuts * 10; ++runs) {
        const qint64 at = 1 + qint64(rng.bounded(quint64(writes)));
        QTemporaryDir dir;
        const Run r = runOnce(dir.path(), {QStringLiteral("cut"), QString::number(at)}, 120000);
        const QString where = QStringLiteral("power cut at write %1 after step %2").arg(at).arg(r.done);
        if (!r.failure.isEmpty() || !r.finished) {
            broken << where + QStringLiteral(": ") + (r.failure.isEmpty() ? QStringLiteral("the child hung") : r.failure);
            continue;
        }
        if (r.exitCode != PowerCut::ExitCode) continue;   // this run wrote less: the day ended first
        ++delivered;
        const int durable = durable_.value(r.done);
        if (durable < r.done) ++lost;
        checkLeft(dir.path(), where, durable, r.done + 1, broken);
    }
    const QString figures = QStringLiteral("cuts: %1, violations: %2 (%3 after lines not yet synced)")
                                .arg(delivered).arg(broken.size()).arg(lost);
    qInfo().noquote() << figures;
    QVERIFY2(broken.isEmpty(), qPrintable(figures + u'\n' + broken.mid(0, 20).join('\n')));
    QCOMPARE(delivered, cuts);
}

int main(int argc, char** argv) {
    if (argc >= 3 && QByteArray(argv[1]) == "child") {
        QCoreApplication app(argc, argv);
        const QByteArray end = argc >= 4 ? QByteArray(argv[3]) : QByteArray();
        return runChild(QString::fromLocal8Bit(argv[2]),
                        end == "count" ? End::Count : end == "cut" ? End::Cut : end == "kill" ? End::Kill : End::Disk,
                        argc >= 5 ? QByteArray(argv[4]).toLongLong() : 0);
    }
    // A long run outlasts the test library's five minutes a function.
    const int runs = std::max(qEnvironmentVariableIntValue("KXR_CRASH_KILLS"), qEnvironmentVariableIntValue("KXR_POWER_CUTS"));
    if (runs > 0 && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(std::max(300, runs * 3) * 1000));
    QCoreApplication app(argc, argv);
    TstCrashConsistency t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_crashconsistency.moc"
