#pragma once
// The four kinds of business slip — purchase, retail, wholesale and stock movement — as one
// table of differences that the entry windows, choosers, line edit dialogs and the audit read.
#include <QString>

namespace Slips {

enum class Kind { Purchase, Retail, Wholesale, Movement };

struct KindDesc {
    Kind kind;
    QString className;       // "TFtjcgd1"
    QString newCaption;      // "新增采购入库单"
    QString editCaption;     // "修改采购入库单"
    QString title;           // "采购入库单"
    QString prefix;          // "CGD"
    QString headerTable;     // "cgglz"
    QString lineTable;       // "cgglc"
    QString ledgerTable;     // "cgfx"
    QString headerDataset;   // "AQcgz1"
    QString lineDataset;     // "AQcgc1"
    QString ledgerDataset;   // "AQcgfx1"

    // The partner box: supplier, customer or movement reason.
    QString partnerField;    // "ghs", "kh", "lx"
    QString partnerCaption;  // "厂商"
    QString partnerButtonHint;   // "选择厂商"
    QString partnerHint;     // the box's own hint (retail: typed freely)
    bool partnerTyped = false;   // retail: any text may be typed
    QString partnerMissing;  // "厂商不可为空！"

    // Money boxes; empty for the movement slip.
    QString dueField;        // "yfe", "yse"
    QString dueCaption;      // "应付额"
    QString dueHint;
    QString paidField;       // "sfe", "sse"
    QString paidCaption;     // "实付额"
    QString paidHint;
    QString slipWord;        // "付款单据" / "收款单据" in the money rules
    QString moneyLedger;     // "fkfx", "skfx"
    QString moneyBusiness;   // the money row's remark: "采购业务", "零售业务", "批发业务"

    QString priceField;      // the goods' price a line takes: "jj", "xjls", "xjpf", "kcjg"
    QString quantityHint;    // "采购数量"
    QString pickerMode;      // "tjcg", "tjxs", "tjpf", "tjrk"
    QString notOpen;         // "采购数据未打开，关闭窗口后重新打开！"
    QString printNotOpen;

    QString report;          // "TFdycgd1"
    bool printsOperator = true;

    QString chooserClass;    // "TFxzcg1"
    QString chooserCaption;
    QString chooserFilterLabel;   // "厂商", "客户", "原因"
    QString lineEditClass;   // "TFxgmx1", "TFxgmx2"
    QString lineEditCaption; // "修改采购明细"
    QString lineEditMode;    // "cgmx", "xsmx", "pfmx", "rkmx"
    QString lineEditDone;    // "采购明细修改成功！"

    bool money() const { return !dueField.isEmpty(); }
    bool sales() const { return kind == Kind::Retail || kind == Kind::Wholesale; }
    // Retail and wholesale share their tables: the prefix tells their headers apart.
    QString numberLike() const { return sales() ? prefix + QLatin1Char('%') : QString(); }
};

const KindDesc& kindDesc(Kind kind);
// By entry window class, chooser mode word ("tjxs") or line edit mode word ("xsmx"); nullptr if none.
const KindDesc* kindByClass(const QString& className);
const KindDesc* kindByPickerMode(const QString& mode);

} // namespace Slips
