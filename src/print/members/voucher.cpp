/*
 * Builds the rows of a member top-up voucher and lays them out on the receipt roll through
 * rollDocument, so the page and the roll printer's commands work from the same row list.
 * voucherRows puts the shop and title first, then the number, time and operator. A rule follows,
 * then the totals, and centred footer lines come last. voucherDocument adds a single signature
 * line as the footer.
 */
#include "print/members/voucher.h"

namespace Print {

QList<ReceiptRow> voucherRows(const Loyalty::Voucher& v, const QString& shopName, const QStringList& footer) {
    using R = ReceiptRow;
    QList<R> rows;
    rows << R{R::Shop, QStringLiteral("shop"), shopName} << R{R::Centred, QStringLiteral("title"), QStringLiteral("会员充值凭证")};
    rows << R{R::Plain, QStringLiteral("number"), QStringLiteral("单号：") + v.number}
         << R{R::Plain, QStringLiteral("time"), QStringLiteral("时间：") + v.time}
         << R{R::Plain, QStringLiteral("operator"), QStringLiteral("操作员：") + v.operatorName} << R{R::Rule};
    // Appends one Total row: the tag is read as Latin-1 and the caption as UTF-8, which is how the
    // Chinese literals are encoded.
    auto total = [&rows](const char* caption, const QString& value, const char* tag, R::Emphasis e = R::Normal) {
        rows << R{R::Total, QString::fromLatin1(tag), QString::fromUtf8(caption), value, e};
    };
    total("会员：", v.card + u' ' + v.name, "hy");
    total("充值金额：", v.amount.format00(), "cz", R::Bold);
    // The bonus row appears only when a bonus was given.
    if (!v.bonus.isZero()) total("赠送金额：", v.bonus.format00(), "zs");
    total("收款方式：", v.method, "fs");
    total("储值余额：", v.balance.format00(), "czye", R::Bold);
    // With no footer lines there is no closing rule either.
    if (!footer.isEmpty()) {
        rows << R{R::Rule};
        for (const QString& f : footer) rows << R{R::Centred, QStringLiteral("footer"), f};
    }
    return rows;
}

Document voucherDocument(const Loyalty::Voucher& v, const QString& shopName, int widthMm) {
    // The title is "充值凭证" followed by the voucher number, for example "充值凭证" + "V001".
    return rollDocument(voucherRows(v, shopName, {QStringLiteral("客户签名：")}), QStringLiteral("充值凭证") + v.number, widthMm);
}

} // namespace Print
