// Grid export: the written .xlsx is read back (unzipped, its XML parsed) and compared with
// what the grid shows.
#include "ui/export.h"
#include "support/testkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <memory>

namespace {

// The first sheet of a workbook: cell reference ("B2") -> text, and the cell's number
// format id (49 is the text format "@").
struct Sheet {
    QMap<QString, QString> cells;
    QMap<QString, QString> types;      // the cell's t attribute ("s", "inlineStr", "n", …)
    QMap<QString, int> numFmt;
    QMap<int, int> columnNumFmt;       // 1-based column -> number format of its column style
    bool ok = false;

    QString at(const QString& ref) const { return cells.value(ref); }
    bool has(const QString& ref) const { return cells.contains(ref); }
    int rows() const {
        int n = 0;
        for (const QString& ref : cells.keys()) n = std::max(n, QStringView(ref).mid(ref.indexOf(QRegularExpression("\\d"))).toInt());
        return n;
    }
};

QList<int> styleFormats(const QByteArray& styles) {
    QList<int> out;
    QXmlStreamReader xml(styles);
    bool inXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("cellXfs")) inXfs = true;
        else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) inXfs = false;
        else if (inXfs && xml.isStartElement() && xml.name() == QLatin1String("xf"))
            out << xml.attributes().value("numFmtId").toInt();
    }
    return out;
}

Sheet readSheet(const QString& path) {
    Sheet sheet;
    QStringList shared;
    {
        QXmlStreamReader xml(unzipped(path, "xl/sharedStrings.xml"));
        QString current;
        bool inSi = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si")) { inSi = true; current.clear(); }
            else if (inSi && xml.isStartElement() && xml.name() == QLatin1String("t")) current += xml.readElementText();
            else if (xml.isEndElement() && xml.name() == QLatin1String("si")) { shared << current; inSi = false; }
        }
    }
    const QList<int> formats = styleFormats(unzipped(path, "xl/styles.xml"));
    const QByteArray data = unzipped(path, "xl/worksheets/sheet1.xml");
    if (data.isEmpty()) return sheet;
    QXmlStreamReader xml(data);
    QString ref, type, value;
    int style = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                sheet.cells.insert(ref, type == QLatin1String("s") ? shared.value(value.toInt()) : value);
                sheet.types.insert(ref, type);
                sheet.numFmt.insert(ref, formats.value(style));
            }
            continue;
        }
        if (xml.name() == QLatin1String("col")) {
            const int min = xml.attributes().value("min").toInt(), max = xml.attributes().value("max").toInt();
            const int s = xml.attributes().value("style").toInt();
            for (int c = min; c <= max; ++c) sheet.columnNumFmt.insert(c, formats.value(s));
        } else if (xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value("r").toString();
            type = xml.attributes().value("t").toString();
            style = xml.attributes().value("s").toInt();
            value.clear();
        } else if (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t")) {
            value += xml.readElementText();
        }
    }
    sheet.ok = !xml.hasError();
    return sheet;
}

// A grid of goods: titles and rows of texts.
struct Grid {
    QStandardItemModel model;
    QTableView view;
    Grid(const QStringList& titles, const QList<QStringList>& rows) {
        model.setColumnCount(int(titles.size()));
        model.setHorizontalHeaderLabels(titles);
        for (const QStringList& r : rows) {
            QList<QStandardItem*> items;
            for (const QString& t : r) items << new QStandardItem(t);
            model.appendRow(items);
        }
        view.setModel(&model);
    }
};

const QStringList GoodsTitles{"编码", "商品名称", "单位", "库存数量", "库存单价", "库存金额", "备注"};
const QList<QStringList> GoodsRows{
    {"0012", "可口可乐 500ml", "瓶", "96", "2.1", "201.6", "  靠门货架  "},
    {"6901234567890", "舒肤佳香皂", "块", "40", "4", "160", ""},
    {"A-17", "金龙鱼调和油 5L", "桶", "6", "63.5", "381", "=1+1"},
};

// A model that hands out its rows in batches, like a lazily fetched result.
class BatchModel : public QAbstractTableModel {
public:
    explicit BatchModel(int total) : total_(total) {}
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : loaded_; }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return i.column() == 0 ? QVariant(QStringLiteral("%1").arg(i.row() + 1, 5, 10, QLatin1Char('0'))) : QVariant(i.row() * 1.5);
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return s == 0 ? QStringLiteral("编码") : QStringLiteral("数量");
    }
    bool canFetchMore(const QModelIndex& p) const override { return !p.isValid() && loaded_ < total_; }
    void fetchMore(const QModelIndex& p) override {
        if (p.isValid()) return;
        const int n = std::min(256, total_ - loaded_);
        beginInsertRows({}, loaded_, loaded_ + n - 1);
        loaded_ += n;
        endInsertRows();
    }

