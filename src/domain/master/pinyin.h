#pragma once
// Pinyin initials of a text: the default goods code made from a goods name.
#include <QByteArrayView>
#include <QString>

// Upper-case pinyin initials of `text`, cut to `maxLen` characters (商品类别 -> "SPLB").
// Walks the GBK bytes of the text: single-byte characters are kept (a-z made upper case),
// full-width ASCII folds to ASCII without case change, the numbers of GBK row 0xA2 give
// their digits, Greek letters their transliteration, and every other double-byte cell the
// first letter of its usual Mandarin reading (nothing where it has none). Words of the
// phrase table read as in the word (长城 CC, 银行 YH). A character outside GBK adds
// nothing. Only ASCII and the euro sign come out. Pure, thread-safe.
QString pinyinInitials(const QString& text, int maxLen = 255);

// The same walk over GBK bytes as they are, without the phrase table; any byte sequence
// is safe.
QString pinyinInitialsOfGbk(QByteArrayView gbk, int maxLen = 255);

// The code "批量生成拼音码" gives an article: the pinyin initials of its name, except that a
// code of digits only — a barcode — is kept.
QString regeneratedCode(const QString& name, const QString& code);
