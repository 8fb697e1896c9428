#pragma once
// The one order of names: pinyin (zh_CN), Latin letters without case, digits by value
// ("可乐2" before "可乐10"), ties by code point. SQL's "collate pinyin" (on a shop server too)
// and a grid's title click both sort by it, so a list comes out the same either way.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Collation {

// <0, 0 or >0; 0 only for equal texts.
int compare(QStringView a, QStringView b);

// The text's sort key as stored with a row (sp.pypx): two keys compare bytewise (memcmp, then
// the shorter first) as compare() compares their texts. It is the collator's version (4
// bytes), ICU's sort key with its closing zero (no other zero in it), then the text's UTF-8:
// equal ICU keys fall to the UTF-8 bytes, which is code point order.
QByteArray key(QStringView text);
// Whether `key` is this program's key of the text whose UTF-8 is `utf8`: made by this ICU
// collator (its version) of that very text. A stored key fails it once the name changed
// without it, or another ICU made it.
bool keyFits(QByteArrayView key, QByteArrayView utf8);

// A text prepared once for many comparisons (sorting many rows): compares as compare() does.
class SortKey {
public:
    explicit SortKey(const QString& text) : key_(key(text)) {}
    int compare(const SortKey& other) const;
    bool operator<(const SortKey& other) const { return compare(other) < 0; }

private:
    QByteArray key_;
};

} // namespace Collation
