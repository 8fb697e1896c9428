#pragma once
// The goods catalogue as the rules and lists read it: the goods a code names and the goods of
// a category.
#include "data/db.h"
#include "data/decimal.h"
#include "data/sql.h"
#include "domain/master/words.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

namespace Catalogue {

struct Goods {
    qint64 id = 0;
    QString code, name, unit;   // txm, ppgg, dw
    Decimal jj, xjpf, xjls;     // purchase, wholesale and retail price
    Decimal kcsl, kcjg;         // stock quantity and unit cost
    bool weighed = false;       // jz: sold by weight (计重)
    qint64 plu = 0;             // the label scale's number for it, 0 for none
    QString category;           // lb
    Decimal memberPrice;        // hyj, 0 for none
};

// The one goods row a code names (Latin letters without case); nullopt when no row or more
// than one answers it. Throws Db::Error.
std::optional<Goods> byCode(const QString& code);
// The goods row of a PLU number (one at most). Throws Db::Error.
std::optional<Goods> byPlu(qint64 plu);

// PLU numbers run from 1 to MaxPlu; a label scale gives no goods more than six digits.
inline constexpr qint64 MaxPlu = 999999;

// Every goods row of a category ("": of all). Lists show them by name in pinyin order, sorted
// as they open (Dataset::openInPinyinOrder on OrderField with the stored keys of
// OrderKeyField): SQL would call the collation on every comparison.
Sql::Select inCategory(const QString& category);
// The same rows with the columns the stock list shows, prints and works with, and the names'
// sort keys: a million goods are read in two thirds of the time of every column.
Sql::Select stockInCategory(const QString& category);
// The condition of it: none for "", else the category (Latin letters without case).
Sql::Where ofCategory(const QString& category);
inline const QString OrderField = QStringLiteral("ppgg");
// Each row's sort key of its name (Collation::key), written with every name; a list makes
// and writes again a key that does not fit its name.
inline const QString OrderKeyField = QStringLiteral("pypx");

// The goods whose name, code or category contains the typed text (the pickers' search), to be
// opened in pinyin order as the lists are.
Sql::Select matching(const QString& typed);

// The goods rows of one name, code and unit (Latin letters without case), as stored.
Sql::Select byKey(const QString& code, const QString& name, const QString& unit);
// Whether another goods row has that name, code and unit already.
bool keyTaken(const QString& name, const QString& code, const QString& unit);

// A goods row as its editor holds it: the texts trimmed, the numbers (jj, xjpf, xjls, slt,
// jet, kcsl, kcjg, kcxx, kcsx) as their boxes read them, whether it is weighed and its PLU
// (0: none).
struct Entry {
    QString category, name, code, unit, description, remark;   // lb, ppgg, txm, dw, ms, bz
    QHash<QString, Decimal> numbers;
    bool weighed = false;   // jz
    qint64 plu = 0;         // plu
};
// Category, name, code and unit must be there, in that order, a PLU within 1..MaxPlu and a
// maximum stock (kcsx) not below the minimum (kcxx); nullopt when it may be saved.
std::optional<Words::Refusal> checkEntry(const Entry& e);
inline const QString PluRange = QStringLiteral("PLU号只可为1至999999的整数！");
// The refusal of a PLU another goods row has ("PLU号已被商品“…”使用！").
QString pluTaken(const QString& byName);
// The name of the goods row other than `except` that has the PLU; nullopt when none has.
// Throws Db::Error.
std::optional<QString> pluOwner(qint64 plu, std::optional<qint64> except = std::nullopt);
// Minimum and maximum stock: 0 is no limit; a maximum below the minimum is refused.
bool limitsCross(Decimal minimum, Decimal maximum);
inline const QString LimitsCross = QStringLiteral("库存上限不可小于库存下限！");
// Saves a checked entry in one transaction, the stock value made from quantity and unit cost:
// added when `id` is nullopt (refused when another row has its name, code and unit),
// refused when another row has its PLU,
// otherwise the row `id` rewritten and a change of its prices written to the journal. Throws
// Db::Error, and then nothing is written.
Words::Saved saveEntry(const Entry& e, std::optional<qint64> id);

// Adds goods a slip or a conversion names and the catalogue lacks (renamed or deleted
// since): category "未知", no stock yet, `purchasePrice` as its 进价. Inside the caller's
// transaction. Gives the new row's id.
qint64 addUnlisted(const QString& code, const QString& name, const QString& unit, Decimal purchasePrice);

// The statement that adds an import's goods rows, their `fields` bound in that order.
std::unique_ptr<Db::Prepared> importRows(const QStringList& fields);

// Deletes the goods row `id` and with it its stock, writing the journal's line (the goods,
// its quantity and value), in one transaction. Throws Db::Error ("没有可删除的记录" when the
// row is gone already), and then nothing changes.
void remove(qint64 id);

// "批量生成拼音码" over the goods `ids`: each code becomes the pinyin initials of the name,
// a code of digits only (a barcode) kept; a journal line for each code that changed, all in
// one transaction. Refused, nothing changed, when goods would then share name, code and unit
// with another row. Gives the ids whose code changed. Throws Db::Error, and then nothing
// changes.
std::variant<Words::Refusal, QList<qint64>> regenerateCodes(const QList<qint64>& ids);

// The goods query of the goods and stock lists. Texts are used as typed; `stock` is the
// choice 0 全部, 1 库存＞0, 2 库存＝0, 3 库存＜0.
struct Query {
    QString category;
    QString code;
    QString name;
    int stock = 0;
    // The three text conditions are always there: an empty box matches every row in which
    // the column holds a value, never a row where it is empty.
    Sql::Where where() const;
};
Sql::Select search(const Query& q);   // opened in pinyin order as the lists are
struct StockTotals {
    Decimal quantity, value;   // sums of kcsl and kcje; 0 when nothing matches
};
StockTotals stockTotals(const Query& q);

} // namespace Catalogue
