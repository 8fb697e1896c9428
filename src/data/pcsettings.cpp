/*
 * Reads and writes this PC's own settings in an INI file in the data folder through QSettings.
 * Each reader opens the file afresh and clamps what it finds to values the till accepts, and each
 * setter writes every key of its group, then syncs and reports whether the write reached the file.
 * pcName keeps a cache per path, keyed on the file's modification time and size and guarded by a
 * mutex, so repeated calls skip parsing while the file is unchanged. When no name is stored, one
 * is made from the host name and a random suffix, written back, and kept in memory for the run if
 * the file cannot be saved.
 */
#include "data/pcsettings.h"
#include "data/db.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSettings>
#include <QSysInfo>

namespace PcSettings {
namespace {

// sync writes pending values out and reads the file again; any status other than NoError counts as
// a failed write.
bool flushed(QSettings& s) {
    s.sync();
    return s.status() == QSettings::NoError;
}

// Only what this program writes counts as on; anything else in a hand-edited file is off.
bool flag(const QSettings& s, const QString& key) {
    // A bool written by the setters reads back as the string "true"; a hand-typed "yes" or "on"
    // stays off.
    const QString v = s.value(key).toString();
    return v == QLatin1String("true") || v == QLatin1String("1");
}

} // namespace

// Same folder as the database, so a portable install keeps it beside the program.
QString filePath() { return QDir(Db::dataFolder()).filePath(QStringLiteral("kxr.ini")); }

QString pcName() {
    // Asked at every tender and shift look-up: the file is parsed again only when it changed.
    struct Known {
        QDateTime modified;
        qint64 size = 0;
        QString name;
    };
    // Guards only the cache of kept names, which several threads may ask at once.
    static QMutex guard;
    static QHash<QString, Known> known;
    const QString path = filePath();
    const QFileInfo info(path);
    {
        const QMutexLocker lock(&guard);
        const auto it = known.constFind(path);
        // A hit needs the file to exist and to match both stamps; a deleted or rewritten file is
        // parsed again.
        if (info.exists() && it != known.constEnd() && it->modified == info.lastModified() && it->size == info.size())
            return it->name;
    }
    QSettings s(path, QSettings::IniFormat);
    // Blanks around a stored name are dropped, and a name of only blanks counts as none.
    const QString kept = s.value(QStringLiteral("pc/name")).toString().trimmed();
    if (!kept.isEmpty()) {
        const QMutexLocker lock(&guard);
        known.insert(path, {info.lastModified(), info.size(), kept});
        return kept;
    }
    // A file that cannot be written keeps no name: the one made stands for this run.
    static QHash<QString, QString> unkept;
    // A name already made this run for this path is reused, so the PC keeps one name while the
    // file stays unwritable.
    if (const QString made = unkept.value(filePath()); !made.isEmpty()) return made;
    QString host = QSysInfo::machineHostName().trimmed();
    if (host.isEmpty()) host = QStringLiteral("收银机");
    // bounded(0x1000, 0x10000) gives 4096 to 65535, always four hex digits: host "till" gives e.g.
    // "till-3f9a"; hosts are cut to 24 characters.
    const QString name = host.left(24) + u'-' + QString::number(QRandomGenerator::global()->bounded(0x1000, 0x10000), 16);
    s.setValue(QStringLiteral("pc/name"), name);
    // A name that was saved is found by the next call through the file and then cached; only an
    // unsaved one is held here.
    if (!flushed(s)) unkept.insert(filePath(), name);
    return name;
}

Till till() {
    QSettings s(filePath(), QSettings::IniFormat);
    Till t;
    t.receiptPrinter = s.value(QStringLiteral("till/receiptPrinter")).toString();
    // Missing gives 58, and any value but 80, e.g. 70, also reads as 58.
    const int width = s.value(QStringLiteral("till/rollWidth"), 58).toInt();
    t.rollWidth = width == 80 ? 80 : 58;
    t.printAfterCheckOut = flag(s, QStringLiteral("till/printAfterCheckOut"));
    t.addRepeatedScan = flag(s, QStringLiteral("till/addRepeatedScan"));
    t.warnNegativeStock = flag(s, QStringLiteral("till/warnNegativeStock"));
    t.shifts = flag(s, QStringLiteral("till/shifts"));
    t.cashier = s.value(QStringLiteral("till/cashier")).toString();
    const QString output = s.value(QStringLiteral("till/output")).toString();
    // A missing or unknown word reads as the system print queue.
    t.output = output == u"file" ? ReceiptOutput::DeviceFile : output == u"network" ? ReceiptOutput::Network : ReceiptOutput::System;
    t.deviceFile = s.value(QStringLiteral("till/deviceFile"), t.deviceFile).toString();
    t.printerHost = s.value(QStringLiteral("till/printerHost")).toString();
    const int port = s.value(QStringLiteral("till/printerPort"), 9100).toInt();
    // Out of range, e.g. 0 or 70000, falls back to 9100.
    t.printerPort = port > 0 && port < 65536 ? port : 9100;
    t.cashDrawer = flag(s, QStringLiteral("till/cashDrawer"));
    t.displayPort = s.value(QStringLiteral("till/displayPort")).toString();
    const int baud = s.value(QStringLiteral("till/displayBaud"), 2400).toInt();
    // Zero or negative, or text that is not a number, falls back to the default speed.
    t.displayBaud = baud > 0 ? baud : 2400;
    t.scalePort = s.value(QStringLiteral("till/scalePort")).toString();
    const int scaleBaud = s.value(QStringLiteral("till/scaleBaud"), 9600).toInt();
    t.scaleBaud = scaleBaud > 0 ? scaleBaud : 9600;
    t.scaleProtocol = ScaleFrame::fromKey(s.value(QStringLiteral("till/scaleProtocol")).toString());
    t.manualWeight = flag(s, QStringLiteral("till/manualWeight"));
    t.customerScreen = flag(s, QStringLiteral("till/customerScreen"));
    t.customerScreenName = s.value(QStringLiteral("till/customerScreenName")).toString();
    t.slideFolder = s.value(QStringLiteral("till/slideFolder")).toString();
    return t;
}

bool setTill(const Till& t) {
    QSettings s(filePath(), QSettings::IniFormat);
    s.setValue(QStringLiteral("till/receiptPrinter"), t.receiptPrinter);
    // Writes the same clamp as till, so the file holds only 58 or 80.
    s.setValue(QStringLiteral("till/rollWidth"), t.rollWidth == 80 ? 80 : 58);
    s.setValue(QStringLiteral("till/printAfterCheckOut"), t.printAfterCheckOut);
    s.setValue(QStringLiteral("till/addRepeatedScan"), t.addRepeatedScan);
    s.setValue(QStringLiteral("till/warnNegativeStock"), t.warnNegativeStock);
    s.setValue(QStringLiteral("till/shifts"), t.shifts);
    s.setValue(QStringLiteral("till/cashier"), t.cashier);
    // The words written are the ones till reads back; any other output value is written as
    // "system".
    s.setValue(QStringLiteral("till/output"), t.output == ReceiptOutput::DeviceFile ? QStringLiteral("file")
                                              : t.output == ReceiptOutput::Network  ? QStringLiteral("network")
                                                                                     : QStringLiteral("system"));
    s.setValue(QStringLiteral("till/deviceFile"), t.deviceFile);
    s.setValue(QStringLiteral("till/printerHost"), t.printerHost);
    s.setValue(QStringLiteral("till/printerPort"), t.printerPort);
    s.setValue(QStringLiteral("till/cashDrawer"), t.cashDrawer);
    s.setValue(QStringLiteral("till/displayPort"), t.displayPort);
    s.setValue(QStringLiteral("till/displayBaud"), t.displayBaud);
    s.setValue(QStringLiteral("till/scalePort"), t.scalePort);
    s.setValue(QStringLiteral("till/scaleBaud"), t.scaleBaud);
    s.setValue(QStringLiteral("till/scaleProtocol"), ScaleFrame::key(t.scaleProtocol));
    s.setValue(QStringLiteral("till/manualWeight"), t.manualWeight);
    s.setValue(QStringLiteral("till/customerScreen"), t.customerScreen);
    s.setValue(QStringLiteral("till/customerScreenName"), t.customerScreenName);
    s.setValue(QStringLiteral("till/slideFolder"), t.slideFolder);
    return flushed(s);
}

Labels labels() {
    QSettings s(filePath(), QSettings::IniFormat);
    Labels l;
    l.printer = s.value(QStringLiteral("labels/printer")).toString();
    // A negative stored index reads as 0.
    l.stock = std::max(0, s.value(QStringLiteral("labels/stock"), 0).toInt());
    return l;
}

bool setLabels(const Labels& l) {
    QSettings s(filePath(), QSettings::IniFormat);
    s.setValue(QStringLiteral("labels/printer"), l.printer);
    s.setValue(QStringLiteral("labels/stock"), l.stock);
    return flushed(s);
}

QByteArray mainWindow() {
    QSettings s(filePath(), QSettings::IniFormat);
    // An empty array when the key is missing, which callers take as no saved place.
    return s.value(QStringLiteral("window/main")).toByteArray();
}

bool setMainWindow(const QByteArray& geometry) {
    QSettings s(filePath(), QSettings::IniFormat);
    s.setValue(QStringLiteral("window/main"), geometry);
    return flushed(s);
}

} // namespace PcSettings