private:
    int total_;
    int loaded_ = 0;
};

} // namespace

class TestExport : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    std::unique_ptr<DialogScript> dialogs_;

private slots:
    void init() {
        GridExport::setFolder(dir_.path());
        dialogs_.reset();   // the one before lets go of the service first
        dialogs_ = std::make_unique<DialogScript>();
        Msg::clearLog();
    }
    void cleanupTestCase() {
        dialogs_.reset();
        GridExport::setFolder({});
    }

    void writesTitlesAndRowsAsText() {
        MsgScript msgs;
        Grid g(GoodsTitles, GoodsRows);
        // exportGrid returns the written file's path, or an empty string when writing fails (see
        // writeFailure).
        const QString path = exportGrid(&g.view);
        QVERIFY(!path.isEmpty());
        // On success the written file is passed to the dialog script exactly once, and only that
        // file.
        QCOMPARE(dialogs_->openedFiles(), QStringList{path});
        // A successful export that opens the file shows no message at all.
        QVERIFY(msgs.texts().isEmpty());
        QCOMPARE(QFileInfo(path).dir().path(), QDir(dir_.path()).path());
        // The name is a fixed prefix, a group of eight digits and a group of six, then an optional
        // numeric suffix. Per newFileEachTime, two exports in one second must still get distinct
        // names.
        QVERIFY(QRegularExpression("^导出_\\d{8}_\\d{6}(_\\d+)?\\.xlsx$").match(QFileInfo(path).fileName()).hasMatch());

        // The file is read back through its XML, so the test checks what a spreadsheet program
        // would load, not what the exporter meant to write.
        const Sheet s = readSheet(path);
        QVERIFY(s.ok);
        const QString cols = "ABCDEFG";
        for (int c = 0; c < GoodsTitles.size(); ++c) {
            QCOMPARE(s.at(cols[c] + QString("1")), GoodsTitles[c]);
            QCOMPARE(s.columnNumFmt.value(c + 1), 49);   // the column's format is "@"
        }
        // The title row plus three goods rows gives a highest row number of 4.
        QCOMPARE(s.rows(), 4);
        for (int r = 0; r < GoodsRows.size(); ++r)
            for (int c = 0; c < GoodsTitles.size(); ++c) {
                const QString ref = cols[c] + QString::number(r + 2);
                // The exporter trims cells, so the two-space padding around the first row's note
                // is not expected in G2.
                const QString expected = GoodsRows[r][c].trimmed();
                QCOMPARE(s.at(ref), expected);
                // The empty note of the second row may be written as an empty cell or left out;
                // at() returns "" either way, so only non-empty cells get their type and format
                // checked.
                if (!expected.isEmpty()) {
                    // Both the shared-string and the inline form count as text. A "n" type here
                    // would mean the exporter let a value such as "0012" become a number.
                    QVERIFY2(s.types.value(ref) == "s" || s.types.value(ref) == "inlineStr", qPrintable(ref));
                    QCOMPARE(s.numFmt.value(ref), 49);
                }
            }
        QCOMPARE(s.at("A2"), QStringLiteral("0012"));      // not the number 12
        QCOMPARE(s.at("G2"), QStringLiteral("靠门货架"));    // trimmed
        QCOMPARE(s.at("G4"), QStringLiteral("=1+1"));       // a text, not a formula
    }

    // A grid with columns but no rows still writes its titles.
    void emptyGridGivesTheTitleRowOnly() {
        Grid g(GoodsTitles, {});
        const QString path = exportGrid(&g.view);
        const Sheet s = readSheet(path);
        QVERIFY(s.ok);
        QCOMPARE(s.rows(), 1);
        // Only the seven title cells exist, so no empty data cells were written.
        QCOMPARE(s.cells.size(), GoodsTitles.size());
        QCOMPARE(s.at("B1"), QStringLiteral("商品名称"));
    }

    // Hidden fourth and fifth columns leave D and E empty; the others keep their places.
    void hiddenColumnsStayEmpty() {
        Grid g(GoodsTitles, GoodsRows);
        g.view.setColumnHidden(3, true);
        g.view.setColumnHidden(4, true);
        const Sheet s = readSheet(exportGrid(&g.view));
        // The range starts at 1, so the title cells of the hidden columns must be missing too.
        for (int r = 1; r <= 4; ++r) {
            QVERIFY(!s.has("D" + QString::number(r)));
            QVERIFY(!s.has("E" + QString::number(r)));
        }
        QCOMPARE(s.at("C1"), QStringLiteral("单位"));
        QCOMPARE(s.at("F1"), QStringLiteral("库存金额"));
        QCOMPARE(s.at("F3"), QStringLiteral("160"));
        // Column 4 is D, a hidden one. It either has no column entry or one whose format is not
        // text.
        QVERIFY(!s.columnNumFmt.contains(4) || s.columnNumFmt.value(4) != 49);
        // Column 6 is F. It still gets the text format, so columns after the hidden ones keep
        // their letters.
        QCOMPARE(s.columnNumFmt.value(6), 49);
    }

    // Rows come in the grid's current order (a title-click sort), not the model's.
    void rowsFollowTheSort() {
        Grid g(GoodsTitles, GoodsRows);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&g.model);
        // The view now shows the proxy, so the exporter has to read rows through the view's model,
        // not through g.model.
        g.view.setModel(&proxy);
        g.view.setSortingEnabled(true);
        // A descending string sort gives "A-17", then "6901234567890", then "0012", because 'A'
        // sorts above '6' and '6' above '0'.
        g.view.sortByColumn(0, Qt::DescendingOrder);   // a click on the title "编码"
        const Sheet s = readSheet(exportGrid(&g.view));
        QCOMPARE((QStringList{s.at("A2"), s.at("A3"), s.at("A4")}), (QStringList{"A-17", "6901234567890", "0012"}));
        QCOMPARE((QStringList{s.at("B2"), s.at("B3"), s.at("B4")}),
                 (QStringList{"金龙鱼调和油 5L", "舒肤佳香皂", "可口可乐 500ml"}));
        // The grid stands on the last row afterwards.
        QCOMPARE(g.view.currentIndex().row(), 2);
    }

    // Every row is exported, also those a lazy model had not fetched yet.
    void fetchesAllRows() {
        BatchModel model(1000);
        QTableView view;
        view.setModel(&model);
        // Loading is lazy, so the view has not asked for all 1000 rows before the export.
        QVERIFY(model.rowCount() < 1000);
        const Sheet s = readSheet(exportGrid(&view));
        // This is 1000 data rows plus the title row, so the exporter kept fetching until
        // canFetchMore returned false.
        QCOMPARE(s.rows(), 1001);
        QCOMPARE(s.at("A2"), QStringLiteral("00001"));
        QCOMPARE(s.at("A1001"), QStringLiteral("01000"));
        // Sheet row 4 is model row 2, and 2 × 1.5 = 3.
        QCOMPARE(s.at("B4"), QStringLiteral("3"));
        // Sheet row 5 is model row 3, and 3 × 1.5 = 4.5.
        QCOMPARE(s.at("B5"), QStringLiteral("4.5"));
    }

    // The written workbook stays, and the message says where it is.
    void nothingOpensTheFile() {
        MsgScript msgs;
        // This makes the dialog script report that no program could open the file.
        dialogs_->openSucceeds = false;
        Grid g(GoodsTitles, GoodsRows);
        const QString path = exportGrid(&g.view);
        QVERIFY(!path.isEmpty());
        // The path in the message uses the platform's native separators, not Qt's forward slashes.
        QCOMPARE(msgs.texts(), QStringList{"电脑没有安装可以打开表格文件的软件，导出的文件已保存在：\n"
                                           + QDir::toNativeSeparators(path)});
        QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
        // The file is still complete after the failed open.
        QCOMPARE(readSheet(path).at("A2"), QStringLiteral("0012"));
    }

    void writeFailure() {
        MsgScript msgs;
        // A plain file is created so that a folder path beneath it cannot be made.
        QFile blocker(dir_.filePath("a-file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        GridExport::setFolder(blocker.fileName() + "/sub");   // a folder inside a file cannot be made
        Grid g(GoodsTitles, GoodsRows);
        // On failure the path is empty, one message is shown, and nothing is opened.
        QCOMPARE(exportGrid(&g.view), QString());
        QCOMPARE(msgs.texts(), QStringList{"数据导出失败！"});
        QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
        QCOMPARE(Msg::log().last().caption, QStringLiteral("提示"));
        QVERIFY(dialogs_->openedFiles().isEmpty());
    }

    // Two exports in the same second get two files.
    void newFileEachTime() {
        Grid g(GoodsTitles, GoodsRows);
        // The two calls run back to back, so they usually fall in the same second.
        const QString a = exportGrid(&g.view);
        const QString b = exportGrid(&g.view);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        QVERIFY(a != b);
        QVERIFY(QFileInfo::exists(a) && QFileInfo::exists(b));
    }
};

QTEST_MAIN(TestExport)
#include "tst_export.moc"
