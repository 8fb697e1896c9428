#include "data/collation.h"

#include <QCollator>
#include <QLocale>

namespace Collation {
namespace {

QCollator make(bool numeric) {
    QCollator col(QLocale(QLocale::Chinese, QLocale::China));
    col.setNumericMode(numeric);
    col.setCaseSensitivity(Qt::CaseInsensitive);
    return col;
}

const QCollator& collator(Digits digits) {
    static const QCollator byValue = make(true), asText = make(false);
    return digits == Digits::ByValue ? byValue : asText;
}

int sign(int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); }

} // namespace

int compare(QStringView a, QStringView b, Digits digits) {
    const int r = collator(digits).compare(a, b);
    return sign(r != 0 ? r : a.compare(b));
}

SortKey::SortKey(const QString& text, Digits digits) : key_(collator(digits).sortKey(text)), text_(text) {}

int SortKey::compare(const SortKey& other) const {
    const int r = key_.compare(other.key_);
    return sign(r != 0 ? r : QStringView(text_).compare(other.text_));
}

} // namespace Collation
