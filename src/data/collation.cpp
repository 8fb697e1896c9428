#include "data/collation.h"

#include <QCollator>
#include <QLocale>

namespace Collation {
namespace {

const QCollator& collator() {
    static const QCollator c = [] {
        QCollator col(QLocale(QLocale::Chinese, QLocale::China));
        col.setNumericMode(true);
        col.setCaseSensitivity(Qt::CaseInsensitive);
        // Initialised here, once: a long read compares on a thread of its own meanwhile.
        col.compare(u"a", u"b");
        return col;
    }();
    return c;
}

int sign(int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); }

} // namespace

int compare(QStringView a, QStringView b) {
    const int r = collator().compare(a, b);
    return sign(r != 0 ? r : a.compare(b));
}

SortKey::SortKey(const QString& text) : key_(collator().sortKey(text)), text_(text) {}

int SortKey::compare(const SortKey& other) const {
    const int r = key_.compare(other.key_);
    return sign(r != 0 ? r : QStringView(text_).compare(other.text_));
}

} // namespace Collation
