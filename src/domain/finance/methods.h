#pragma once
// Payment methods (收款方式, table skfs): the list the administrator keeps, and what every money
// row carries besides its amount — the method, an optional reference, the PC that wrote it and
// the shift it falls in. A method's rule is its kind: plain amounts now; methods that spend from
// a ledger of their own (stored value, points) add a kind and a rule, not a new list. No widgets.
#include "data/decimal.h"
#include "data/error.h"
#include "data/sql.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QString>
#include <optional>
#include <variant>

namespace Methods {

inline const QString Cash = QStringLiteral("现金");
inline const QString Plain = QString();   // lx of a method that records the amount as it is
// Kinds that spend from a member's ledger: at a retail check-out with a member only, never
// giving change nor counted in the drawer.
inline const QString StoredValue = QStringLiteral("储值卡");
inline const QString Points = QStringLiteral("积分");
inline bool spendsLedger(const QString& kind) { return kind == StoredValue || kind == Points; }
// The condition on a money row (its method in `fs`) that it brought money: not stored value or
// points, whose money came in with the top-up.
inline const QString BroughtMoney = QStringLiteral("fs not in (select mc from skfs where lx<>'')");
inline const QStringList Kinds{Plain, StoredValue, Points};

struct Method {
    qint64 id = 0;
    QString name;               // mc
    QString kind;               // lx
    bool givesChange = false;   // zl
    bool inDrawer = false;      // qx
    bool hidden = false;        // yc
    int order = 0;              // xh
};

// The methods in their order, hidden ones only when asked. Throws Db::Error.
QList<Method> all(bool withHidden = false);
// The plain methods offered, in their order: those any money row may name. Throws Db::Error.
QList<Method> plain();
// The method new rows take when none is chosen: 现金 while it is offered, else the first plain
// one offered ("" when none is). Throws Db::Error.
QString defaultName();
// The words the list shows for a kind.
QString kindCaption(const QString& kind);
// Every method, hidden ones too, in their order: the list window's rows.
Sql::Select listQuery();

// ---------------------------------------------------------------- the list

inline const QString NameEmpty = QStringLiteral("名称不可为空！");
inline const QString NameTaken = QStringLiteral("收款方式不可重复！");
inline const QString LastOne = QStringLiteral("至少要保留一种可用的收款方式！");
inline const QString UsedNoDelete = QStringLiteral("收款方式“%1”已有收付款记录，不可删除，可以设为隐藏！");
inline const QString UsedNoRename = QStringLiteral("收款方式“%1”已有收付款记录，名称不可修改！");
inline const QString Gone = QStringLiteral("收款方式“%1”已不存在，请重新选择！");
inline const QString KindBad = QStringLiteral("收款方式的类型只能是普通、储值卡或积分！");
inline const QString LedgerOnlyAtTill = QStringLiteral("收款方式“%1”只能在会员结算时使用！");

// Whether a money row names the method.
bool inUse(const QString& name);   // throws Db::Error

// Adds (id 0) or changes a method in one transaction with its journal line; a new one goes
// last. Refused (the text) for an empty or repeated name, a new name of a method in use,
// hiding the last method offered, or a method deleted meanwhile. Returns its id. Throws Db::Error.
std::variant<QString, qint64> save(const Method& m);
// The shop's own collection code of a method (收款码): the picture of one, or the text behind it,
// drawn as a QR code; neither is none. The customer screen shows it as the method is chosen at
// the till. It is the method's: a provider's interface that charges the payment would stand
// beside it here, not in the screen.
struct Code {
    QString text;       // skmwz
    QByteArray image;   // skmtp: an image file's bytes as they are
    bool isEmpty() const { return text.isEmpty() && image.isEmpty(); }
};
// A QR code holds about 2,900 bytes at most; a payment link is far shorter.
inline constexpr qsizetype CodeTextMax = 500;
inline constexpr qsizetype CodeImageMax = 2 * 1024 * 1024;
inline const QString CodeBoth = QStringLiteral("收款码只可为图片或文字之一！");
inline const QString CodeTextLong = QStringLiteral("收款码文字不可超过500个字符！");
inline const QString CodeImageLarge = QStringLiteral("收款码图片不可大于2MB！");
// The refusal of a code as typed (its text trimmed), nothing when it may be kept.
std::optional<QString> checkCode(const Code& code);
// The method's code; none for a method without one or gone. Throws Db::Error.
Code codeOf(qint64 id);
// The codes of the methods offered, by name; methods without one are not there. Throws Db::Error.
QHash<QString, Code> codes();
// As save(m), with the method's code in the same transaction: nullopt keeps the code it has,
// an empty one takes it off. Refused as save(m), or for the code (checkCode). Throws Db::Error.
std::variant<QString, qint64> save(const Method& m, const std::optional<Code>& code);

// Deletes an unused method with its journal line; the refusal when it is in use or is the last
// one offered, nothing when it is gone already. Throws Db::Error.
std::optional<QString> remove(qint64 id);

// ---------------------------------------------------------------- money rows

// A method named on a money row that is no longer in the list (deleted on another PC), or
// that spends a member's ledger where no member is paid for.
class Missing : public Db::Error {
public:
    using Db::Error::Error;
};

// What a money row carries besides its amount.
struct Stamp {
    QString method;      // fs
    QString kind;        // the method's lx
    QString reference;   // ckh
    QString pc;          // dn
    qint64 shift = 0;    // bc: the open shift of this PC and operator, 0 for none
};
// For a row written now, inside the caller's transaction: the method is read under a shared
// lock, so that it cannot be deleted on another PC before the row is in. Throws Missing (with
// the text to show) when it is gone, or spends a ledger unless `ledgerAllowed`; Db::Error.
Stamp stamp(const QString& method, const QString& reference = {}, bool ledgerAllowed = false);

} // namespace Methods
