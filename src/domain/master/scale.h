#pragma once
// Label scales (条码秤): the barcode formats the shop's scales print (table tmcgs), what a
// scanned label says and the till line it makes, and the PLU file for the scale's own
// software. No widgets here.
#include "data/decimal.h"
#include "data/sql.h"
#include "domain/master/catalogue.h"
#include "domain/master/words.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <optional>

namespace Scale {

// What a part of a label holds: a weight in kg, or an amount in yuan.
inline const QString Weight = QStringLiteral("重量");
inline const QString Amount = QStringLiteral("金额");

struct Part {
    QString what;       // Weight, Amount; "" for no second part
    int digits = 0;     // ws1 / ws2
    int decimals = 0;   // xs1 / xs2: 3 for a weight in grams, 2 for an amount in fen
};

// A label: flag digits, the PLU, one or two parts, and the check digit when there is one.
struct Format {
    QString name;              // mc
    int length = 13;           // tmcd: 13 or 18
    QString flag;              // bzw: "2", "21", or a range of equal length "20-29"
    int pluDigits = 5;         // pluws
    Part first{Amount, 5, 2};
    Part second;
    bool checkDigit = true;    // jym
};

// The first thing that keeps the format from being saved, with its box by column; nullopt
// when it may be.
std::optional<Words::Refusal> checkFormat(const Format& f);
// Saves a format in one transaction: added when `id` is nullopt, otherwise the row `id`
// rewritten. Refused as checkFormat refuses, and when its labels would be taken for another
// format's (same length, flags that overlap). Throws Db::Error, and then nothing is written.
Words::Saved saveFormat(const Format& f, std::optional<qint64> id);
void deleteFormat(qint64 id);   // throws Db::Error
// The formats in the order entered, for the settings window's grid and the till.
Sql::Select formatsQuery();
QList<Format> formats();        // throws Db::Error
// The format of a grid row (the columns of tmcgs by name).
Format formatOfRow(const std::function<QVariant(const QString& column)>& value);

// The GS1 check digit (EAN-13's rule, also over 17 digits) of the digits before it.
int checkDigit(QStringView digits);

// What a label says.
struct Label {
    QString code;
    qint64 plu = 0;
    std::optional<Decimal> weight;   // kg
    std::optional<Decimal> amount;   // yuan
};
// A scanned code read against the formats, the first whose length and flag it has: no label
// (nullopt and no refusal), the label, or its refusal naming it (a wrong check digit).
struct Reading {
    std::optional<Label> label;
    QString refusal;
};
Reading read(const QString& code, const QList<Format>& formats);
// Whether the text is a label of one of the formats (scanned into a box meant for another
// thing); the second reads the shop's formats when the text has a label's length. Throws Db::Error.
bool isLabel(const QString& text, const QList<Format>& formats);
bool isLabel(const QString& text);
// "“收现”中是条码秤标签 …，请扫入“编码”！"
QString labelInWrongBox(const QString& box, const QString& text);

// How many of the goods' unit a kilogram makes: 斤 2, 两 20, 克 1000; 1 for kg and any other unit.
Decimal unitsPerKg(const QString& unit);

// The line a label makes at the till: the goods its PLU names at their retail price, the
// quantity (the weight, or the amount over the price, three decimals) and the amount the
// label carries, if any (the line then has that amount, as the customer saw it).
struct Sale {
    Catalogue::Goods goods;
    Decimal quantity;
    std::optional<Decimal> amount;
};
struct TillScan {
    std::optional<Sale> sale;
    QString refusal;   // a label that makes no line: why, naming it
    bool isLabel() const { return sale.has_value() || !refusal.isEmpty(); }
};
// Nothing when the code is no label of the shop's formats. Throws Db::Error.
TillScan atTill(const QString& code);
// The same over formats already read.
TillScan atTill(const QString& code, const QList<Format>& formats);

// ---------------------------------------------------------------- PLU file

// One goods row for the scale: weighed goods with their price per kg and the unit "kg",
// others with their own unit and price.
struct PluRow {
    qint64 plu = 0;
    QString code, name;
    Decimal price;
    QString unit;
    bool weighed = false;
};
// The goods that have a PLU, by PLU. Throws Db::Error.
QList<PluRow> pluRows();
// The file in GB18030 with CRLF line ends: a CSV with a heading line ("PLU,编码,品名,单价,
// 单位,计重"), or fixed-width lines (fields padded with blanks to their widths in bytes and
// one blank apart: PLU 6 with leading zeros, code 13, name 24, price 10 to the right, unit 4,
// weighed 1 as "1" or "0"; a longer code, name or unit is cut at a character).
QByteArray pluCsv(const QList<PluRow>& rows);
QByteArray pluFixedWidth(const QList<PluRow>& rows);

} // namespace Scale
