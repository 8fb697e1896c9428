#pragma once
// Stocktake (库存盘点): a sheet of goods with their book quantity, counted by typing or scanning,
// hung and resumed at will (every count is stored at once), and posted as one audited stock
// movement slip of the differences (reason "盘点"). No widgets here.
#include "data/decimal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Stocktake {

inline const QString AllCategories = QStringLiteral("全部类别");
inline const QString Reason = QStringLiteral("盘点");
inline const QString Open = QStringLiteral("未过账");
inline const QString Posted = QStringLiteral("已过账");

struct Line {
    qint64 id = 0;
    QString code, name, unit;
    Decimal book;                      // stock when the sheet was made
    std::optional<Decimal> counted;    // none: not counted yet
    Decimal unitCost;                  // the goods' moving-average cost now (0 when gone)
    bool goodsGone = false;            // no longer in the catalogue
};

struct Count {
    qint64 id = 0;
    QString date;                      // "yyyy-mm-dd" the sheet was made
    QString category;                  // "" for all goods
    QString maker;
    QString state;                     // Open or Posted
    QString number;                    // the movement slip, once posted ("" when nothing differed)
    bool uncountedToZero = false;      // how it was posted
    QList<Line> lines;
    bool posted() const { return state == Posted; }
};

// What one line changes: counted − book; an uncounted line nothing, or its whole book quantity
// away when uncounted goods are set to zero.
Decimal difference(const Line& l, bool uncountedToZero);
// The difference valued at the unit cost, to cents.
Decimal differenceValue(const Line& l, bool uncountedToZero);

struct Totals {
    int counted = 0, uncounted = 0, differing = 0;
    Decimal quantity, value;           // sums of the differences and their values
};
Totals totals(const QList<Line>& lines, bool uncountedToZero);

// ---------------------------------------------------------------- storage (throw Db::Error)

// The categories a count can be made of (table lb, in its order).
QStringList categories();
// The count not yet posted, if any: there is at most one.
std::optional<qint64> openCount();
// Makes a new sheet of every goods (category "" ) or of one category, by name, with each one's
// stock as its book quantity. Refused (nullopt) while another count is open.
std::optional<qint64> start(const QString& category, const QString& maker);
Count load(qint64 id);
void setCounted(qint64 lineId, std::optional<Decimal> counted);

// A scan (or a typed code and Enter) adds one to the goods with that code on the sheet.
struct Scan {
    enum Result { Added, NotFound, Ambiguous } result = NotFound;
    qint64 lineId = 0;
    Decimal counted;
};
Scan scan(qint64 countId, const QString& code);
// Throws the count away with its lines (an open one only).
void discard(qint64 id);

namespace Text {
inline const QString NoHandler = QStringLiteral("经办人不可为空！");
inline const QString AlreadyOpen = QStringLiteral("还有未过账的盘点，不能开始新的盘点！");
inline const QString NotOpen = QStringLiteral("本次盘点已过账或已作废！");
inline const QString PostedSlip = QStringLiteral("本单据是%1的过账单，不能反审！");
} // namespace Text

// The posted count whose differences the movement slip `number` carries, by its name
// ("库存盘点（全部类别，2024-03-15开始）"); "" when none. Its un-audit is refused (PostedSlip):
// the count would stay posted with its stock taken back.
QString postedBy(const QString& number);

// Goods whose stock moved since the sheet was made (their differences still count from the
// book quantity on the sheet).
QStringList movedSince(qint64 id);

// Posts the count in one transaction: one audited stock movement slip ("YDD" number, reason
// "盘点", handler, today) whose lines are the differences at the goods' unit cost, through the
// same audit as the movement window; goods no longer in the catalogue are left out. The reason
// goes back into the movement reasons when it was taken out of them. Nothing
// differing: no slip, the count is closed all the same. The journal gets its line. Returns the
// slip number ("" when none).
// Throws Db::Error (Text::NotOpen when the count is not open, the daily limit of numbers) and
// then nothing is written.
QString post(qint64 id, bool uncountedToZero, const QString& handler, const QString& maker);

} // namespace Stocktake
