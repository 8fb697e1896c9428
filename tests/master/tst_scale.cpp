// Weighed goods and label scales: the barcode formats (13 and 18 digits, weight and amount
// labels, check digits), the line a label makes at the till and the refusals naming it, the
// goods editor's PLU, the import's 计重 and PLU columns, the PLU file for the scale's software,
// and the settings window 条码秤设置.
#include "ui/master/goods.h"
#include "domain/master/importer.h"
#include "domain/master/scale.h"
#include "ui/master/scalewindow.h"
#include "ui/slips/settlepanel.h"
#include "ui/slips/slipwindow.h"
#include "ui/slips/tillwindow.h"
#include "data/dataset.h"
#include "data/session.h"
#include "ui/datagrid.h"
#include "support/testkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(Scale::Format)

namespace {

// The EAN rule, written out: from the right, the digits weigh 3, 1, 3, …
QString withCheck(const QString& digits) {
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i) {
        const int fromRight = int(digits.size()) - i;
        sum += digits[i].digitValue() * (fromRight % 2 == 1 ? 3 : 1);
    }
    return digits + QString::number((10 - sum % 10) % 10);
}

QString badCheck(const QString& digits) {
    QString c = withCheck(digits);
    c.back() = QChar(u'0' + (c.back().digitValue() + 1) % 10);
    return c;
}

Scale::Format format(const char* name, int length, const char* flag, int plu, Scale::Part first, Scale::Part second,
                     bool check) {
    Scale::Format f;
    f.name = QString::fromUtf8(name);
    f.length = length;
    f.flag = QString::fromUtf8(flag);
    f.pluDigits = plu;
    f.first = first;
    f.second = second;
    f.checkDigit = check;
    return f;
}

const Scale::Part W53{Scale::Weight, 5, 3}, A52{Scale::Amount, 5, 2}, None{};

// The shop's four formats: weight and amount labels of 13 digits, both on 18, and 18 without
// a check digit.
QList<Scale::Format> shopFormats() {
    return {format("13位重量码", 13, "27", 5, W53, None, true), format("13位金额码", 13, "28", 5, A52, None, true),
            format("18位金额重量码", 18, "29", 5, A52, W53, true),
            format("18位无校验码", 18, "30-39", 6, W53, A52, false)};
}

void saveShopFormats() {
    for (const Scale::Format& f : shopFormats()) {
        const Words::Saved s = Scale::saveFormat(f, std::nullopt);
        if (const auto* r = std::get_if<Words::Refusal>(&s)) QFAIL(qPrintable(r->text));
    }
}

// Apples by the kilogram, pork by the 斤, sweets with no price yet.
void weighedShelf() {
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, xjls, kcsl, kcjg, jz, plu) values "
                 "('水果', 'PG', '苹果', '公斤', ?, ?, ?, 1, 12), ('肉类', 'ZR', '猪肉', '斤', ?, ?, ?, 1, 345), "
                 "('散货', 'TG', '散装糖果', '公斤', 0, 0, 0, 1, 7), ('饮料', 'KKKL', '可口可乐', '瓶', ?, 0, 0, 0, 0)",
                 {R("6.8"), R("20"), R("4"), R("15"), R("50"), R("10"), R("3")});
}

template <class W> std::unique_ptr<SlipWindow> open() {
    auto w = std::make_unique<W>();
    w->show();
    QApplication::setActiveWindow(w.get());
    QTest::qWait(0);
    w->box("jsr")->setText("王小明");
    return w;
}

void scanInto(SlipWindow& w, const QString& code) {
    QLineEdit* txm = w.box("txm");
    txm->setFocus();
    typeText(txm, code);
    pressKey(txm, Qt::Key_Return);
}

QStringList lines(const SlipWindow& w) {
    QStringList out;
    Dataset* ds = w.lineDataset();
    for (int i = 0; i < ds->recordCount(); ++i)
        out << ds->textAt(i, "ppgg") + " " + ds->textAt(i, "sl") + ds->textAt(i, "dw") + "×" + ds->decAt(i, "jg").format00() +
                   "=" + ds->decAt(i, "je").format00();
    return out;
}

QString gb(const QByteArray& b) {
    QStringDecoder d("GB18030");
    return d.decode(b);
}

} // namespace

class TestScale : public QObject {
    Q_OBJECT
private slots:
    void init() { Session::set("系统管理员", true, true); }

