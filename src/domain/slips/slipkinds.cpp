/*
 * Describes each slip kind once: its number prefix, tables, partner and money fields, captions and
 * price column. Wholesale is built as a copy of retail and keeps retail's tables, partner and
 * money fields, changing only its prefix, business word and price column.
 */
#include "domain/slips/slipkinds.h"

namespace Slips {
namespace {

KindDesc purchase() {
    KindDesc d;
    d.kind = Kind::Purchase;
    d.prefix = "CGD";
    d.headerTable = "cgglz";
    d.lineTable = "cgglc";
    d.ledgerTable = "cgfx";
    d.partnerField = "ghs";
    d.partnerCaption = "厂商";
    d.partnerMissing = "厂商不可为空！";
    d.dueField = "yfe";
    d.dueCaption = "应付额";
    d.paidField = "sfe";
    d.paidCaption = "实付额";
    d.slipWord = "付款单据";
    d.moneyLedger = "fkfx";
    d.moneyBusiness = "采购业务";
    d.priceField = "jj";
    return d;
}

KindDesc retail() {
    KindDesc d = purchase();
    d.kind = Kind::Retail;
    d.prefix = "XSD";
    d.headerTable = "xsglz";
    d.lineTable = "xsglc";
    d.ledgerTable = "xsfx";
    d.partnerField = "kh";
    d.partnerCaption = "客户";
    d.partnerMissing = "客户不可为空！";
    d.dueField = "yse";
    d.dueCaption = "应收额";
    d.paidField = "sse";
    d.paidCaption = "实收额";
    d.slipWord = "收款单据";
    d.moneyLedger = "skfx";
    d.moneyBusiness = "零售业务";
    d.priceField = "xjls";
    return d;
}

KindDesc wholesale() {
    KindDesc d = retail();
    d.kind = Kind::Wholesale;
    d.prefix = "PFD";
    d.moneyBusiness = "批发业务";
    d.priceField = "xjpf";
    return d;
}

// Starts from a default KindDesc, so a movement's due, paid, slip-word and money-ledger fields
// keep their default values.
KindDesc movement() {
    KindDesc d;
    d.kind = Kind::Movement;
    d.prefix = "YDD";
    d.headerTable = "rkglz";
    d.lineTable = "rkglc";
    d.ledgerTable = "rkfx";
    d.partnerField = "lx";
    d.partnerCaption = "异动原因";
    d.partnerMissing = "异动原因不可为空！";
    d.priceField = "kcjg";
    return d;
}

// The function-local static array is built once, on the first call, so every reference kindDesc
// hands out stays valid until the program ends.
const KindDesc* all() {
    static const KindDesc kinds[] = {purchase(), retail(), wholesale(), movement()};
    return kinds;
}

} // namespace

// Indexes by the enum's integer value, so Purchase, Retail, Wholesale and Movement must be 0 to 3
// in the array's order.
const KindDesc& kindDesc(Kind kind) { return all()[int(kind)]; }

} // namespace Slips
