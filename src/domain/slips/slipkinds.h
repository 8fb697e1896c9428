#pragma once
// The four kinds of business slip — purchase, retail, wholesale and stock movement — as one
// table of differences the rules read: tables, fields, the number prefix and the words of the
// refusals and the journal. What the windows show of a kind is Slips::KindScreen.
#include <QString>

namespace Slips {

enum class Kind { Purchase, Retail, Wholesale, Movement };

struct KindDesc {
    Kind kind;
    QString prefix;          // "CGD"
    QString headerTable;     // "cgglz"
    QString lineTable;       // "cgglc"
    QString ledgerTable;     // "cgfx"

    // The partner: supplier, customer or movement reason.
    QString partnerField;    // "ghs", "kh", "lx"
    QString partnerCaption;  // "厂商", as the journal names it
    QString partnerMissing;  // "厂商不可为空！"

    // Money columns; empty for the movement slip.
    QString dueField;        // "yfe", "yse"
    QString dueCaption;      // "应付额", in the money rules' words
    QString paidField;       // "sfe", "sse"
    QString paidCaption;     // "实付额"
    QString slipWord;        // "付款单据" / "收款单据" in the money rules
    QString moneyLedger;     // "fkfx", "skfx"
    QString moneyBusiness;   // the money row's remark: "采购业务", "零售业务", "批发业务"

    QString priceField;      // the goods' price a line takes: "jj", "xjls", "xjpf", "kcjg"

    bool money() const { return !dueField.isEmpty(); }
    bool sales() const { return kind == Kind::Retail || kind == Kind::Wholesale; }
    // Retail and wholesale share their tables: the prefix tells their headers apart.
    QString numberLike() const { return sales() ? prefix + QLatin1Char('%') : QString(); }
};

const KindDesc& kindDesc(Kind kind);

// The mark of the money row a check-out writes (column ly); payments and receipts entered
// in the finance windows carry none.
inline const QString CheckOutMark = QStringLiteral("结单");

} // namespace Slips
