#pragma once
// The operation journal (操作日志, table czrz): what was done to the books that no ledger shows
// — un-audits, deletes, zeroing, conversions, assembly, stocktake posting, price changes, goods
// deleted with their stock, regenerated codes, imports, restores, clearing, operators and
// permissions, payment methods, handovers, the cash drawer opened without a sale, members
// deleted and their points or stored value adjusted — with the time, the operator, what it
// was done to and the values before and after. Each operation records its lines inside its
// own transaction, so a refused or rolled-back operation leaves none. Nothing in the program
// edits or deletes a line. No widgets here.
#include "data/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace Journal {

// What was done: the words of the journal's 操作 column.
namespace What {
inline const QString SlipUnaudit = QStringLiteral("单据反审");
inline const QString SlipDelete = QStringLiteral("单据删除");
inline const QString PaymentUnaudit = QStringLiteral("付款反审");
inline const QString PaymentDelete = QStringLiteral("付款删除");
inline const QString ReceiptUnaudit = QStringLiteral("收款反审");
inline const QString ReceiptDelete = QStringLiteral("收款删除");
inline const QString StockZero = QStringLiteral("库存归零");
inline const QString Conversion = QStringLiteral("单位换算");
inline const QString Assembly = QStringLiteral("商品组装");
inline const QString Split = QStringLiteral("商品拆零");
inline const QString Stocktake = QStringLiteral("盘点过账");
inline const QString Prices = QStringLiteral("修改商品价格");
inline const QString GoodsDelete = QStringLiteral("删除商品");
inline const QString Codes = QStringLiteral("生成拼音码");
inline const QString Import = QStringLiteral("数据导入");
inline const QString Restore = QStringLiteral("恢复数据库");
inline const QString Clearing = QStringLiteral("清空数据库");
inline const QString OperatorAdd = QStringLiteral("新增操作员");
inline const QString OperatorDelete = QStringLiteral("删除操作员");
inline const QString Password = QStringLiteral("修改密码");
inline const QString Grants = QStringLiteral("权限设置");
inline const QString Opening = QStringLiteral("开店向导");
inline const QString Drawer = QStringLiteral("开钱箱");
inline const QString MethodAdd = QStringLiteral("新增收款方式");
inline const QString MethodChange = QStringLiteral("修改收款方式");
inline const QString MethodDelete = QStringLiteral("删除收款方式");
inline const QString Handover = QStringLiteral("交班");
inline const QString MemberDelete = QStringLiteral("删除会员");
inline const QString MemberPoints = QStringLiteral("会员积分调整");
inline const QString MemberStored = QStringLiteral("会员储值调整");
} // namespace What
// Every word above, in that order (the journal window's drop-down).
const QStringList& whats();

// Writes one line now, with the logged-in operator and the time, in the caller's
// transaction. Throws Db::Error; the caller's transaction then rolls the change back too.
void record(const QString& what, const QString& object, const QString& before = {}, const QString& after = {});

// Texts of values as the journal writes them.
QString money(Decimal d);                                  // "12.50"
QString pair(const QString& name, const QString& value);   // "名称：值"
QString join(const QStringList& parts);                    // "a；b"

// The goods key as one text: "编码 名称（单位）".
QString goodsText(const QString& code, const QString& name, const QString& unit);

// The goods key of a goods row by id; "" when the row is gone.
QString goodsOf(qint64 goodsId);
// A goods row's stock as stored: "编码 名称（单位） 数量 5 金额 12.50"; "" when the row is gone.
QString stockOf(qint64 goodsId);

// The prices, cost and stock of one goods row as the journal compares them before and after
// a change in the goods editor. `record` writes one line with the fields that changed
// ("采购单价：1.00；零售单价：2.50"), none when nothing did.
struct Prices {
    QString code, name, unit;
    QList<std::pair<QString, Decimal>> values;   // caption -> value, in the editor's order
    static std::optional<Prices> of(qint64 goodsId);
    static void record(const std::optional<Prices>& before, qint64 goodsId);
};

// The grants of an operator, in the order of the permission names.
QStringList grantsOf(const QString& operatorName);

// ---------------------------------------------------------------- reading

struct Entry {
    qint64 id = 0;
    QString date, time, operatorName, what, object, before, after;
};

// What the journal window lists. Empty texts select everything; `text` is found anywhere in
// the object and the values ("%" and "_" typed are literal).
struct Filter {
    std::optional<std::pair<QDate, QDate>> dates;   // inclusive
    QString operatorName;                           // exactly
    QString what;                                   // exactly
    QString text;
};

// The statement the journal window opens, newest line first, with its bound values.
struct Statement {
    QString sql;
    QVariantList values;
};
Statement listStatement(const Filter& f);

// The lines a filter selects, newest first. Throws Db::Error.
QList<Entry> entries(const Filter& f = {});

// The operators named in the journal and in yhsz, for the filter.
QStringList operatorNames();

} // namespace Journal
