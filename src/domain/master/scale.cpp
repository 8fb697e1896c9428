/*
 * Defines barcode-scale label formats, kept in table tmcgs, and uses them to read scanned labels.
 * Formats are checked, then saved under a serialised transaction that refuses a flag overlapping
 * another format of the same length. read tries the formats in the order given and splits a
 * matching code into PLU, weight and amount; atTill then finds the goods by PLU and derives the
 * sale's quantity. The PLU half turns goods with a PLU into rows for a scale, written as GB18030
 * CSV or fixed-width text.
 */
#include "domain/master/scale.h"
#include "data/db.h"

#include <QStringEncoder>

namespace Scale {
namespace {

bool allDigits(QStringView s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The flag as the lowest and highest digits it admits, of equal length; nullopt when malformed.
struct Flag {
    QString low, high;
};
// Examples: "20-29" gives low "20" and high "29"; "2" gives "2" for both; "2-31" (lengths differ),
// "29-20" (low above high) and "1234" (over three digits) give nullopt. Since both ends have the
// same length, comparing them as strings matches their numeric order.
std::optional<Flag> flagOf(const QString& text) {
    const QString t = text.trimmed();
    const qsizetype dash = t.indexOf(u'-');
    Flag f{dash < 0 ? t : t.left(dash).trimmed(), dash < 0 ? t : t.mid(dash + 1).trimmed()};
    if (!allDigits(f.low) || !allDigits(f.high) || f.low.size() != f.high.size() || f.low.size() > 3 || f.low > f.high)
        return std::nullopt;
    return f;
}

// Two flags overlap when some label starts with both: compared over the longer length.
bool overlap(const Flag& a, const Flag& b) {
    // Each flag is widened to the longer length, its low end with 0s and its high end with 9s.
    // Example: "2" against "20-29" compares 20–29 with 20–29 and overlaps; "21" against "3"
    // compares 21–21 with 30–39 and does not.
    const qsizetype n = std::max(a.low.size(), b.low.size());
    auto lowOf = [n](const Flag& f) { return f.low + QString(n - f.low.size(), u'0'); };
    auto highOf = [n](const Flag& f) { return f.high + QString(n - f.high.size(), u'9'); };
    return lowOf(a) <= highOf(b) && lowOf(b) <= highOf(a);
}

// A part without content takes no digits in the label's length sum and is stored with ws2 0.
int used(const Part& p) { return p.what.isEmpty() ? 0 : p.digits; }

// The decimal a part's digits hold (at most eight digits, so it fits).
Decimal partValue(QStringView digits, int decimals) {
    // Decimal holds ten-thousandths, so the digits are scaled up by the decimals they lack.
    // Example: "01234" with two decimals gives 1234·100 = 123400 raw, 12.34. Eight digits times
    // 10^4 stays within qint64.
    qint64 n = digits.toLongLong();
    for (int i = decimals; i < 4; ++i) n *= 10;
    return Decimal::fromRaw(n);
}

// field picks the column suffix of the refused box (nr1, ws1, xs1 or the …2 ones); which is the
// part's name in the message.
std::optional<Words::Refusal> checkPart(const Part& p, const char* field, const char* which) {
    const QString f = QString::fromLatin1(field);
    if (p.what != Weight && p.what != Amount)
        return Words::Refusal{QStringLiteral("%1内容只可为重量或金额！").arg(QString::fromUtf8(which)), QStringLiteral("nr") + f};
    if (p.digits < 1 || p.digits > 8)
        return Words::Refusal{QStringLiteral("%1位数只可为1至8位！").arg(QString::fromUtf8(which)), QStringLiteral("ws") + f};
    if (p.decimals < 0 || p.decimals > 4 || p.decimals > p.digits)
        return Words::Refusal{QStringLiteral("%1小数位只可为0至4位，且不多于其位数！").arg(QString::fromUtf8(which)),
                              QStringLiteral("xs") + f};
    return std::nullopt;
}

// Indices follow the order of Columns; index 0, the id, is not read.
Format formatOf(const Db::Rows& q) {
    Format f;
    f.name = q.text(1);
    f.length = int(q.integer(2));
    f.flag = q.text(3);
    f.pluDigits = int(q.integer(4));
    f.first = {q.text(5), int(q.integer(6)), int(q.integer(7))};
    f.second = {q.text(8), int(q.integer(9)), int(q.integer(10))};
    f.checkDigit = q.integer(11) != 0;
    return f;
}

const QString Columns = QStringLiteral("id, mc, tmcd, bzw, pluws, nr1, ws1, xs1, nr2, ws2, xs2, jym");

// (amount / price) to three decimals, half to even, exactly.
Decimal quantityOf(Decimal amount, Decimal price) {
    // Both are counts of ten-thousandths: the quotient in thousandths is amount·1000 / price.
    const __int128 num = __int128(amount.raw()) * 1000, den = price.raw();
    // Example: amount 12.34 (raw 123400) and price 5.00 (raw 50000): num 123400000, q 2468, r 0,
    // so raw 24680, a quantity of 2.468. Division truncates toward zero, so a rounding step moves
    // q away from zero in the quotient's sign. Exactly half rounds up only when q is odd. The
    // price must not be zero; atTill tests that before calling.
    __int128 q = num / den, r = num % den;
    if (r < 0) r = -r;
    const __int128 twice = 2 * r, d = den < 0 ? -den : den;
    const bool negative = (num < 0) != (den < 0);
    if (twice > d || (twice == d && (q % 2 != 0))) q += negative ? -1 : 1;
    const __int128 raw = q * 10;
    if (raw > Limits::Quantity.raw() || raw < -Limits::Quantity.raw()) throw DecimalOverflow();
    return Decimal::fromRaw(qint64(raw));
}

} // namespace

// Refusals come in this order: name, length, flag, PLU digits, first part, second part (only when
// it has content), then the length sum. Example: length 13 from flag "2" (1) + PLU 6 + an amount
// of 5 digits + check digit (1) = 13.
std::optional<Words::Refusal> checkFormat(const Format& f) {
    if (f.name.trimmed().isEmpty()) return Words::Refusal{QStringLiteral("格式名称不可为空！"), QStringLiteral("mc")};
    if (f.length != 13 && f.length != 18)
        return Words::Refusal{QStringLiteral("条码长度只可为13或18位！"), QStringLiteral("tmcd")};
    const std::optional<Flag> flag = flagOf(f.flag);
    if (!flag)
        return Words::Refusal{QStringLiteral("标志位只可为1至3位数字（如2、21），或同样位数的一段范围（如20-29）！"),
                              QStringLiteral("bzw")};
    if (f.pluDigits < 1 || f.pluDigits > 6) return Words::Refusal{QStringLiteral("PLU位数只可为1至6位！"), QStringLiteral("pluws")};
    if (auto r = checkPart(f.first, "1", "第一段")) return r;
    if (!f.second.what.isEmpty()) {
        if (auto r = checkPart(f.second, "2", "第二段")) return r;
        // Two parts of the same content would leave one of weight or amount read twice.
        if (f.second.what == f.first.what) return Words::Refusal{QStringLiteral("两段内容不可相同！"), QStringLiteral("nr2")};
    }
    const int sum = int(flag->low.size()) + f.pluDigits + used(f.first) + used(f.second) + (f.checkDigit ? 1 : 0);
    if (sum != f.length)
        return Words::Refusal{QStringLiteral("标志位、PLU、各段与校验位共%1位，与条码长度%2位不符！").arg(sum).arg(f.length),
                              QStringLiteral("tmcd")};
    return std::nullopt;
}

Words::Saved saveFormat(const Format& f, std::optional<qint64> id) {
    if (auto refused = checkFormat(f)) return *refused;
    return Db::retried([&]() -> Words::Saved {
        Db::Transaction tx;
        // Serialising the table keeps two PCs from saving overlapping flags at the same time, each
        // unaware of the other.
        Db::serialise(QStringLiteral("tmcgs"));
        // checkFormat has already passed, so the flag parses.
        const Flag mine = *flagOf(f.flag);
        // With no id, the new format is compared with every row whose id is not 0; with an id, its
        // own row is left out.
        Db::Rows q = Db::query(QStringLiteral("select %1 from tmcgs where id<>? order by id").arg(Columns), {id.value_or(0)});
        while (q.next()) {
            const Format other = formatOf(q);
            const std::optional<Flag> theirs = flagOf(other.flag);
            // Only a format of the same barcode length can claim the same label; a stored flag
            // that does not parse is passed over.
            if (other.length == f.length && theirs && overlap(mine, *theirs))
                return Words::Refusal{QStringLiteral("标志位与格式“%1”重叠，同一条码不知按哪个格式读！").arg(other.name),
                                      QStringLiteral("bzw"), true};
        }
        const qint64 saved = Words::write(QStringLiteral("tmcgs"),
                                          {{QStringLiteral("mc"), f.name.trimmed()},
                                           {QStringLiteral("tmcd"), f.length},
                                           {QStringLiteral("bzw"), f.flag.trimmed()},
                                           {QStringLiteral("pluws"), f.pluDigits},
                                           {QStringLiteral("nr1"), f.first.what},
                                           {QStringLiteral("ws1"), f.first.digits},
                                           {QStringLiteral("xs1"), f.first.decimals},
                                           {QStringLiteral("nr2"), f.second.what},
                                           {QStringLiteral("ws2"), used(f.second)},
                                           {QStringLiteral("xs2"), f.second.what.isEmpty() ? 0 : f.second.decimals},
                                           {QStringLiteral("jym"), f.checkDigit ? 1 : 0}},
                                          id);
        tx.commit();
        return saved;
    });
}

void deleteFormat(qint64 id) {
    Db::retried([&] {
        Db::Transaction tx;
        Db::exec(QStringLiteral("delete from tmcgs where id=?"), {id});
        tx.commit();
    });
}

Sql::Select formatsQuery() { return Words::listQuery(QStringLiteral("tmcgs")); }

// Ordered by id, which is the order read tries them in.
QList<Format> formats() {
    QList<Format> out;
    Db::Rows q = Db::query(QStringLiteral("select %1 from tmcgs order by id").arg(Columns));
    while (q.next()) out << formatOf(q);
    return out;
}

// The same Format as formatOf, taken from a row whose values are looked up by column name.
Format formatOfRow(const std::function<QVariant(const QString&)>& value) {
    Format f;
    f.name = value(QStringLiteral("mc")).toString();
    f.length = value(QStringLiteral("tmcd")).toInt();
    f.flag = value(QStringLiteral("bzw")).toString();
    f.pluDigits = value(QStringLiteral("pluws")).toInt();
    f.first = {value(QStringLiteral("nr1")).toString(), value(QStringLiteral("ws1")).toInt(), value(QStringLiteral("xs1")).toInt()};
    f.second = {value(QStringLiteral("nr2")).toString(), value(QStringLiteral("ws2")).toInt(), value(QStringLiteral("xs2")).toInt()};
    f.checkDigit = value(QStringLiteral("jym")).toInt() != 0;
    return f;
}

int checkDigit(QStringView digits) {
    int sum = 0;
    // From the right: the digit next to the check digit weighs 3, the one before it 1, …
    for (qsizetype i = digits.size() - 1, w = 3; i >= 0; --i, w = 4 - w) sum += (digits[i].unicode() - u'0') * w;
    return (10 - sum % 10) % 10;
}

// An empty Reading means not all digits or no format matching; formats that fail checkFormat are
// skipped. Example: flag "2", PLU 6, amount 5 digits with 2 decimals, check digit: "2000123012345"
// reads PLU 123 and amount 12.34, the last digit being the check digit.
Reading read(const QString& typed, const QList<Format>& formats) {
    const QString code = typed.trimmed();
    if (!allDigits(code)) return {};
    for (const Format& f : formats) {
        const std::optional<Flag> flag = flagOf(f.flag);
        if (code.size() != f.length || !flag || checkFormat(f)) continue;
        const QString lead = code.left(flag->low.size());
        if (lead < flag->low || lead > flag->high) continue;
        // A wrong check digit ends the search with a refusal; later formats are not tried.
        if (f.checkDigit && checkDigit(QStringView(code).left(code.size() - 1)) != code.back().unicode() - u'0')
            return {std::nullopt, QStringLiteral("条码秤标签 %1 的校验位不对！").arg(code)};
        Label l;
        l.code = code;
        qsizetype at = flag->low.size();
        l.plu = QStringView(code).mid(at, f.pluDigits).toLongLong();
        at += f.pluDigits;
        for (const Part& p : {f.first, f.second}) {
            if (p.what.isEmpty()) continue;
            const Decimal v = partValue(QStringView(code).mid(at, p.digits), p.decimals);
            (p.what == Weight ? l.weight : l.amount) = v;
            at += p.digits;
        }
        return {l, {}};
    }
    return {};
}

bool isLabel(const QString& text, const QList<Format>& formats) {
    const Reading r = read(text, formats);
    // A label refused for its check digit still counts as a label.
    return r.label || !r.refusal.isEmpty();
}

bool isLabel(const QString& text) {
    const QString t = text.trimmed();
    // The length and digit test comes first, so most texts never query the formats.
    return (t.size() == 13 || t.size() == 18) && allDigits(t) && isLabel(t, formats());
}

QString labelInWrongBox(const QString& box, const QString& text) {
    return QStringLiteral("“%1”中是条码秤标签 %2，请扫入“编码”！").arg(box, text.trimmed());
}

// Any other unit, kg among them, counts as 1 per kg. Example: 斤 gives 2, so 0.750 kg is 1.500 斤.
Decimal unitsPerKg(const QString& unit) {
    const QString u = unit.trimmed().toLower();
    if (u == u"斤" || u == u"市斤") return Decimal::fromInt(2);
    if (u == u"两") return Decimal::fromInt(20);
    if (u == u"克" || u == u"g") return Decimal::fromInt(1000);
    return Decimal::fromInt(1);
}

TillScan atTill(const QString& code) {
    const QString c = code.trimmed();
    // Only a code of a label's length is worth the formats' look-up.
    if ((c.size() != 13 && c.size() != 18) || !allDigits(c)) return {};
    return atTill(c, formats());
}

TillScan atTill(const QString& code, const QList<Format>& formats) {
    const Reading r = read(code, formats);
    if (!r.label) return {std::nullopt, r.refusal};
    const Label& l = *r.label;
    const std::optional<Catalogue::Goods> g = Catalogue::byPlu(l.plu);
    if (!g) return {std::nullopt, QStringLiteral("条码秤标签 %1 的PLU号 %2 没有对应的商品！").arg(l.code).arg(l.plu)};
    if (l.weight && l.weight->isZero()) return {std::nullopt, QStringLiteral("条码秤标签 %1 的重量为零！").arg(l.code)};
    if (l.amount && l.amount->isZero()) return {std::nullopt, QStringLiteral("条码秤标签 %1 的金额为零！").arg(l.code)};
    // The sale starts with the goods, no quantity yet, and the label's amount (nullopt for a
    // weight label).
    Sale s{*g, {}, l.amount};
    try {
        if (l.weight) {
            // The weight in kg times the goods' units per kg, rounded to three decimals.
            s.quantity = (*l.weight * unitsPerKg(g->unit)).rounded(3);
            if (s.quantity > Limits::Quantity) throw DecimalOverflow();
        } else {
            if (g->xjls.isZero())
                return {std::nullopt, QStringLiteral("商品“%1”的零售单价为零，不能由标签 %2 的金额算出数量！").arg(g->name, l.code)};
            s.quantity = quantityOf(*l.amount, g->xjls);
            if (s.quantity.isZero()) return {std::nullopt, QStringLiteral("条码秤标签 %1 的金额算出的数量为零！").arg(l.code)};
        }
    } catch (const DecimalOverflow&) {
        return {std::nullopt, QStringLiteral("条码秤标签 %1 的重量超出范围！").arg(l.code)};
    }
    return {s, {}};
}

// ---------------------------------------------------------------- PLU file

QList<PluRow> pluRows() {
    QList<PluRow> out;
    // Only goods with a PLU above zero, in PLU order.
    Db::Rows q = Db::query(QStringLiteral("select plu, txm, ppgg, xjls, dw, jz from sp where plu>0 order by plu"));
    while (q.next()) {
        PluRow r{q.integer(0), q.text(1), q.text(2), q.dec(3), q.text(4), q.integer(5) != 0};
        if (r.weighed) {
            // The scale weighs in kg: a price per 斤 is twice that per kg.
            r.price = (r.price * unitsPerKg(r.unit)).round2();
            r.unit = QStringLiteral("kg");
        }
        out << r;
    }
    return out;
}

namespace {

QByteArray gb(const QString& s) {
    // A new encoder for each call.
    QStringEncoder e("GB18030");
    return e.encode(s);
}

QString csvField(const QString& s) {
    // Quoted only when it holds a comma, a quote or a line break; inner quotes are doubled, so a"b
    // becomes "a""b".
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r')) return s;
    return u'"' + QString(s).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

// Text padded with blanks (or cut at a character) to `width` bytes of GB18030.
QByteArray field(const QString& s, int width, bool right = false) {
    QByteArray out;
    // Encoding one code point at a time means a character is never split: width 3 with "公斤" keeps
    // 公 (2 bytes), drops 斤 and pads one blank.
    for (char32_t c : s.toUcs4()) {
        const QByteArray b = gb(QString::fromUcs4(&c, 1));
        if (out.size() + b.size() > width) break;
        out += b;
    }
    const QByteArray pad(width - out.size(), ' ');
    return right ? pad + out : out + pad;
}

} // namespace

QByteArray pluCsv(const QList<PluRow>& rows) {
    // The header and every row end in CRLF, and the whole text is encoded to GB18030 at once.
    QString text = QStringLiteral("PLU,编码,品名,单价,单位,计重\r\n");
    for (const PluRow& r : rows)
        text += QStringList{QString::number(r.plu), csvField(r.code), csvField(r.name), r.price.format00(), csvField(r.unit),
                            r.weighed ? QStringLiteral("1") : QStringLiteral("0")}
                    .join(u',')
                + QStringLiteral("\r\n");
    return gb(text);
}

QByteArray pluFixedWidth(const QList<PluRow>& rows) {
    QByteArray out;
    for (const PluRow& r : rows) {
        // Each record: PLU zero-padded to six digits, code 13 bytes, name 24, price 10
        // right-aligned, unit 4, the weighed flag, each separated by a blank, ending in CRLF.
        out += QByteArray::number(r.plu).rightJustified(6, '0') + ' ';
        out += field(r.code, 13) + ' ' + field(r.name, 24) + ' ' + field(r.price.format00(), 10, true) + ' ';
        out += field(r.unit, 4) + ' ' + (r.weighed ? '1' : '0') + "\r\n";
    }
    return out;
}

} // namespace Scale
