#pragma once
// The rules of the business slips, without windows: numbering, line and money arithmetic,
// the money checks, the working-line states, saving and the audit that moves stock.
#include "data/db.h"
#include "data/decimal.h"
#include "data/sql.h"
#include "domain/master/catalogue.h"
#include "domain/slips/slipkinds.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace Slips {

// ---------------------------------------------------------------- numbers

inline const QString DailyLimit = QStringLiteral("每天录入不可超过999单！");

// prefix + "yyyymmdd" + three-digit serial.
QString makeNumber(const QString& prefix, const QDate& day, int serial);
// The serial of a number (its characters 12 to 14), 0 when there is none.
int serialOf(const QString& number);
// The next number for a slip created today: the serial after the last one made today
// (by creation date), or 001. nullopt when the day's 999 are used up. Throws Db::Error.
std::optional<QString> nextNumber(const KindDesc& kind);
// The number after a slip just saved, without asking the database again.
std::optional<QString> numberAfter(const KindDesc& kind, const QString& saved);

// ---------------------------------------------------------------- lines and money

// A line's amount: quantity × price rounded to two decimals.
Decimal lineAmount(Decimal quantity, Decimal price);
// The goods' price a line of the kind takes (its priceField: jj, xjls, xjpf or kcjg).
Decimal priceOf(const KindDesc& kind, const Catalogue::Goods& goods);
// A sales line's cost amount and gross profit.
struct SalesCost {
    Decimal cost;     // cbje
    Decimal profit;   // maoli
};
SalesCost salesCost(Decimal unitCost, Decimal quantity, Decimal amount);

// A slip line (a sales line also carries its cost, and the rule that priced it).
struct Line {
    QString code, name, unit;
    Decimal quantity, price, amount;
    Decimal unitCost, cost, profit;   // cbjg, cbje, maoli
    QString rule;                     // jgly: "" the retail price, else what priced it
    qint64 promotion = 0;             // cxid
    bool fixed = false;               // gd: a typed or label price that pricing again keeps
};

// A number as its box read it: the value, or the box's own refusal ("数量必须是数字！").
struct Typed {
    std::optional<Decimal> value;
    QString refusal;
};

// What the entry row holds when a line is added.
struct LineInput {
    QString code;       // the catalogue's code when the typed one found goods, else as typed
    QString name, unit;
    Typed quantity, price;
    Decimal unitCost;   // sales: the goods' stock unit cost
    // The amount a scale's label carries: the line's amount, as the customer saw it, in place
    // of quantity × price.
    std::optional<Decimal> amount = std::nullopt;
};
enum class LineBox { Goods, Quantity, Price };
struct LineRefusal {
    QString text;
    LineBox box;
};
// The line the entry row makes, or the first thing it lacks, in the window's order: goods
// ("商品不可为空！"), quantity (its box's refusal, then "数量不可为零！"), price. The amount is
// quantity × price to cents (or the label's); a sales line's cost and profit come from its unit cost.
std::variant<LineRefusal, Line> makeLine(const KindDesc& kind, const LineInput& in);

// The due amount the boxes show: total − discount; a discount being typed that is no number
// yet (a lone "-") leaves the total. Throws DecimalOverflow.
Decimal dueOf(Decimal total, std::optional<Decimal> discount);

struct Money {
    Decimal total;      // hjje
    Decimal discount;   // yhe
    Decimal due;        // yfe / yse
    Decimal paid;       // sfe / sse
};
// The first money rule the slip breaks, as its message; empty when it keeps them all.
// `blankAfterComma`: the retail check-out's wording of the negative-discount message.
QString moneyRuleBroken(const KindDesc& kind, const Money& m, bool blankAfterComma = false);

// ---------------------------------------------------------------- stock

struct Stock {
    Decimal quantity;   // kcsl
    Decimal value;      // kcje
    Decimal unitCost;   // kcjg
};
// What one audited line does to a goods row's stock.
Stock purchased(Stock s, Decimal quantity, Decimal amount);
Stock sold(Stock s, Decimal quantity);
Stock moved(Stock s, Decimal quantity);

// ---------------------------------------------------------------- working lines
// Each acts on one slip's lines only, so lines never pass to another slip, and on the lines
// of one owner (column hh: the window that added or deleted them, '' for none), so two PCs
// working under the same proposed number never touch each other's lines.
// Their commits do not wait for the disk (Db::Sync::Lines): a power cut may lose the last lines
// typed, never a saved slip.

// The owner a slip window of this program puts on its working lines.
QString lineOwner(const KindDesc& kind);

// Added lines ("dz") and lines deleted while editing ("ds") belong to an open slip window.
// When no window of the kind is open — at start-up, or as the kind's window opens after a
// crash — every slip of the kind is treated as if its window had been closed: added lines
// go, deleted lines come back; lines of another program still connected (another PC on the
// server) stay. Retail and wholesale share a table; each clears its own.
void recoverWorkingLines(const KindDesc& kind);
void recoverAllWorkingLines();
// A new slip starts without lines: lines left under its number by no saved slip go (but not
// those of another program still connected).
void clearOrphanLines(const KindDesc& kind, const QString& number);

