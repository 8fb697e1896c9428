#include "domain/finance/openshift.h"
#include "data/pcsettings.h"
#include "data/session.h"
#include "data/sql.h"

namespace Shifts {

Shift shiftOf(const Db::Rows& q) {
    return Shift{q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4), q.dec(5), q.text(6)};
}

std::optional<Shift> openOf(const QString& pc, const QString& operatorName) {
    // The state written out, not bound: so the open shifts' index serves the look-up, and
    // the statement is not prepared again for every value bound.
    static const QString sql = QStringLiteral("select %1 from jb where dn=? and czy=? and zt='%2'").arg(Columns, Open);
    Db::Rows q = Db::query(sql, {Sql::stored(pc), Sql::stored(operatorName)});
    if (!q.next()) return std::nullopt;
    return shiftOf(q);
}

std::optional<Shift> current() { return openOf(PcSettings::pcName(), Session::operatorName()); }

qint64 currentId() {
    const std::optional<Shift> s = current();
    return s ? s->id : 0;
}

} // namespace Shifts
