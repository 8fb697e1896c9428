#pragma once
// What the windows show of each kind of slip — the entry window, its hung-slip chooser and
// line edit dialog, their captions, hints, classes and datasets — over the rules' descriptor.
#include "domain/slips/slipkinds.h"

namespace Slips {

struct KindScreen : KindDesc {
    QString className;       // "TFtjcgd1"
    QString newCaption;      // "新增采购入库单"
    QString editCaption;     // "修改采购入库单"
    QString title;           // "采购入库单"
    QString headerDataset;   // "AQcgz1": the slip records' list
    QString lineDataset;     // "AQcgc1": the slip browse window's lines
    QString ledgerDataset;   // "AQcgfx1"

    QString partnerButtonHint;   // "选择厂商"
    QString partnerHint;     // the box's own hint (retail: typed freely)
    bool partnerTyped = false;   // retail: any text may be typed

    QString dueHint;
    QString paidHint;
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
};

const KindScreen& kindScreen(Kind kind);
// By entry window class, chooser mode word ("tjxs") or line edit mode word ("xsmx"); nullptr if none.
const KindScreen* screenByClass(const QString& className);
const KindScreen* screenByPickerMode(const QString& mode);

} // namespace Slips
