#pragma once
// The shop's own row (danwei): its name, the print header that titles every printout, the
// contacts and the footer lines of sales slips.
#include "domain/master/words.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace Shop {

// The columns of the row, in the dialog's order: mczc, mcdy, lxr, dh, cz, dz, bz1 … bz4.
const QStringList& fields();

// Column → text.
using Info = QHash<QString, QString>;

// The row as stored. Throws Db::Error ("缺少店铺信息" when there is none).
Info read();

// The name and the print header must be there, in that order; then the row is written as
// given, in one transaction. nullopt when written. Throws Db::Error, and then nothing changes.
std::optional<Words::Refusal> save(const Info& info);
// The opening guide's name and print header, checked by it, inside its transaction; the shop
// is told by the caller once it commits its whole choice.
void setNames(const QString& shopName, const QString& printHeader);

} // namespace Shop