// Save: added lines become saved, lines deleted while editing go for good.
void commitLines(const KindDesc& kind, const QString& number, const QString& owner = {});
// Close: added lines go, lines deleted while editing come back.
void discardLines(const KindDesc& kind, const QString& number, const QString& owner = {});

// What a payment leaves on an audited slip: paid so far and still owing, inside the caller's
// transaction (the payments' rule has the slip's row locked).
void setPaid(const KindDesc& kind, qint64 id, Decimal paid, Decimal owing);
// A working sales line priced anew by the till (its price, amount, cost, profit, what priced
// it and the promotion), inside the caller's transaction.
void repriceLine(qint64 id, Decimal price, Decimal amount, Decimal cost, Decimal profit, const QString& rule,
                 qint64 promotion);
// Adds a line to the slip as an added line ("dz"); returns its id. Throws Db::Error.
// Every added line has its owner, so that closing its window takes it away.
qint64 addWorkingLine(const KindDesc& kind, const QString& number, const Line& line, const QString& owner);
// The same, giving the line as stored, its `columns` (the grid's) in that order: the grid takes
// it in without reading it back. Throws Db::Error.
QVector<QVariant> addWorkingLine(const KindDesc& kind, const QString& number, const Line& line, const QString& owner,
                                 const QStringList& columns);
// Deletes a line while the slip is entered: a saved line of a slip taken up again is only
// marked ("ds") until the slip is saved, so that closing brings it back; any other line goes
// at once, so that closing cannot make it a saved one. Throws Db::Error.
enum class LineGone { Marked, Deleted };
LineGone deleteWorkingLine(const KindDesc& kind, qint64 lineId, bool slipTakenUp, const QString& owner);
// A stored line with a new quantity and price, checked as makeLine checks them: the amount
// follows, a sales line keeps its own unit cost. Throws Db::Error (also when the line is gone).
std::variant<LineRefusal, Line> editedLine(const KindDesc& kind, qint64 lineId, const Typed& quantity,
                                           const Typed& price);
// Stores an edited line's quantity, price and amount (and a sales line's cost and profit; a
// new price on a sales line is kept when the slip is priced again), run again after a
// server's deadlock. Throws Db::Error ("没有可修改的记录" when it is gone).
void editWorkingLine(const KindDesc& kind, qint64 lineId, const Line& line);

// The lines of a slip on screen: its added lines only (a new slip), or every line but those
// deleted while editing (a slip taken up again); in entry order.
Sql::Select linesQuery(const KindDesc& kind, const QString& number, bool workingOnly, const QString& owner = {});
// Every stored line of a slip, as the records browse it.
Sql::Select slipLinesQuery(const KindDesc& kind, const QString& number);
// The hung slips of the kind whose partner matches `partner` anywhere, optionally dated.
Sql::Select hungSlipsQuery(const KindDesc& kind, const QString& partner, const std::optional<Sql::DateRange>& dates);

// ---------------------------------------------------------------- taking up a hung slip

// A hung slip is worked on by one PC at a time: takeUp() holds it for this program until
// letGo() (or until the program ends); false, and nothing held, while another PC has it up.
// letGo() never throws: a hold goes with a lost connection.
bool takeUp(const KindDesc& kind, qint64 headerId);
void letGo(const KindDesc& kind, qint64 headerId);
inline const QString TakenElsewhere = QStringLiteral("单据 %1 已在另一台电脑上取出，不能再取！");
inline const QString TakenElsewhereDelete = QStringLiteral("单据 %1 已在另一台电脑上取出，不能删除！");

// ---------------------------------------------------------------- saving

// A slip's totals: those of its lines (saved and added, not those deleted while editing).
struct Totals {
    Decimal quantity;    // hjsl
    Decimal total;       // hjje
};
// Throws Db::Error (DecimalOverflow when the lines add up beyond range).
Totals lineTotals(const KindDesc& kind, const QString& number);

// What one method took at a slip's check-out: one money row.
struct Tender {
    QString method;      // fs
    Decimal amount;      // je: what stays paid (a method giving change: handed over less the change)
    QString reference;   // ckh: a scanned payment code, the card terminal's slip number
    Decimal handed;      // sx: what was handed over, on a method that gives change; else 0
};

// What a slip's header holds besides its totals, which are always its lines'.
struct Header {
    QString number;      // dh
    QString date;        // rq, "yyyy-mm-dd"
    QString partner;     // ghs / kh / lx
    QString handler;     // jsr
    QString remark;      // bz
    QString maker;       // zhidan, the operator logged in
    Decimal discount;    // yhe
    Decimal paid;        // sfe / sse
    QString owner;       // of its working lines (lineOwner; '' for lines of no window)
    qint64 member = 0;   // hyid: a retail slip's member, 0 for none
    QString memberCard;  // hykh, as the member's card read when attached
    // A check-out's money: one row per tender, and the paid amount is their sum. None: one row
    // of the default method (现金) for the paid amount, when there is one.
    QList<Tender> tenders;
    // A movement between chain shops (reason TransferOut or TransferIn): the other shop's code
    // (dbmd), and a receipt's transfer-out number there (dbdh).
    QString shop;
    QString transfer;
};

