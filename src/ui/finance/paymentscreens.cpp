/*
 * Builds the two fixed screen descriptions, one for suppliers and one for customers. Each starts
 * from the rules' Payments::Side and then adds the window class names, captions, legends, query
 * type lists and print variant that the payment windows read. Each public accessor builds its
 * description once, on its first call, and hands out the same const reference after that.
 */
#include "ui/finance/paymentscreens.h"

namespace {

PaymentScreen purchaseScreen() {
    PaymentScreen s;
    // The slicing assignment fills only the Payments::Side base with the rules' side. The screen
    // fields set below are layered on top of it, and this function never changes the side's own
    // fields.
    static_cast<Payments::Side&>(s) = Payments::paymentSide();
    s.moneyDataset = "AQfkfx1";
    s.listClass = "TFfkfx1";
    s.listCaption = "采购付款明细表";
    s.legend = "付款＜0：采购退款";
    s.entryClass = "TFtjfkfx1";
    s.addCaption = "新增付款";
    s.modifyCaption = "修改付款";
    s.browseCaption = "浏览付款";
    s.amountField = "fk";
    s.amountCaption = "本次付款";
    s.pickerMode = "tjfkfx";
    s.chooserClass = "TFxzyf1";
    s.chooserCaption = "选择应付帐单（采购欠款单）";
    s.queryClass = "TFcxfkfx1";
    s.queryPartyLabel = "厂　　商";
    s.queryTypes = QStringList{"全部", "采购付款", "采购退款"};
    s.debtClass = "TFyffx1";
    s.debtCaption = "采购应付明细表";
    s.debtLegend = "欠款＜0：采购应退款（厂商欠本店的款）";
    s.debtQueryClass = "TFcxyffx1";
    s.debtTypes = QStringList{"全部", "采购应付", "采购应退"};
    s.nothingToView = "没有单据可查阅！";
    s.printVariant = 0;
    return s;
}

PaymentScreen salesScreen() {
    PaymentScreen s;
    static_cast<Payments::Side&>(s) = Payments::receiptSide();
    s.moneyDataset = "AQskfx1";
    s.listClass = "TFskfx1";
    s.listCaption = "销售收款明细表";
    s.legend = "收款＜0：销售退款";
    s.entryClass = "TFtjskfx1";
    s.addCaption = "新增收款";
    s.modifyCaption = "修改收款";
    s.browseCaption = "浏览收款";
    s.amountField = "sk";
    s.amountCaption = "本次收款";
    s.pickerMode = "tjskfx";
    s.chooserClass = "TFxzys1";
    s.chooserCaption = "选择应收帐单（销售欠款单）";
    s.queryClass = "TFcxskfx1";
    s.queryPartyLabel = "客　　户";
    s.queryTypes = QStringList{"全部", "销售收款", "销售退款"};
    s.debtClass = "TFysfx1";
    s.debtCaption = "销售应收明细表";
    s.debtLegend = "欠款＜0：销售应退款（本店欠客户的款）";
    s.debtQueryClass = "TFcxysfx1";
    s.debtTypes = QStringList{"全部", "销售应收", "销售应退"};
    s.nothingToView = "没有明细可查阅！";
    s.printVariant = 1;
    return s;
}

} // namespace

const PaymentScreen& paymentScreen() {
    // A function-local static is built on the first call and lives until the program ends. Windows
    // can therefore keep the returned reference, as MoneyList and DebtList do in side_.
    static const PaymentScreen s = purchaseScreen();
    return s;
}

const PaymentScreen& receiptScreen() {
    static const PaymentScreen s = salesScreen();
    return s;
}
