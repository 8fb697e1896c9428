#pragma once
// The voucher of a top-up (会员充值凭证), laid out on the receipt roll: the shop, the voucher
// number and time, the member, the money taken, the bonus, the stored value after it.
#include "domain/members/loyalty.h"
#include "print/receipt.h"

namespace Print {

// Tags: "shop", "title", "number", "time", "operator", "hy", "cz" (money taken), "zs" (bonus),
// "fs" (method), "czye" (balance after), "footer".
QList<ReceiptRow> voucherRows(const Loyalty::Voucher& v, const QString& shopName, const QStringList& footer = {});
Document voucherDocument(const Loyalty::Voucher& v, const QString& shopName, int widthMm);

} // namespace Print