// A save or un-audit refused for a rule (shown as a prompt or warning, not an error).
class Refused : public Db::Error {
public:
    using Db::Error::Error;
};

// Saves a slip in one transaction: its header (a new row, or the row `headerId` when the
// slip was taken up again) with the totals of its lines as they are stored now, due =
// total − discount and debt = due − paid; the audit when `checkOut` (ledger rows, stock
// under a row lock, a money row per tender); and the commit of its working lines. A new slip's number
// becomes final here: when another PC saved that number meanwhile, the slip and its lines
// take the next free one (`saved` gets the number kept). A sales slip's member's points and
// stored value move at the audit (domain/members/loyalty.h). A slip without lines, whose money
// breaks a rule against those totals, whose tender names a method deleted meanwhile, whose
// member is gone, or — at check-out — with a line priced by a promotion no longer in force,
// is Refused. Returns the header's id. Throws
// Db::Error, and then nothing of it is written.
qint64 saveSlip(const KindDesc& kind, const Header& h, bool checkOut, qint64 headerId = 0, QString* saved = nullptr);

// ---------------------------------------------------------------- transfers between chain shops
// A transfer-out is a movement of reason TransferOut to another shop of the chain, its lines
// going out (negative) at this shop's cost; its receipt at that shop a movement of reason
// TransferIn naming it, each line coming in at the sending shop's cost (domain/chain/transfers.h).
inline const QString TransferOut = QStringLiteral("调拨出库");
inline const QString TransferIn = QStringLiteral("调拨入库");
inline const QString TransferReceived = QStringLiteral("调拨单已被对方门店收货，不可反审核！");
// A second receipt of one transfer: "门店 a 的调拨单 YDD…001 已收货，不可重复收货！".
QString transferAlreadyReceived(const QString& shop, const QString& number);

// ---------------------------------------------------------------- records

inline const QString AlreadyUnaudited = QStringLiteral("本单据已经反审！");
// Refusal of an un-audit while payments (receipts) entered later still count on the slip.
QString paymentsFirst(const KindDesc& kind);

// Reverses the audit of a checked-out slip in one transaction: each line's stock effect is
// taken back (a line whose goods are gone makes a row of category "未知"), the ledger rows
// and the money row its check-out wrote go, a member's points and stored value are given
// back by rows of their own (Refused when a balance cannot take it), and the slip is hung again. Payments and
// receipts entered in the finance windows are never touched: while one of them still counts
// on the slip (audited), the un-audit is Refused with paymentsFirst(); a transfer-out the other
// shop has received (as head office told this shop) with TransferReceived. The journal gets its line
// in the same transaction. Throws Db::Error —
// Refused with AlreadyUnaudited when the slip is not audited — and then nothing changes.
void unauditSlip(const KindDesc& kind, const QString& number);
// A rule above the slips that keeps its audited slips from being taken back says so here, once
// as the program starts (a stocktake's posted slip): the refusal's text, "" to let it go. Asked
// inside the un-audit's transaction, the slip's header locked.
using UnauditGuard = QString (*)(const KindDesc& kind, const QString& number);
bool refuseUnauditWhen(UnauditGuard guard);

// Deletes a hung slip with its lines, and writes its journal line, in one transaction. An
// audited slip is Refused with AuditedUnchangeable and nothing changes: the stock and money
// it moved would stay without the ledger rows that explain them. False, and nothing deleted,
// while another PC has the slip taken up (TakenElsewhereDelete).
inline const QString AuditedUnchangeable = QStringLiteral("审核数据不可修改，请先反审核！");
bool deleteSlip(const KindDesc& kind, const QString& number);

// What the records' query selects. Party, handler and number match anywhere (always tested,
// so an empty box matches every slip).
struct RecordFilter {
    QString party, handler, number;
    int state = 0;   // 0 all, 1 "未审核", 2 "已审核"
    std::optional<Sql::DateRange> dates;
    bool debtsOnly = false;
};
Sql::Where recordConditions(const KindDesc& kind, const RecordFilter& f);
// The hung slips: the records list as it opens.
Sql::Where hungRecords();
// The slip headers the conditions select, by number or in entry order.
Sql::Select recordsQuery(const KindDesc& kind, const Sql::Where& conditions, bool byNumber);
// The sums of `fields` over the slips the conditions select. Throws Db::Error.
QList<Decimal> recordTotals(const KindDesc& kind, const QStringList& fields, const Sql::Where& conditions);
// A statement that selects no row of `table`: a list bound to it shows nothing until queried.
Sql::Select noRows(const QString& table);

} // namespace Slips