    // A scanned code against the shop's formats, and the line it makes at the till.
    void labels_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("line");      // goods quantity [amount], or "" for no label
        QTest::addColumn<QString>("refusal");
        QTest::newRow("13, weight in grams") << withCheck("270001201234") << "苹果 1.234" << "";
        QTest::newRow("13, weight of goods sold by the 斤") << withCheck("270034500500") << "猪肉 1" << "";
        QTest::newRow("13, amount in fen") << withCheck("280001201020") << "苹果 1.5 10.20" << "";
        QTest::newRow("13, amount that does not divide") << withCheck("280001201000") << "苹果 1.471 10.00" << "";
        QTest::newRow("18, amount and weight") << withCheck("29000120085001250") << "苹果 1.25 8.50" << "";
        QTest::newRow("18, no check digit, range flag") << "370003450100003000" << "猪肉 2 30.00" << "";
        QTest::newRow("bad check digit, 13") << badCheck("270001201234") << ""
                                             << "条码秤标签 " + badCheck("270001201234") + " 的校验位不对！";
        QTest::newRow("bad check digit, 18") << badCheck("29000120085001250") << ""
                                             << "条码秤标签 " + badCheck("29000120085001250") + " 的校验位不对！";
        QTest::newRow("unknown PLU") << withCheck("270009901234") << ""
                                     << "条码秤标签 " + withCheck("270009901234") + " 的PLU号 99 没有对应的商品！";
        QTest::newRow("weight of 0") << withCheck("270001200000") << ""
                                     << "条码秤标签 " + withCheck("270001200000") + " 的重量为零！";
        QTest::newRow("amount label of goods without a price")
            << withCheck("280000701000") << ""
            << "商品“散装糖果”的零售单价为零，不能由标签 " + withCheck("280000701000") + " 的金额算出数量！";
        QTest::newRow("a shop's own EAN-13") << "6901234567892" << "" << "";
        QTest::newRow("a label's flag, twelve digits") << "270001201234" << "" << "";
    }
    void labels() {
        QFETCH(QString, code);
        QFETCH(QString, line);
        QFETCH(QString, refusal);
        TestDb db;
        weighedShelf();
        saveShopFormats();
        const Scale::TillScan s = Scale::atTill(code);
        QCOMPARE(s.refusal, refusal);
        QString made;
        if (s.sale) {
            made = s.sale->goods.name + " " + s.sale->quantity.toString();
            if (s.sale->amount) made += " " + s.sale->amount->format00();
        }
        QCOMPARE(made, line);
        QCOMPARE(s.isLabel(), !line.isEmpty() || !refusal.isEmpty());
        // A real EAN-13 passes the same check-digit rule.
        QCOMPARE(Scale::checkDigit(u"690123456789"), 2);
    }

    // A format whose parts do not add up to its length, or is otherwise unusable, is refused
    // naming its box; one whose labels another format would read too is refused on save.
    void formatRefusals_data() {
        QTest::addColumn<Scale::Format>("f");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("box");
        QTest::newRow("no name") << format("", 13, "2", 5, A52, None, true) << "格式名称不可为空！" << "mc";
        QTest::newRow("length 14") << format("x", 14, "2", 5, A52, None, true) << "条码长度只可为13或18位！" << "tmcd";
        QTest::newRow("flag with a letter") << format("x", 13, "2A", 4, A52, None, true)
                                            << "标志位只可为1至3位数字（如2、21），或同样位数的一段范围（如20-29）！" << "bzw";
        QTest::newRow("range the wrong way") << format("x", 13, "29-20", 5, A52, None, true)
                                             << "标志位只可为1至3位数字（如2、21），或同样位数的一段范围（如20-29）！" << "bzw";
        QTest::newRow("PLU of 7") << format("x", 13, "2", 7, {Scale::Amount, 4, 2}, None, false) << "PLU位数只可为1至6位！"
                                  << "pluws";
        QTest::newRow("more decimals than digits") << format("x", 13, "2", 5, {Scale::Amount, 2, 3}, None, true)
                                                   << "第一段小数位只可为0至4位，且不多于其位数！" << "xs1";
        QTest::newRow("two weights") << format("x", 18, "2", 6, W53, W53, true) << "两段内容不可相同！" << "nr2";
        QTest::newRow("parts short of 13") << format("x", 13, "2", 5, A52, None, false)
                                           << "标志位、PLU、各段与校验位共11位，与条码长度13位不符！" << "tmcd";
    }
    void formatRefusals() {
        QFETCH(Scale::Format, f);
        QFETCH(QString, text);
        QFETCH(QString, box);
        const std::optional<Words::Refusal> r = Scale::checkFormat(f);
        QVERIFY(r);
        QCOMPARE(r->text, text);
        QCOMPARE(r->field, box);
    }

    // Formats are kept in the shop's database; flags that overlap on one length are refused.
    void savedFormats() {
        TestDb db;
        saveShopFormats();
        QCOMPARE(Scale::formats().size(), 4);
        const Words::Saved clash = Scale::saveFormat(format("又一个", 13, "2", 6, W53, None, true), std::nullopt);
        QVERIFY(std::holds_alternative<Words::Refusal>(clash));
        QCOMPARE(std::get<Words::Refusal>(clash).text, QString("标志位与格式“13位重量码”重叠，同一条码不知按哪个格式读！"));
        // The same flag on the other length reads other labels.
        QVERIFY(std::holds_alternative<qint64>(Scale::saveFormat(format("18位重量码", 18, "27", 6, W53, A52, false), std::nullopt)));
        // A format rewritten keeps its own flag.
        const qint64 first = TestDb::scalar("select min(id) from tmcgs").toLongLong();
        QVERIFY(std::holds_alternative<qint64>(Scale::saveFormat(format("改名", 13, "27", 5, W53, None, true), first)));
        QCOMPARE(TestDb::scalar("select mc from tmcgs where id=?", {first}).toString(), QString("改名"));
        Scale::deleteFormat(first);
        QCOMPARE(TestDb::count("tmcgs"), 4);
    }

    // At the counter a label is a line at once: its weight, and the label's amount when it
    // carries one. A label refused says why and adds nothing; a label is not taken by the
    // other slip windows, nor as an amount handed over in the settle panel.
    void atTheTill() {
        TestDb db(QDate(2024, 3, 15));
        MsgScript msgs;
        weighedShelf();
        saveShopFormats();
        auto w = open<TFtjxsd1>();
        scanInto(*w, withCheck("270001201234"));
        scanInto(*w, withCheck("280001201000"));
        scanInto(*w, withCheck("29000120085001250"));
        QCOMPARE(lines(*w), (QStringList{"苹果 1.234公斤×6.80=8.39", "苹果 1.471公斤×6.80=10.00", "苹果 1.25公斤×6.80=8.50"}));
        QCOMPARE(w->box("sl")->text(), QString("1"));   // the next goods start from one piece
        QCOMPARE(msgs.texts(), QStringList());

        scanInto(*w, badCheck("270001201234"));
        scanInto(*w, withCheck("270009901234"));
        QCOMPARE(msgs.texts(), (QStringList{"条码秤标签 " + badCheck("270001201234") + " 的校验位不对！",
                                            "条码秤标签 " + withCheck("270009901234") + " 的PLU号 99 没有对应的商品！"}));
        QCOMPARE(w->lineDataset()->recordCount(), 3);
        QCOMPARE(w->box("txm")->text(), QString());

        // Scanned into the settle panel's cash: refused, nothing saved.
        msgs.clear();
        DialogScript dialogs;
        QString handed = withCheck("270001201234");
        dialogs.on<TFjs1>([&](TFjs1& p) {
            p.amountBox("现金")->setText(handed);
            p.confirm();
        });
        w->button("BB4")->click();
        QCOMPARE(msgs.texts(), QStringList{"“现金”中是条码秤标签 " + withCheck("270001201234") + "，请扫入“编码”！"});
        QCOMPARE(TestDb::count("xsglz"), 0);
        handed = "30";
        w->button("BB4")->click();
        QCOMPARE(TestDb::scalar("select hjje from xsglz").toLongLong(), D("26.89").raw());
        QCOMPARE(TestDb::scalar("select sum(sl) from xsfx").toLongLong(), D("3.955").raw());
        QCOMPARE(TestDb::scalar("select kcsl from sp where plu=12").toLongLong(), D("16.045").raw());

        msgs.clear();
        auto p = open<TFtjpfd1>();
        scanInto(*p, withCheck("270001201234"));
        QCOMPARE(msgs.texts(), QStringList{"条码秤标签只可在零售单中使用！"});
        QCOMPARE(p->lineDataset()->recordCount(), 0);
    }

    // The goods editor keeps 计重 and the PLU; a PLU is one goods row's only.
    void goodsEditor() {
        TestDb db;
        MsgScript msgs;
        weighedShelf();
        TFtjsp1 ed;
        ed.prepareAdd();
        ed.field("lb")->setText("水果");
        ed.field("ppgg")->setText("香蕉");
        ed.field("dw")->setText("公斤");
        ed.weighedBox()->setChecked(true);
        ed.field("plu")->setText("12");
        ed.save();
        QCOMPARE(msgs.texts(), QStringList{"PLU号已被商品“苹果”使用！"});
        QCOMPARE(TestDb::count("sp", "ppgg='香蕉'"), 0);
        ed.field("plu")->setText("13");
        ed.save();
        QCOMPARE(TestDb::scalar("select jz || '/' || plu from sp where ppgg='香蕉'").toString(), QString("1/13"));

        // Modified: the PLU it has stays its own; cleared, it has none.
        Dataset ds("goods");
        ds.open(Sql::Select("select * from sp where ppgg='苹果'"));
        TFtjsp1 mod(nullptr, &ds);
        mod.prepareModify();
        QVERIFY(mod.weighedBox()->isChecked());
        QCOMPARE(mod.field("plu")->text(), QString("12"));
        mod.save();
        QCOMPARE(TestDb::scalar("select plu from sp where ppgg='苹果'").toLongLong(), 12);
        TFtjsp1 again(nullptr, &ds);
        again.prepareModify();
        again.field("plu")->clear();
        again.weighedBox()->setChecked(false);
        again.save();
        QCOMPARE(TestDb::scalar("select jz || '/' || plu from sp where ppgg='苹果'").toString(), QString("0/0"));
        QCOMPARE(msgs.texts().size(), 1);
    }

    // The import takes 计重 and PLU号 when the sheet has them; a PLU already given is refused
    // naming its row, and nothing is added.
    void importColumns() {
        TestDb db;
        weighedShelf();
        const Import::Target& t = *Import::target("sp");
        auto sheetOf = [](const QStringList& headings, const QList<QStringList>& rows) {
            Import::Sheet s;
            QList<QStringList> all{headings};
            all << rows;
            for (int r = 0; r < all.size(); ++r) {
                Import::Row row;
                row.number = r;
                for (int c = 0; c < all[r].size(); ++c)
                    if (!all[r][c].isEmpty()) row.cells.append({c, Import::Cell{Import::Cell::Text, 0, all[r][c]}});
                s.rows << row;
            }
            return s;
        };
        const QStringList heads{"类别", "编码", "商品名称", "单位", "采购单价", "批发单价", "零售单价", "库存数量",
                                "库存单价", "库存金额", "数量提成", "金额提成", "商品描述", "备注", "计重", "PLU号"};
        auto goods = [](const char* name, const char* weighed, const char* plu) {
            return QStringList{"水果", "", QString::fromUtf8(name), "公斤", "", "", "8", "", "", "", "", "", "", "",
                               QString::fromUtf8(weighed), QString::fromUtf8(plu)};
        };
        Import::Result r = Import::importSheet(t, sheetOf(heads, {goods("梨", "是", "20"), goods("桃", "否", "12")}));
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QString("第3行“PLU号”列：PLU号12已有商品使用"));
        r = Import::importSheet(t, sheetOf(heads, {goods("梨", "是", "20"), goods("桃", "", ""), goods("李", "1", "20")}));
        QCOMPARE(r.error, QString("第4行“PLU号”列：PLU号20已有商品使用"));
        r = Import::importSheet(t, sheetOf(heads, {goods("梨", "是", "20"), goods("桃", "", "")}));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(TestDb::scalar("select jz || '/' || plu from sp where ppgg='梨'").toString(), QString("1/20"));
        QCOMPARE(TestDb::scalar("select jz || '/' || plu from sp where ppgg='桃'").toString(), QString("0/0"));
        // The same sheet again skips its rows, PLU and all.
        r = Import::importSheet(t, sheetOf(heads, {goods("梨", "是", "20")}));
        QVERIFY2(r.ok && r.skipped == 1, qPrintable(r.error));
        // Sheets made from the older template have neither column.
        r = Import::importSheet(t, sheetOf(heads.mid(0, 14), {goods("杏", "", "").mid(0, 14)}));
        QVERIFY2(r.ok && r.added == 1, qPrintable(r.error));
        r = Import::importSheet(t, sheetOf(heads, {goods("杏2", "也许", "")}));
        QCOMPARE(r.error, QString("第2行“计重”列：只能是“是”或“否”"));
    }

    // The PLU file for the scale's software: the goods with a PLU, weighed ones by the kg.
    void pluFile() {
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        weighedShelf();
        TestDb::exec("insert into sp (lb, txm, ppgg, dw, xjls, jz, plu) values ('饮料', 'KL,2', '可乐\"大\"瓶', '瓶', ?, 0, 5)",
                     {R("4.5")});
        const QList<Scale::PluRow> rows = Scale::pluRows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(gb(Scale::pluCsv(rows)),
                 QString("PLU,编码,品名,单价,单位,计重\r\n"
                         "5,\"KL,2\",\"可乐\"\"大\"\"瓶\",4.50,瓶,0\r\n"
                         "7,TG,散装糖果,0.00,kg,1\r\n"
                         "12,PG,苹果,6.80,kg,1\r\n"
                         "345,ZR,猪肉,30.00,kg,1\r\n"));
        const QByteArray fixed = Scale::pluFixedWidth(rows);
        const QList<QByteArray> lines = fixed.split('\n');
        QCOMPARE(lines.size(), 5);   // four lines and the end
        for (int i = 0; i < 4; ++i) QCOMPARE(lines[i].size(), 6 + 1 + 13 + 1 + 24 + 1 + 10 + 1 + 4 + 1 + 1 + 1);
        QCOMPARE(gb(lines[3]), "000345 ZR" + QString(12, ' ') + "猪肉" + QString(26, ' ') + "30.00 kg" + QString(3, ' ') + "1\r");

        // Through the settings window, into a file of the chosen kind.
        QTemporaryDir dir;
        TFtmcsz1 w;
        dialogs.answerFile(dir.filePath("plu.txt"));
        w.findChild<QPushButton*>("dcplu")->click();
        QFile f(dir.filePath("plu.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), fixed);
        QCOMPARE(msgs.last(), "已导出4个商品的PLU到：\n" + QDir::toNativeSeparators(dir.filePath("plu.txt")));
        TestDb::exec("update sp set plu=0");
        w.findChild<QPushButton*>("dcplu")->click();
        QCOMPARE(msgs.last(), QString("没有设有PLU号的商品可导出！"));
    }

    // 条码秤设置: a format typed into the boxes is saved or refused naming its box; the trial
    // box reads a label as the till will.
    void settingsWindow() {
        TestDb db;
        MsgScript msgs;
        weighedShelf();
        TFtmcsz1 w;
        w.show();
        QApplication::setActiveWindow(&w);
        QCOMPARE(w.dataset()->recordCount(), 0);
        w.nameBox()->setText("大华13位");
        w.flagBox()->setText("2");
        w.pluBox()->setValue(5);
        w.whatBox(0)->setCurrentText("重量");
        w.digitsBox(0)->setValue(5);
        w.decimalsBox(0)->setValue(3);
        w.checkDigitBox()->setChecked(false);
        w.save();
        QCOMPARE(msgs.last(), QString("标志位、PLU、各段与校验位共11位，与条码长度13位不符！"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.lengthBox()));
        w.digitsBox(0)->setValue(6);
        w.checkDigitBox()->setChecked(true);
        w.save();
        QCOMPARE(msgs.last(), QString("条码格式保存成功！"));
        QCOMPARE(w.dataset()->recordCount(), 1);
        QCOMPARE(w.grid()->model()->index(0, 4).data().toString(), QString("重量 6位（3位小数）"));
        w.trialBox()->setText(withCheck("200012001500"));
        QCOMPARE(w.trialResult()->text(), QString("苹果 数量 1.5公斤"));
        w.trialBox()->setText("6901234567892");
        QCOMPARE(w.trialResult()->text(), QString("不是已设置格式的条码秤标签"));
        msgs.answer(true);
        w.remove();
        QCOMPARE(TestDb::count("tmcgs"), 0);
    }

    // KXR_SCREENSHOTS=<folder> writes scale-formats.png (条码秤设置 with the shop's formats and
    // a label read) there.
    void screenshot() {
        const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
        if (folder.isEmpty()) QSKIP("set KXR_SCREENSHOTS to write the README picture");
        TestDb db;
        weighedShelf();
        saveShopFormats();
        TFtmcsz1 w;
        w.show();
        w.trialBox()->setText(withCheck("29000120085001250"));
        QApplication::processEvents();
        QDir().mkpath(folder);
        QVERIFY(w.grab().save(folder + "/scale-formats.png"));
    }
};

QTEST_MAIN(TestScale)
#include "tst_scale.moc"
