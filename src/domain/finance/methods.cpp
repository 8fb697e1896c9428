/*
 * Keeps the skfs list of payment methods and the stamp each money row takes from it. saveOnce and
 * removeOnce make their checks and writes in one transaction, together with a journal line and a
 * Changes::methods notice. The public save and remove wrap them in Db::retried, so a retry reruns
 * every check. Rows are read through byId and methodOf, whose column positions Columns fixes.
 * stamp runs inside the money row's own transaction and reads the method under a shared lock,
 * while removeOnce locks the row for update before deleting it.
 */
#include "domain/finance/methods.h"
#include "domain/admin/changes.h"
#include "domain/admin/journal.h"
#include "data/db.h"
#include "data/pcsettings.h"
#include "data/sql.h"
#include "domain/finance/openshift.h"

namespace Methods {

using Sql::stored;
namespace {

// methodOf reads by position, so a column added here must also be read at the same index there.
const QString Columns = QStringLiteral("id, mc, lx, zl, qx, yc, xh");

// The flags are stored as integers, and any nonzero value counts as true.
Method methodOf(const Db::Rows& q) {
    return Method{q.integer(0), q.text(1), q.text(2), q.integer(3) != 0, q.integer(4) != 0, q.integer(5) != 0,
                  int(q.integer(6))};
}

// With lock set, "for update" holds the row until the caller's transaction ends.
std::optional<Method> byId(qint64 id, bool lock) {
    Db::Rows q = Db::query(QStringLiteral("select %1 from skfs where id=?%2").arg(Columns, lock ? QStringLiteral(" for update") : QString()),
                           {id});
    if (!q.next()) return std::nullopt;
    return methodOf(q);
}

QString yesNo(bool on) { return on ? QStringLiteral("是") : QStringLiteral("否"); }

// What kind of code a method has, as the journal names it ("" none).
QString codeKind(const QString& text, bool image) {
    // A picture takes precedence over text, and an empty result means no code.
    return image ? QStringLiteral("图片") : !text.isEmpty() ? QStringLiteral("文字") : QString();
}

// A method as the journal shows it; its code only when it has one.
QString journalText(const Method& m, const QString& code = {}) {
    QStringList parts{Journal::pair(QStringLiteral("名称"), m.name), Journal::pair(QStringLiteral("找零"), yesNo(m.givesChange)),
                      Journal::pair(QStringLiteral("计入钱箱"), yesNo(m.inDrawer)),
                      Journal::pair(QStringLiteral("隐藏"), yesNo(m.hidden)),
                      Journal::pair(QStringLiteral("序号"), QString::number(m.order))};
    if (!code.isEmpty()) parts << Journal::pair(QStringLiteral("收款码"), code);
    return Journal::join(parts);
}

// The kind of code the method has now.
QString storedCodeKind(qint64 id) {
    // The length of a null picture is null and is coalesced to 0, so a method without a picture
    // reports text or nothing.
    Db::Rows q = Db::query(QStringLiteral("select skmwz, coalesce(length(skmtp), 0) from skfs where id=?"), {id});
    return q.next() ? codeKind(q.text(0), q.integer(1) > 0) : QString();
}

// Whether any method but `id` is offered.
// Another method that takes a plain amount is offered: stored value and points alone cannot
// take a payment.
bool othersOffered(qint64 id) { return Db::exists(QStringLiteral("select 1 from skfs where yc=0 and lx='' and id<>?"), {id}); }

// Returns the refusal text or the method's id. The checks that need no database run before the
// transaction opens.
std::variant<QString, qint64> saveOnce(const Method& typed, const std::optional<Code>& typedCode) {
    Method m = typed;
    m.name = m.name.trimmed();
    if (m.name.isEmpty()) return NameEmpty;
    if (!Kinds.contains(m.kind)) return KindBad;
    std::optional<Code> code = typedCode;
    if (code) {
        code->text = code->text.trimmed();
        if (std::optional<QString> refused = checkCode(*code)) return *refused;
    }
    // What a ledger pays never goes through the drawer.
    if (spendsLedger(m.kind)) m.givesChange = m.inDrawer = false;
    Db::Transaction tx;
    std::optional<Method> before;
    if (m.id != 0) {
        before = byId(m.id, true);
        // The locked row is missing, so the method was deleted on another PC after the caller read
        // it.
        if (!before) return Gone.arg(m.name);
    } else {
        // New methods one at a time, so that the check stands against another PC's.
        Db::serialise(QStringLiteral("skfs"));
    }
    // The match ignores case and excludes the method itself, so changing only the case of its own
    // name passes.
    if (Db::exists(QStringLiteral("select 1 from skfs where mc=? collate nocase and id<>?"), {m.name, m.id})) return NameTaken;
    // Only a rename is checked against use, because money rows name their method by text in fs.
    if (before && before->name != m.name && inUse(before->name)) return UsedNoRename.arg(before->name);
    // A hidden or ledger method is not counted by othersOffered, so at least one other visible
    // plain method must remain.
    if ((m.hidden || spendsLedger(m.kind)) && !othersOffered(m.id)) return LastOne;
    const QVariantList values{stored(m.name), stored(m.kind), int(m.givesChange), int(m.inDrawer), int(m.hidden)};
    const QString codeBefore = before ? storedCodeKind(m.id) : QString();
    // With no code passed, codeAfter falls back to codeBefore, so the journal shows the code kind
    // the method keeps.
    const QString codeAfter = code ? codeKind(code->text, !code->image.isEmpty()) : codeBefore;
    if (!before) {
        // A new method goes last. For example, existing orders 1, 2 and 5 give 6, and an empty
        // table gives 1.
        m.order = Db::scalar(QStringLiteral("select coalesce(max(xh), 0) + 1 from skfs")).toInt();
        m.id = Db::insert(QStringLiteral("insert into skfs (mc, lx, zl, qx, yc, xh) values (?, ?, ?, ?, ?, ?)"),
                          QVariantList(values) << m.order);
    } else {
        // The update writes the order that m carries, so a change must pass the method's current
        // xh.
        Db::exec(QStringLiteral("update skfs set mc=?, lx=?, zl=?, qx=?, yc=?, xh=? where id=?"),
                 QVariantList(values) << m.order << m.id);
    }
    // nullopt leaves skmwz and skmtp untouched, while an empty Code clears both.
    if (code) {
        // No picture is a null, not empty bytes: the same on both engines.
        const QVariant image = code->image.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(code->image);
        Db::exec(QStringLiteral("update skfs set skmwz=?, skmtp=? where id=?"), {stored(code->text), image, m.id});
    }
    if (!before) Journal::record(Journal::What::MethodAdd, m.name, {}, journalText(m, codeAfter));
    else Journal::record(Journal::What::MethodChange, before->name, journalText(*before, codeBefore), journalText(m, codeAfter));
    Changes::methods({m.id});
    tx.commit();
    return m.id;
}

// A method that is already gone is not refused and returns nullopt, just as a success does.
std::optional<QString> removeOnce(qint64 id) {
    Db::Transaction tx;
    // Locked: a money row written meanwhile on another PC holds the method (stamp) until it is
    // in, and is then seen here.
    const std::optional<Method> m = byId(id, true);
    if (!m) return std::nullopt;
    if (inUse(m->name)) return UsedNoDelete.arg(m->name);
    // An unused hidden or ledger method can always be removed. Otherwise another offered plain
    // method must exist.
    if (!m->hidden && !spendsLedger(m->kind) && !othersOffered(id)) return LastOne;
    // The journal line is written before the delete, so storedCodeKind can still read the row.
    Journal::record(Journal::What::MethodDelete, m->name, journalText(*m, storedCodeKind(id)));
    Db::exec(QStringLiteral("delete from skfs where id=?"), {id});
    Changes::methods({id});
    tx.commit();
    return std::nullopt;
}

} // namespace

QList<Method> all(bool withHidden) {
    QList<Method> out;
    Db::Rows q = Db::query(QStringLiteral("select %1 from skfs%2 order by xh, id")
                               .arg(Columns, withHidden ? QString() : QStringLiteral(" where yc=0")));
    while (q.next()) out << methodOf(q);
    return out;
}

QList<Method> plain() {
    QList<Method> out = all();
    out.removeIf([](const Method& m) { return spendsLedger(m.kind); });
    return out;
}

// Cash is chosen by exact name among the offered plain methods; otherwise the first one in xh
// order is used.
QString defaultName() {
    const QList<Method> offered = plain();
    for (const Method& m : offered)
        if (m.name == Cash) return m.name;
    return offered.isEmpty() ? QString() : offered.first().name;
}

QString kindCaption(const QString& kind) { return kind.isEmpty() ? QStringLiteral("普通") : kind; }

// The code's kind, not its bytes: the list never holds pictures.
Sql::Select listQuery() {
    return Sql::Select(QStringLiteral("SELECT id, mc, lx, zl, qx, yc, xh, case when skmtp is not null then '图片' "
                                      "when skmwz<>'' then '文字' else '' end as skm FROM skfs"))
        .add(QStringLiteral("order by xh, id"));
}

bool inUse(const QString& name) {
    // Exact name match across four money tables, and the first hit ends the scan.
    for (const char* table : {"skfx", "fkfx", "szfx", "jbmx"})
        if (Db::exists(QStringLiteral("select 1 from %1 where fs=?").arg(QLatin1String(table)), {name})) return true;
    return false;
}

std::variant<QString, qint64> save(const Method& m) {
    return Db::retried([&] { return saveOnce(m, std::nullopt); });
}

std::variant<QString, qint64> save(const Method& m, const std::optional<Code>& code) {
    return Db::retried([&] { return saveOnce(m, code); });
}

std::optional<QString> checkCode(const Code& code) {
    // Text and picture exclude each other. The text length is counted after trimming, in QString
    // characters.
    if (!code.text.trimmed().isEmpty() && !code.image.isEmpty()) return CodeBoth;
    if (code.text.trimmed().size() > CodeTextMax) return CodeTextLong;
    if (code.image.size() > CodeImageMax) return CodeImageLarge;
    return std::nullopt;
}

Code codeOf(qint64 id) {
    Db::Rows q = Db::query(QStringLiteral("select skmwz, skmtp from skfs where id=?"), {id});
    // A missing method gives an empty Code, the same as a method without one.
    if (!q.next()) return {};
    return Code{q.text(0), q.isNull(1) ? QByteArray() : q.value(1).toByteArray()};
}

QHash<QString, Code> codes() {
    QHash<QString, Code> out;
    Db::Rows q = Db::query(QStringLiteral("select mc, skmwz, skmtp from skfs where yc=0 and (skmwz<>'' or skmtp is not null)"));
    while (q.next()) {
        Code c{q.text(1), q.isNull(2) ? QByteArray() : q.value(2).toByteArray()};
        // A non-null but empty picture with no text passes the SQL filter but is dropped here.
        if (!c.isEmpty()) out.insert(q.text(0), c);
    }
    return out;
}

std::optional<QString> remove(qint64 id) {
    return Db::retried([&] { return removeOnce(id); });
}

Stamp stamp(const QString& method, const QString& reference, bool ledgerAllowed) {
    // The returned name comes from the row, not the argument, in its stored form.
    Db::Rows q = Db::query(QStringLiteral("select mc, lx from skfs where mc=? for share"), {stored(method)});
    if (!q.next()) throw Missing(Gone.arg(method));
    if (!ledgerAllowed && spendsLedger(q.text(1))) throw Missing(LedgerOnlyAtTill.arg(q.text(0)));
    // The shift is 0 when no shift is open for this PC and operator.
    return Stamp{q.text(0), q.text(1), stored(reference.trimmed()), PcSettings::pcName(), Shifts::currentId()};
}

} // namespace Methods
