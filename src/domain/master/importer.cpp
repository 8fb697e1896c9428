/*
 * Loads a spreadsheet into one of five tables: goods, suppliers, customers, employees or members.
 * Each table is described by a Target: its headings, the field each heading feeds, the check each
 * column gets, its key fields and any fields derived from a row. importSheet first maps headings
 * to sheet columns. Then, in one serialised and retried transaction, it turns each data row into
 * values, applies defaults and checks by column kind, and skips rows whose key the table already
 * holds. It refuses repeated PLUs and mobile numbers and runs the table owner's insert statement.
 * A refusal or a cancel throws out of the transaction before the commit, and the journal records
 * the added and skipped counts.
 */
#include "domain/master/importer.h"
#include "domain/master/words.h"

#include "domain/admin/changes.h"
#include "domain/admin/journal.h"
#include "data/clock.h"
#include "data/db.h"
#include "data/decimal.h"
#include "domain/master/catalogue.h"
#include "domain/master/parties.h"
#include "domain/members/members.h"
#include "domain/master/pinyin.h"
#include "data/collation.h"

#include <QDir>
#include <QSet>

#include <cmath>

namespace Import {
namespace {

Column col(const char* heading, const char* field, Column::Kind kind = Column::Text) {
    return {QString::fromUtf8(heading), QString::fromLatin1(field), kind};
}

// Later columns that files made from the older templates do not have.
Column optionalCol(const char* heading, const char* field, Column::Kind kind) {
    Column c = col(heading, field, kind);
    c.optional = true;
    return c;
}

// Suppliers and customers share these columns; the name is the key of both, and a row without a
// name is skipped rather than refused.
QVector<Column> companyColumns() {
    return {col("名称", "mc", Column::Name), col("联系人", "lxr"),     col("联系电话", "lxdh"),
            col("传真号码", "lxcz"),          col("联系地址", "lxdz"),   col("邮政编码", "yb", Column::Postcode),
            col("开户银行", "yhmc"),          col("银行帐号", "yhzh"),   col("备注", "bz")};
}

// Each derive function reads the row by column position: index 2 is ppgg for goods and xm for
// members, so reordering those columns means changing these indices too.
QVector<Target> makeTargets() {
    using K = Column;
    QVector<Target> t;
    t.append({"sp", "导入商品资料", "商品资料.xls", {"txm", "ppgg", "dw"},
              {col("类别", "lb", K::Required), col("编码", "txm", K::Code), col("商品名称", "ppgg", K::Required),
               col("单位", "dw", K::Required), col("采购单价", "jj", K::Number), col("批发单价", "xjpf", K::Number),
               col("零售单价", "xjls", K::Number), col("库存数量", "kcsl", K::Number),
               col("库存单价", "kcjg", K::Number), col("库存金额", "kcje", K::StockValue),
               col("数量提成", "slt", K::Number), col("金额提成", "jet", K::Number), col("商品描述", "ms"),
               col("备注", "bz"), optionalCol("计重", "jz", K::Flag), optionalCol("PLU号", "plu", K::Plu),
               optionalCol("库存下限", "kcxx", K::Number), optionalCol("库存上限", "kcsx", K::Number),
               optionalCol("会员价", "hyj", K::Number)},
              // The name's sort key, as every write of a goods name keeps it.
              {"pypx"},
              [](const QVariantList& v) { return QVariantList{Collation::key(v.value(2).toString())}; }});
    t.append({"ghs", "导入厂商资料", "厂商资料.xls", {"mc"}, companyColumns()});
    t.append({"kh", "导入客户资料", "客户资料.xls", {"mc"}, companyColumns()});
    t.append({"yg", "导入员工资料", "员工资料.xls", {"xm"},
              {col("姓名", "xm", K::Name), col("性别", "xb", K::Required), col("职务", "zw"), col("部门", "bm"),
               col("联系电话", "dh"), col("住址", "dz"), col("基本工资", "jbgz", K::Number),
               col("身份证编号", "sfz", K::IdNumber), col("备注", "bz")}});
    // Members: the search's pinyin initials and the day the card was made follow.
    t.append({"hy", "导入会员资料", "会员资料.xls", {"hykh"},
              {col("卡号", "hykh", K::Required), col("手机号", "sj", K::Mobile), col("姓名", "xm", K::Required),
               col("等级", "dj", K::Level), col("生日", "sr", K::Date), col("备注", "bz")},
              {"pym", "rq"},
              [](const QVariantList& v) {
                  // The initials are cut to 255 characters, and the card's day is the day of the
                  // import rather than a column of the sheet.
                  return QVariantList{pinyinInitials(v.value(2).toString(), 255), Clock::today().toString(Qt::ISODate)};
              }});
    return t;
}

// The statement of the table's owner that adds the rows.
std::unique_ptr<Db::Prepared> addingRows(const Target& t, const QStringList& fields) {
    // Any table other than sp, hy, ghs and kh takes the employees' book.
    if (t.table == u"sp") return Catalogue::importRows(fields);
    if (t.table == u"hy") return Members::importRows(fields);
    const Parties::Book& book = t.table == u"ghs" ? Parties::suppliers()
                              : t.table == u"kh"  ? Parties::customers()
                                                  : Parties::employees();
    return Parties::importRows(book, fields);
}

// An empty string counts as all digits, so the postcode, identity number and mobile checks let an
// empty cell through.
bool allDigits(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

constexpr int ProgressStep = 200;   // rows between two progress reports

struct Failure {
    QString text;
};
struct Cancelled {};

// A row, column and reason the operator can act on.
[[noreturn]] void refuse(int row, const Column& c, const QString& reason) {
    // Sheet rows count from 0 and are shown from 1: a failure on row 4 reads 第5行.
    throw Failure{QStringLiteral("第%1行“%2”列：%3").arg(row + 1).arg(c.heading, reason)};
}

// The value of a number column, or the refusal the goods editor would give.
std::optional<Decimal> numberOf(const Cell& cell, int row, const Column& c) {
    // A number cell is turned into text first, so typed and stored numbers go through the same
    // parse; a cell of spaces counts as empty.
    const QString shown = cell.kind == Cell::Number ? numberText(cell.number) : cell.text.trimmed();
    if (cell.kind == Cell::Empty || shown.isEmpty()) return std::nullopt;
    const std::optional<Decimal> d = Decimal::parse(shown);
    if (!d) refuse(row, c, QStringLiteral("“%1”不是可用的数字").arg(shown));
    if (d->isNegative()) refuse(row, c, QStringLiteral("不可为负数"));
    // Kept to two decimals, as the goods editor keeps them.
    return d->round2();
}

// A date cell or a typed date as "yyyy-mm-dd"; nullopt when it is none.
std::optional<QString> dateOf(const Cell& cell) {
    if (cell.kind == Cell::Number) {
        // Days since 1899-12-30, as spreadsheets count them.
        if (cell.number < 1 || cell.number > 2958465) return std::nullopt;
        return QDate(1899, 12, 30).addDays(qint64(cell.number)).toString(Qt::ISODate);
    }
    const QString t = cell.text.trimmed();
    // Tried in order, the first valid date wins: one-digit months and days are taken with -, / or
    // . between the parts, and eight digits with no separators.
    for (const char* f : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) return d.toString(Qt::ISODate);
    }
    return std::nullopt;
}

// Never a null string: the text columns take no nulls.
QString textOf(const Cell& cell) {
    const QString t = (cell.kind == Cell::Number ? numberText(cell.number) : cell.text).trimmed();
    // Trimming a null string gives a null one, so it is replaced with an empty string here.
    return t.isNull() ? QStringLiteral("") : t;
}

} // namespace

const QVector<Target>& targets() {
    // Built once, on the first call, and shared after that.
    static const QVector<Target> t = makeTargets();
    return t;
}

// nullptr when no target has that table.
const Target* target(const QString& table) {
    for (const Target& t : targets())
        if (t.table == table) return &t;
    return nullptr;
}

QString templatePath(const Target& t) {
    return QDir::toNativeSeparators(QDir(Db::templateFolder()).filePath(t.templateFile));
}

QString numberText(double d) {
    // Infinity or NaN gives an empty string, which numberOf and textOf then treat as an empty
    // cell.
    if (!std::isfinite(d)) return {};
    // Whole numbers up to sixteen digits (codes, telephone numbers) come out digit for digit.
    if (d == std::floor(d) && std::fabs(d) < 1e16) return QString::number(static_cast<qint64>(d));
    // Otherwise what the spreadsheet shows: fifteen significant digits.
    QString s = QString::number(d, 'g', 15);
    // Values that 'g' would print in exponent form are printed in fixed form with trailing zeros
    // dropped: 1e-7 gives "0.0000001", and 1e20, too large for the whole-number branch, gives
    // twenty-one digits.
    if (s.contains(u'e')) {
        s = QString::number(d, 'f', 10);
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s;
}

Result importFile(const Target& t, const QString& path, const Progress& progress) {
    Result r;
    Sheet sheet;
    // A sheet that cannot be read leaves ok false, with the error readSheet gave.
    if (!readSheet(path, SheetName, &sheet, &r.error)) return r;
    return importSheet(t, sheet, progress);
}

Result importSheet(const Target& t, const Sheet& sheet, const Progress& progress) {
    Result r;
    // Each column takes the first sheet column with its heading.
    QVector<int> source;
    source.reserve(t.columns.size());
    const Row* heads = sheet.row(0);
    for (const Column& c : t.columns) {
        int found = -1;
        // With no heading row, the first required column is reported missing.
        if (heads)
            for (const auto& [at, h] : heads->cells)
                if (textOf(h) == c.heading) {
                    found = at;
                    break;
                }
        if (found < 0 && !c.optional) {
            r.error = QStringLiteral("工作表%1缺少列“%2”").arg(SheetName, c.heading);
            return r;
        }
        source.append(found);
    }
    // keys holds the indices of the key columns in keyFields order, which is the order in which
    // present binds them.
    QVector<int> keys;
    for (const QString& f : t.keyFields)
        for (int i = 0; i < t.columns.size(); ++i)
            if (t.columns[i].field == f) keys.append(i);
    auto cellOf = [&](const Row& r, int i) -> const Cell& { return r.at(source[i]); };
    auto fieldIndex = [&](const char* f) {
        for (int i = 0; i < t.columns.size(); ++i)
            if (t.columns[i].field == QLatin1String(f)) return i;
        return -1;
    };

    const int firstData = heads ? 1 : 0;
    const int total = int(sheet.rows.size()) - firstData;
    try {
        // Run again from the start when the server broke it off.
        Db::retried([&] {
            // The counts and the field list are rebuilt on each attempt, because a retry starts
            // the whole sheet again.
            r.added = 0;
            r.skipped = 0;
            QStringList fields;
            for (const Column& c : t.columns) fields.append(c.field);
            // Every column comes first, then the derived fields; values and derive's result are
            // joined in the same order for insert.
            fields += t.derivedFields;
            Db::Transaction tx;
            // Rows are added one writer at a time (audits add goods too), so the key check stands.
            Db::serialise(t.table);
            const std::unique_ptr<Db::Prepared> insert = addingRows(t, fields);

            // Whether the table holds the key already (a row of this sheet too) is the engine's to say:
            // its `nocase` folds A–Z alone on SQLite and is ICU's wider equality on the server.
            QStringList same;
            for (const QString& f : t.keyFields) same << f + QStringLiteral("=? collate nocase");
            // For goods the key is txm, ppgg and dw, so present finds a row equal in all three.
            Db::Prepared present(QStringLiteral("select 1 from %1 where %2 limit 1").arg(t.table, same.join(QStringLiteral(" and "))));
            std::optional<Db::Prepared> pluPresent, mobilePresent;
            QSet<qint64> plus;         // of this sheet's rows
            QSet<QString> mobiles;     // of this sheet's rows

            QVariantList values(t.columns.size());
            QVector<std::optional<Decimal>> numbers(t.columns.size());
            for (qsizetype k = firstData; k < sheet.rows.size(); ++k) {
                const int done = int(k - firstData);
                // Progress is reported at rows 0, 200, 400 and so on, and once at the end; a false
                // answer throws Cancelled before anything is committed.
                if (progress && done % ProgressStep == 0 && !progress(done, total)) throw Cancelled{};
                const Row& line = sheet.rows[k];
                bool any = false;
                for (int i = 0; i < t.columns.size(); ++i) {
                    const Column& c = t.columns[i];
                    const Cell& cell = line.at(source[i]);
                    // Number columns are parsed now but turned into values only after the
                    // defaults; text columns go into values at once.
                    if (c.decimal()) {
                        numbers[i] = numberOf(cell, line.number, c);
                        any = any || numbers[i].has_value();
                    } else {
                        values[i] = textOf(cell);
                        any = any || !values[i].toString().isEmpty();
                    }
                }
                if (!any) continue;   // a line of blanks between rows adds nothing

                // Defaults that take other columns come second.
                bool nameless = false;
                // Pass 0 handles every column except Code and StockValue; pass 1 fills those two,
                // whose defaults read ppgg and the parsed kcsl and kcjg. Each column is thus
                // handled exactly once.
                for (int pass = 0; pass < 2; ++pass)
                    for (int i = 0; i < t.columns.size(); ++i) {
                        const Column& c = t.columns[i];
                        const QString text = values[i].toString();
                        if ((c.kind == Column::Code || c.kind == Column::StockValue) != (pass == 1)) continue;
                        switch (c.kind) {
                        case Column::Name:
                            // An empty name marks the row to be skipped, not refused, once the
                            // checks of the other columns have passed.
                            nameless = text.isEmpty();
                            break;
                        case Column::Required:
                            if (text.isEmpty()) refuse(line.number, c, QStringLiteral("不可为空"));
                            break;
                        case Column::Code:
                            // An empty code becomes the name's pinyin initials, cut to 255
                            // characters; only when that is empty too is the row refused.
                            if (text.isEmpty()) values[i] = pinyinInitials(values[fieldIndex("ppgg")].toString(), 255);
                            if (values[i].toString().isEmpty()) refuse(line.number, c, QStringLiteral("不可为空"));
                            break;
                        case Column::Postcode:
                            if (!allDigits(text) || text.size() > 6)
                                refuse(line.number, c, QStringLiteral("只能是数字，最多6位"));
                            break;
                        case Column::IdNumber:
                            if (!allDigits(text)) refuse(line.number, c, QStringLiteral("只能是数字"));
                            break;
                        case Column::Flag: {
                            // An empty cell counts as "否", so a blank 计重 stores 0.
                            static const QStringList yes{"是", "1", "√", "Y", "y"}, no{"否", "0", "", "N", "n"};
                            if (!yes.contains(text) && !no.contains(text)) refuse(line.number, c, QStringLiteral("只能是“是”或“否”"));
                            values[i] = yes.contains(text) ? 1 : 0;
                            break;
                        }
                        case Column::Plu: {
                            // Empty means no PLU and stores 0; "007" passes as 7, while "0" and
                            // "1000000" are refused.
                            const qint64 plu = text.isEmpty() ? 0 : text.toLongLong();
                            if (!text.isEmpty() && (!allDigits(text) || plu < 1 || plu > Catalogue::MaxPlu))
                                refuse(line.number, c, QStringLiteral("只能是1至999999的整数"));
                            values[i] = plu;
                            break;
                        }
                        case Column::Mobile:
                            if (!allDigits(text)) refuse(line.number, c, QStringLiteral("只能是数字"));
                            break;
                        case Column::Date:
                            // An empty cell keeps the empty text; a text or number that gives no
                            // date is refused.
                            if (cellOf(line, i).kind != Cell::Empty) {
                                const std::optional<QString> d = dateOf(cellOf(line, i));
                                if (!d) refuse(line.number, c, QStringLiteral("“%1”不是日期").arg(text));
                                values[i] = *d;
                            }
                            break;
                        case Column::Level: {
                            const QVariant level =
                                text.isEmpty() ? Db::scalar(QStringLiteral("select mc from hydj order by id limit 1"))
                                               : Db::scalar(QStringLiteral("select mc from hydj where mc=? collate nocase"), {text});
                            if (level.isNull())
                                refuse(line.number, c,
                                       text.isEmpty() ? QStringLiteral("没有会员等级") : QStringLiteral("没有等级“%1”").arg(text));
                            values[i] = level.toString();
                            break;
                        }
                        case Column::StockValue:
                            // As the goods editor stores it: quantity × unit price, two decimals.
                            if (!numbers[i])
                                numbers[i] = (numbers[fieldIndex("kcsl")].value_or(Decimal())
                                              * numbers[fieldIndex("kcjg")].value_or(Decimal()))
                                                 .round2();
                            break;
                        case Column::Text:
                        case Column::Number:
                            break;
                        }
                        // Numbers, defaults included, are stored in their raw integer form; an
                        // empty number column stores 0.
                        if (c.decimal()) values[i] = QVariant::fromValue<qint64>(numbers[i].value_or(Decimal()).raw());
                    }
                if (nameless) {
                    ++r.skipped;
                    continue;
                }
                // Only goods have kcsx; a missing maximum is 0 and means no limit.
                if (const int max = fieldIndex("kcsx"); max >= 0
                    && Catalogue::limitsCross(numbers[fieldIndex("kcxx")].value_or(Decimal()), numbers[max].value_or(Decimal())))
                    refuse(line.number, t.columns[max], QStringLiteral("不可小于库存下限"));
                QVariantList key;
                for (int i : keys) key.append(values[i]);
                // Rows already in the table are skipped, and so are later rows that repeat an
                // earlier row's key, since that row was inserted in this same transaction.
                if (present.found(key)) {
                    ++r.skipped;
                    continue;
                }
                // A row added gives its PLU to no other goods (a row skipped keeps the one it has).
                for (int i = 0; i < t.columns.size(); ++i) {
                    const qint64 plu = t.columns[i].kind == Column::Plu ? values[i].toLongLong() : 0;
                    if (plu <= 0) continue;
                    // Prepared only when a row first carries a PLU, so a table without a PLU
                    // column never queries sp.
                    if (!pluPresent) pluPresent.emplace(QStringLiteral("select 1 from sp where plu=? limit 1"));
                    // The set catches a PLU repeated within the sheet itself, and the query
                    // catches one already in the table.
                    if (plus.contains(plu) || pluPresent->found({plu}))
                        refuse(line.number, t.columns[i], QStringLiteral("PLU号%1已有商品使用").arg(plu));
                    plus.insert(plu);
                }
                // A mobile number names one member.
                for (int i = 0; i < t.columns.size(); ++i) {
                    const QString mobile = t.columns[i].kind == Column::Mobile ? values[i].toString() : QString();
                    if (mobile.isEmpty()) continue;
                    if (!mobilePresent) mobilePresent.emplace(QStringLiteral("select 1 from hy where sj=? limit 1"));
                    if (mobiles.contains(mobile) || mobilePresent->found({mobile}))
                        refuse(line.number, t.columns[i], QStringLiteral("手机号%1已有会员使用").arg(mobile));
                    mobiles.insert(mobile);
                }
                // derive gets the checked values, so the sort key or the initials follow the name
                // as it is stored.
                if (t.derive) insert->run(values + t.derive(values));
                else insert->run(values);
                ++r.added;
            }
            // The final report lets the caller cancel even after the last row.
            if (progress && !progress(total, total)) throw Cancelled{};
            Journal::record(Journal::What::Import, t.caption, {},
                            QStringLiteral("新增 %1 条，跳过 %2 条").arg(r.added).arg(r.skipped));
            // Listeners are told only when something was added.
            if (r.added > 0) {
                if (t.table == QLatin1String("sp")) Changes::goods({});
                else Changes::parties(t.table, {});
            }
            tx.commit();
        });
        r.ok = true;
    } catch (const Cancelled&) {
        r.cancelled = true;
    } catch (const Failure& f) {
        r.error = f.text;
    } catch (const Db::Error& e) {
        r.error = e.text();
    }
    // A failed or cancelled import reports no rows, since none of its rows was kept.
    if (!r.ok) {
        r.added = 0;
        r.skipped = 0;
    }
    return r;
}

Sql::Select reloadQuery(const QString& table) { return Words::listQuery(table); }

} // namespace Import
