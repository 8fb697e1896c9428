/*
 * Turns a Books choice into the schemas searched before public, and a list of schemas back into a
 * Books. booksChoices builds what head office may pick. printedName finds its caption in that same
 * list, so a printout names the books the way the box does.
 */
#include "domain/chain/books.h"
#include "domain/chain/chain.h"

namespace Chain {

QStringList Books::schemas() const {
    switch (which) {
    case Own: return {};
    case Whole: return {WholeChainSchema};
    case Shop: return {shopSchema(shop)};
    }
    return {};
}

QString printedName(const Books& books) {
    // A database's own books print nothing outside head office, while at head office they print
    // "（总部）".
    if (books.which == Books::Own && role() != Role::HeadOffice) return {};
    for (const BooksChoice& c : booksChoices())
        if (c.books == books)
            return QStringLiteral("（%1）").arg(books.which == Books::Whole  ? QStringLiteral("全部门店")
                                              : books.which == Books::Own ? HeadOfficeRows
                                                                           : QStringLiteral("门店 ") + c.caption);
    return {};
}

Books defaultBooks() { return role() == Role::HeadOffice ? Books::whole() : Books::own(); }

Books Books::ofSchemas(const QStringList& schemas) {
    const QString first = schemas.value(0);
    if (first == WholeChainSchema) return whole();
    // "md_a1" gives of("a1"); an empty list or any other first schema gives own.
    if (first.startsWith(QLatin1String("md_"))) return of(first.mid(3));
    return own();
}

QList<BooksChoice> booksChoices() {
    if (role() != Role::HeadOffice) return {};
    // A head office whose shops joined before the views were made reads its own books only:
    // 全部 would find none of them and silently read public.
    if (Db::scalar(QStringLiteral("select to_regclass('chain_all.sp') is not null")).toBool() == false) return {};
    QList<BooksChoice> out{{QStringLiteral("全部"), Books::whole()}, {HeadOfficeRows, Books::own()}};
    Db::Rows r = Db::query(QStringLiteral("select mddm, mc from lsmd order by mddm"));
    while (r.next()) {
        const QString code = r.text(0);
        const QString name = r.text(1).trimmed();
        // A blank shop name leaves the code alone as the caption.
        out << BooksChoice{name.isEmpty() ? code : code + u' ' + name, Books::of(code)};
    }
    return out;
}

} // namespace Chain
