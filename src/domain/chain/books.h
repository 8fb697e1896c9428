#pragma once
// Which books a report reads. At head office every report can read the whole chain (every
// shop's books and head office's own), head office's own, or one shop's; a single shop and a
// chain shop read their own and are never asked. The report's own statements run unchanged:
// a shop's tables at head office have the shop's names in its schema md_<code>, and the whole
// chain's are views of the same names in chain_all (with the shop in column md, last), each
// found before public, where the catalogue stays.
#include "domain/chain/chain.h"
#include "data/db.h"
#include "data/sql.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Chain {

// The shop code head office's own rows carry in the whole chain's views.
inline const QString HeadOfficeRows = QStringLiteral("总部");

struct Books {
    enum Which { Own, Whole, Shop };
    Which which = Own;
    QString shop;   // Shop: its code

    static Books own() { return {}; }
    static Books whole() { return {Whole, {}}; }
    static Books of(const QString& code) { return {Shop, code}; }
    // The books of one row of the whole chain's views, by its md.
    static Books ofRow(const QString& md) { return md.isEmpty() || md == HeadOfficeRows ? own() : of(md); }
    // The books of a list read with these schemas (Dataset::schemas), or a row of it.
    static Books ofSchemas(const QStringList& schemas);
    // The schemas read first (Db::Reading); none for its own.
    QStringList schemas() const;
    bool operator==(const Books&) const = default;
};

// What the 门店 box offers: at head office 全部 (the default), 总部, then every shop as
// "<code> <name>"; nothing elsewhere (the box is not shown). Throws Db::Error.
struct BooksChoice {
    QString caption;
    Books books;
};
QList<BooksChoice> booksChoices();
// What a printed report says it read: "" for a database's own books outside head office, else
// "（全部门店）", "（总部）" or "（门店 <code> <name>）". Throws Db::Error.
QString printedName(const Books& books);
// What a report reads before anything is chosen: the whole chain at head office, else its own.
Books defaultBooks();

// A report's statement read from `books`.
inline Sql::Select inBooks(Sql::Select select, const Books& books) {
    select.schemas = books.schemas();
    return select;
}
// A rule that reads (totals, a day's closing) run over `books`; it may not write.
template <class F> decltype(auto) reading(const Books& books, F&& rule) {
    const Db::Reading guard(books.schemas());
    return rule();
}

} // namespace Chain
