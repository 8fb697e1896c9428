#include "data/pcsettings.h"
#include "data/db.h"

#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QSettings>
#include <QSysInfo>

namespace PcSettings {
namespace {

bool flushed(QSettings& s) {
    s.sync();
    return s.status() == QSettings::NoError;
}

// Only what this program writes counts as on; anything else in a hand-edited file is off.
bool flag(const QSettings& s, const QString& key) {
    const QString v = s.value(key).toString();
    return v == QLatin1String("true") || v == QLatin1String("1");
}

} // namespace

QString filePath() { return QDir(Db::dataFolder()).filePath(QStringLiteral("kxr.ini")); }

QString pcName() {
    QSettings s(filePath(), QSettings::IniFormat);
    const QString kept = s.value(QStringLiteral("pc/name")).toString().trimmed();
    if (!kept.isEmpty()) return kept;
    // A file that cannot be written keeps no name: the one made stands for this run.
    static QHash<QString, QString> unkept;
    if (const QString made = unkept.value(filePath()); !made.isEmpty()) return made;
    QString host = QSysInfo::machineHostName().trimmed();
    if (host.isEmpty()) host = QStringLiteral("收银机");
    const QString name = host.left(24) + u'-' + QString::number(QRandomGenerator::global()->bounded(0x1000, 0x10000), 16);
    s.setValue(QStringLiteral("pc/name"), name);
    if (!flushed(s)) unkept.insert(filePath(), name);
    return name;
}

Till till() {
    QSettings s(filePath(), QSettings::IniFormat);
    Till t;
    t.receiptPrinter = s.value(QStringLiteral("till/receiptPrinter")).toString();
    const int width = s.value(QStringLiteral("till/rollWidth"), 58).toInt();
    t.rollWidth = width == 80 ? 80 : 58;
    t.printAfterCheckOut = flag(s, QStringLiteral("till/printAfterCheckOut"));
    t.addRepeatedScan = flag(s, QStringLiteral("till/addRepeatedScan"));
    t.warnNegativeStock = flag(s, QStringLiteral("till/warnNegativeStock"));
    t.shifts = flag(s, QStringLiteral("till/shifts"));
    return t;
}

bool setTill(const Till& t) {
    QSettings s(filePath(), QSettings::IniFormat);
    s.setValue(QStringLiteral("till/receiptPrinter"), t.receiptPrinter);
    s.setValue(QStringLiteral("till/rollWidth"), t.rollWidth == 80 ? 80 : 58);
    s.setValue(QStringLiteral("till/printAfterCheckOut"), t.printAfterCheckOut);
    s.setValue(QStringLiteral("till/addRepeatedScan"), t.addRepeatedScan);
    s.setValue(QStringLiteral("till/warnNegativeStock"), t.warnNegativeStock);
    s.setValue(QStringLiteral("till/shifts"), t.shifts);
    return flushed(s);
}

Labels labels() {
    QSettings s(filePath(), QSettings::IniFormat);
    Labels l;
    l.printer = s.value(QStringLiteral("labels/printer")).toString();
    l.stock = std::max(0, s.value(QStringLiteral("labels/stock"), 0).toInt());
    return l;
}

bool setLabels(const Labels& l) {
    QSettings s(filePath(), QSettings::IniFormat);
    s.setValue(QStringLiteral("labels/printer"), l.printer);
    s.setValue(QStringLiteral("labels/stock"), l.stock);
    return flushed(s);
}

} // namespace PcSettings
