/*
 * Builds the screen descriptions of the four slip kinds once, in a static array in Kind order.
 * Lookups go by kind, by window class name, or by picker or line-edit mode. Each builder first
 * copies the kind's KindDesc and then sets its screen texts and dataset names.
 */
#include "ui/slips/slipscreens.h"

namespace Slips {
namespace {

KindScreen purchase() {
    KindScreen d;
    static_cast<KindDesc&>(d) = kindDesc(Kind::Purchase);
    d.className = "TFtjcgd1";
    d.newCaption = "新增采购入库单";
    d.editCaption = "修改采购入库单";
    d.title = "采购入库单";
    d.headerDataset = "AQcgz1";
    d.lineDataset = "AQcgc1";
    d.ledgerDataset = "AQcgfx1";
    d.partnerButtonHint = "选择厂商";
    d.dueHint = "应付额＜0：表示应退款";
    d.paidHint = "正负方向必须跟应付额一致";
    d.quantityHint = "采购数量";
    d.pickerMode = "tjcg";
    d.notOpen = "采购数据未打开，关闭窗口后重新打开！";
    d.printNotOpen = "数据未打开，关闭窗口后重新打开！";
    d.report = "TFdycgd1";
    d.chooserClass = "TFxzcg1";
    d.chooserCaption = "选择采购挂单（未审采购单）";
    d.chooserFilterLabel = "厂商";
    d.lineEditClass = "TFxgmx1";
    d.lineEditCaption = "修改采购明细";
    d.lineEditMode = "cgmx";
    d.lineEditDone = "采购明细修改成功！";
    return d;
}

KindScreen retail() {
    // Retail starts from purchase, so whatever it does not set carries over; the line-edit class
    // stays TFxgmx1, for example.
    KindScreen d = purchase();
    // The copied purchase description is overwritten with retail's, leaving only the screen fields
    // inherited.
    static_cast<KindDesc&>(d) = kindDesc(Kind::Retail);
    d.className = "TFtjxsd1";
    d.newCaption = "新增零售出库单";
    d.editCaption = "修改零售出库单";
    d.title = "零售出库单";
    d.headerDataset = "AQxsz1";
    d.lineDataset = "AQxsc1";
    d.ledgerDataset = "AQxsfx1";
    d.partnerButtonHint = "选择客户";
    d.partnerHint = "直接录入客户，不进入客户资料表";
    d.partnerTyped = true;
    d.dueHint = "应收额＜0：表示应退款";
    d.paidHint = "";
    d.quantityHint = "销售数量";
    d.pickerMode = "tjxs";
    d.notOpen = "销售数据未打开，关闭窗口后重新打开！";
    d.printNotOpen = d.notOpen;
    d.report = "TFdyxsd1";
    d.printsOperator = false;
    d.chooserClass = "TFxzxs1";
    d.chooserCaption = "选择销售挂单（未审销售单）";
    d.chooserFilterLabel = "客户";
    d.lineEditCaption = "修改零售明细";
    d.lineEditMode = "xsmx";
    d.lineEditDone = "销售明细修改成功！";
    return d;
}

KindScreen wholesale() {
    // Wholesale keeps retail's datasets, report, chooser and messages, and clears the
    // typed-partner hint and flag.
    KindScreen d = retail();
    static_cast<KindDesc&>(d) = kindDesc(Kind::Wholesale);
    d.className = "TFtjpfd1";
    d.newCaption = "新增批发出库单";
    d.editCaption = "修改批发出库单";
    d.title = "批发出库单";
    d.partnerHint = "";
    d.partnerTyped = false;
    d.paidHint = "正负方向必须跟应收额一致";
    d.pickerMode = "tjpf";
    d.lineEditCaption = "修改批发明细";
    d.lineEditMode = "pfmx";
    d.lineEditDone = "批发明细修改成功！";
    return d;
}

KindScreen movement() {
    // Movement starts from a default KindScreen, so the fields it leaves unset, such as dueHint
    // and partnerHint, keep their defaults.
    KindScreen d;
    static_cast<KindDesc&>(d) = kindDesc(Kind::Movement);
    d.className = "TFtjrkd1";
    d.newCaption = "新增库存异动单";
    d.editCaption = "修改库存异动单";
    d.title = "库存异动单";
    d.headerDataset = "AQrkz1";
    d.lineDataset = "AQrkc1";
    d.ledgerDataset = "AQrkfx1";
    d.partnerButtonHint = "选择异动原因";
    d.quantityHint = "异动数量";
    d.pickerMode = "tjrk";
    d.notOpen = "异动数据未打开，关闭窗口后重新打开！";
    d.printNotOpen = d.notOpen;
    d.report = "TFdyrkd1";
    d.chooserClass = "TFxzrk1";
    d.chooserCaption = "选择异动挂单（未审异动单）";
    d.chooserFilterLabel = "原因";
    d.lineEditClass = "TFxgmx2";
    d.lineEditCaption = "修改异动明细";
    d.lineEditMode = "rkmx";
    d.lineEditDone = "异动明细修改成功！";
    return d;
}

const KindScreen* all() {
    // kindScreen indexes this array by int(kind), so the order purchase, retail, wholesale,
    // movement has to match Kind's values; the static is built on the first call.
    static const KindScreen kinds[] = {purchase(), retail(), wholesale(), movement()};
    return kinds;
}

} // namespace

const KindScreen& kindScreen(Kind kind) { return all()[int(kind)]; }

const KindScreen* screenByClass(const QString& className) {
    // The bound 4 is the size of the array in all().
    for (int i = 0; i < 4; ++i)
        if (all()[i].className == className) return &all()[i];
    return nullptr;
}

// Either mode names a kind; for example "tjpf" and "pfmx" both give wholesale, and "xsmx" gives
// retail. The first match wins, and nullptr comes back when nothing matches.
const KindScreen* screenByPickerMode(const QString& mode) {
    for (int i = 0; i < 4; ++i)
        if (all()[i].pickerMode == mode || all()[i].lineEditMode == mode) return &all()[i];
    return nullptr;
}

} // namespace Slips
