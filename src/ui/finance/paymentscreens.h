#pragma once
// What the windows show of each side of the money — the payments list and its entry dialog,
// the debt chooser and query, the debts list — over the rules' Payments::Side.
#include "domain/finance/payments.h"

#include <QString>
#include <QStringList>

struct PaymentScreen : Payments::Side {
    QString moneyDataset;      // "AQfkfx1" / "AQskfx1": the payments list's
    // The payments list and its entry dialog.
    QString listClass;         // "TFfkfx1"
    QString listCaption;       // "采购付款明细表"
    QString legend;            // "付款＜0：采购退款"
    QString entryClass;        // "TFtjfkfx1"
    QString addCaption;        // "新增付款"
    QString modifyCaption;     // "修改付款"
    QString browseCaption;     // "浏览付款"
    QString amountField;       // "fk" / "sk": the amount box
    QString amountCaption;     // "本次付款"
    QString pickerMode;        // "tjfkfx"
    QString chooserClass;      // "TFxzyf1"
    QString chooserCaption;    // "选择应付帐单（采购欠款单）"
    QString queryClass;        // "TFcxfkfx1"
    QString queryPartyLabel;   // "厂　　商"
    QStringList queryTypes;    // "全部", "采购付款", "采购退款"
    // The debts list.
    QString debtClass;         // "TFyffx1"
    QString debtCaption;       // "采购应付明细表"
    QString debtLegend;        // "欠款＜0：采购应退款（厂商欠本店的款）"
    QString debtQueryClass;    // "TFcxyffx1"
    QStringList debtTypes;     // "全部", "采购应付", "采购应退"
    QString nothingToView;     // "没有单据可查阅！"
    // Printing: the variant of the shared layouts (0 purchase, 1 sales).
    int printVariant = 0;
};

const PaymentScreen& paymentScreen();   // suppliers
const PaymentScreen& receiptScreen();   // customers
