#pragma once
// Assembly and splitting of goods: per whole goods item a bill of parts with a coefficient
// each (table zu for assembly, chai for splitting). Confirming moves stock directly in sp:
// assembling raises the whole and lowers the parts, splitting the reverse; unit costs stay,
// and each row's value follows its own unit cost. No widgets here.
#include "data/decimal.h"
#include "data/sql.h"

#include <QString>
#include <optional>

namespace Assembly {

enum class Kind { Assemble, Split };

// The words that differ between the two.
// The words of the rules' refusals; what the window shows is AssemblyScreen.
struct Texts {
    QString table;            // "zu" / "chai"
    QString quantityLabel;    // "组装数量"
    QString coefficientLabel; // "组装系数"
    QString wholeMissing;
    QString quantityZero;
    QString partMissing;
    QString coefficientZero;
};
const Texts& texts(Kind kind);

inline const QString PartIsWhole = QStringLiteral("零件不可跟整件相同！");
inline const QString NoParts = QStringLiteral("零件不可为空！");
inline const QString NothingToDelete = QStringLiteral("当前无数据，不可删除！");

// What a check refused, and which box it is about.
struct Refusal {
    enum Field { None, Whole, Quantity, Part, Coefficient };
    QString text;             // empty: accepted
    Field field = None;
    bool ok() const { return text.isEmpty(); }
};

// Quantities and coefficients come as read from their boxes: nullopt for text that is no
// number; a negative one is refused like it.

// Every bill row of the whole gets sl := quantity × xs, in one transaction.
void rescale(Kind kind, qint64 wholeId, Decimal quantity);

// Adds a part to the whole's bill after the checks (whole, quantity, part, part ≠ whole,
// coefficient), with sl := quantity × coefficient. Throws Db::Error.
Refusal addPart(Kind kind, qint64 wholeId, std::optional<Decimal> quantity, qint64 partId,
                std::optional<Decimal> coefficient);

// Deletes the first bill row of the whole for this part; false when there was none.
bool removePart(Kind kind, qint64 wholeId, qint64 partId);

// Number of bill rows of the whole.
int billSize(Kind kind, qint64 wholeId);

// Checks (whole, quantity, a bill with parts) and moves the stock in one transaction:
// the whole by ± quantity, each part of the bill by ∓ quantity × its coefficient; parts
// that are no longer in sp are skipped. Each changed row's value := quantity × unit cost
// to cents. The journal gets its line. Throws Db::Error (rolled back).
Refusal confirm(Kind kind, qint64 wholeId, std::optional<Decimal> quantity);

// The whole's bill as its window lists it: each part's code, name, unit and stock (kc),
// coefficient (xs), quantity (sl) and id (spid2), in the order added.
Sql::Select billQuery(Kind kind, qint64 wholeId);

} // namespace Assembly
