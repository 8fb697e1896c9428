// Pinyin initials.
#include "domain/master/pinyin.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

// Each slot ending in _data fills a table of rows. Qt Test then runs the slot of the same name
// without the suffix once per row, and that slot reads the row's columns with QFETCH.
class TstPinyin : public QObject {
    Q_OBJECT
private slots:
    void initials_data();
    void initials();
    void commonGoodsWords_data();
    void commonGoodsWords();
    void lengthLimit_data();
    void lengthLimit();
    void gbkBytesStayInTheirTables_data();
    void gbkBytesStayInTheirTables();
    void everyGb2312CharacterGivesOneLetter();
    void barcodesKeptByBatchCodes_data();
    void barcodesKeptByBatchCodes();
    void tablesMatchGenerator();
};

void TstPinyin::initials_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    // The source literals are UTF-8, so both columns go through fromUtf8. The tag names the row in
    // failure output.
    auto row = [](const char* tag, const char* text, const char* code) {
        QTest::newRow(tag) << QString::fromUtf8(text) << QString::fromUtf8(code);
    };
    // Edge cases of the Part.
    row("category", "商品类别", "SPLB");
    row("latin and digits", "abc 12", "ABC 12");
    row("mixed", "Coca可乐 500ml", "COCAKL 500ML");
    // A character with no reading contributes nothing, so non-empty input can yield an empty code.
    row("symbol only", "※", "");
    row("symbols among", "※可※乐※", "KL");
    row("empty", "", "");
    // Telling rows of the reading table.
    row("shang", "商", "S");
    row("pin", "品", "P");
    row("lei", "类", "L");
    row("bie", "别", "B");
    row("zhang", "张", "Z");
    row("san", "三", "S");
    // Single-byte characters are all kept, only a-z change case.
    row("punctuation", "a-b_c.d/e(f)?!", "A-B_C.D/E(F)?!");
    row("tab kept", "a\tb", "A\tB");
    // Full-width ASCII (row 0xA3) folds without case change.
    row("full-width digits", "１２３", "123");
    row("full-width letters", "ａｂｃＡＢＣ", "abcABC");
    row("full-width punctuation", "（！）", "(!)");
    row("full-width in name", "可乐ｍｌ５００", "KLml500");
    // Row 0xA2: the numbers give their digits.
    row("roman", "ⅰⅹⅫ", "11012");
    row("full stop numbers", "⒈⒛", "120");
    row("parenthesised", "⑴⒇", "120");
    row("circled", "①⑩", "110");
    row("chinese parenthesised", "㈠㈩", "110");
    // Row 0xA6: Greek letters give their transliteration, other cells nothing.
    row("greek capitals", "ΑΘΦΧΨΩ", "ATHPHKHPSO");
    row("greek small", "αβγηθω", "ABGETHO");
    row("vertical forms", "︵︶", "");
    // Other rows without readings: symbols, kana, Cyrillic, box drawing, tone-marked letters.
    row("kana", "あア", "");
    row("cyrillic", "Дд", "");
    row("box drawing", "┌┐", "");
    row("tone letters", "āé", "");
    // Outside GBK: adds nothing, and a real question mark stays.
    row("emoji", "a😀b", "AB");
    row("outside gbk", "可ă乐", "KL");
    row("question mark", "a?b", "A?B");
    row("question mark beside foreign", "?😀?", "??");
    // € is kept, matching the single byte 0x80 in the byte-level test below.
    row("euro sign", "5€", "5€");
    // Lone surrogates are added with QChar because a UTF-8 literal cannot hold them. They are
    // dropped, and the characters after them are still read.
    QTest::newRow("lone surrogates") << (QString("x") + QChar(0xD800) + "y" + QChar(0xDC00) + QString::fromUtf8("商"))
                                     << QString("XYS");
}

void TstPinyin::initials() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    QCOMPARE(pinyinInitials(text), code);
}

void TstPinyin::commonGoodsWords_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("code");
    const char* rows[][2] = {
        {"可口可乐", "KKKL"}, {"矿泉水", "KQS"}, {"洗衣粉", "XYF"}, {"方便面", "FBM"}, {"牙膏", "YG"},
        {"饼干", "BG"}, {"火腿肠", "HTC"}, {"酱油", "JY"}, {"啤酒", "PJ"}, {"卫生纸", "WSZ"},
        {"打火机", "DHJ"}, {"巧克力", "QKL"}, {"纯净水", "CJS"}, {"康师傅", "KSF"}, {"王老吉", "WLJ"},
        {"绿茶", "LC"}, {"称重", "CZ"}, {"重量", "ZL"}, {"乐百氏", "LBS"}, {"散装", "SZ"}, {"薄荷糖", "BHT"},
        // Polyphonic characters read as in the word: the phrase table.
        {"银行", "YH"}, {"长城", "CC"}, {"调味料", "TWL"}, {"重庆", "CQ"}, {"茄子", "QZ"},
        {"长城干红", "CCGH"}, {"长寿面", "CSM"}, {"长虹电视", "CHDS"}, {"重庆火锅底料", "CQHGDL"}, {"银行卡", "YHK"},
        {"行长", "HZ"}, {"音乐盒", "YYH"},
        // Alone, a character keeps its usual reading; words around latin letters and digits.
        {"长", "Z"}, {"行", "X"}, {"儿童", "ET"}, {"长城ABC银行", "CCABCYH"}, {"5L长城", "5LCC"},
    };
    for (auto& r : rows) QTest::newRow(r[0]) << QString::fromUtf8(r[0]) << QString::fromUtf8(r[1]);
    // A word that runs across the encoder's 64-character chunks.
    QTest::newRow("word across a chunk") << QString(63, u'x').replace(u'x', QChar(0x5546)) + QString::fromUtf8("长城")
                                        << QString(63, u'S') + QStringLiteral("CC");
}

void TstPinyin::commonGoodsWords() {
    QFETCH(QString, word);
    QFETCH(QString, code);
    QCOMPARE(pinyinInitials(word), code);
}

void TstPinyin::lengthLimit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<QString>("code");
    QString chinese300;
    for (int k = 0; k < 100; ++k) chinese300 += QString::fromUtf8("商品类");
    // The limit counts output characters: 85 repeats of "SPL" are 255 letters, taken from 300
    // input characters.
    QTest::newRow("300 chinese -> 255") << chinese300 << 255 << QString("SPL").repeated(85);
    // This row expects the same result as an explicit 255, which shows the default limit is 255.
    QTest::newRow("default limit") << chinese300 << -1 << QString("SPL").repeated(85);
    QTest::newRow("300 latin -> 255") << QString(300, u'x') << 255 << QString(255, u'X');
    QTest::newRow("shorter than limit") << QString::fromUtf8("商品") << 255 << QString("SP");
    QTest::newRow("limit 3") << QString::fromUtf8("商品类别") << 3 << QString("SPL");
    // α gives A and θ gives TH. With a limit of 2 the result is AT, so the cut falls inside a
    // multi-letter reading, not between whole readings.
    QTest::newRow("cut inside a transliteration") << QString::fromUtf8("αθ") << 2 << QString("AT");
    QTest::newRow("cut inside a number") << QString::fromUtf8("①⑩") << 2 << QString("11");
    // A limit of zero or below yields an empty string.
    QTest::newRow("limit 0") << QString::fromUtf8("商品") << 0 << QString();
    QTest::newRow("negative limit") << QString::fromUtf8("商品") << -5 << QString();
}

void TstPinyin::lengthLimit() {
    QFETCH(QString, text);
    QFETCH(int, maxLen);
    QFETCH(QString, code);
    // A limit of -1 marks rows that call the one-argument overload, so the default itself is
    // exercised.
    const QString got = maxLen == -1 ? pinyinInitials(text) : pinyinInitials(text, maxLen);
    QCOMPARE(got, code);
}

// Any byte sequence walks inside the tables: bytes past the last lead (0xFF), leads without
// their trail, and U+F8F5 (0xFF of code page 936) give nothing.
void TstPinyin::gbkBytesStayInTheirTables_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("code");
    QTest::newRow("0xFF then a trail") << QByteArray("\xff\xa1") << QString();
    // ASCII after an unusable 0xFF is still read and uppercased.
    QTest::newRow("0xFF then ascii") << QByteArray("\xff" "A") << QStringLiteral("A");
    QTest::newRow("0xFF at the end") << QByteArray("a\xff") << QStringLiteral("A");
    QTest::newRow("last cell") << QByteArray("\xfe\xfe") << QString();
    QTest::newRow("lead without trail") << QByteArray("\xb3") << QString();
    // The lead byte is dropped, and the byte below the trail range is then read on its own, so the
    // space survives.
    QTest::newRow("lead before a low byte") << QByteArray("\xb3\x20") << QStringLiteral(" ");
    QTest::newRow("trail 0x7F") << QByteArray("\xb3\x7f") << QString();
    QTest::newRow("euro") << QByteArray("\x80") << QStringLiteral("€");
    QTest::newRow("shang pin") << QByteArray("\xc9\xcc\xc6\xb7") << QStringLiteral("SP");
}

void TstPinyin::gbkBytesStayInTheirTables() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, code);
    QCOMPARE(pinyinInitialsOfGbk(bytes), code);
    // The same rule is checked through the QString entry point. The characters around the U+F8F5
    // pair still give their letters.
    QCOMPARE(pinyinInitials(QString::fromUtf8("a") + QChar(0xF8F5) + QChar(0xF8F5) + QString::fromUtf8("商")), QStringLiteral("AS"));
}

// Every Chinese character of GB2312 (rows 0xB0-0xF7) has a reading: one letter, never I, U or V.
void TstPinyin::everyGb2312CharacterGivesOneLetter() {
    int characters = 0;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            // The only gap inside the scanned rows.
            if (lead == 0xD7 && trail > 0xF9) continue;   // D7FA-D7FE are not assigned
            const char bytes[2] = {char(lead), char(trail)};
            // A fresh decoder for each cell keeps an error state from one cell from leaking into
            // the checks for the next.
            QStringDecoder decoder("GBK");
            const QString ch = decoder.decode(QByteArrayView(bytes, 2));
            QVERIFY(!decoder.hasError());
            const QString code = pinyinInitials(ch);
            // The lead, the trail in hex and the decoded character form the failure message, which
            // locates the offending cell.
            const QString where = QString("%1%2 %3").arg(lead, 2, 16).arg(trail, 2, 16).arg(ch);
            QVERIFY2(code.size() == 1 && code[0] >= u'A' && code[0] <= u'Z', qPrintable(where));
            // No Mandarin pinyin syllable is written starting with i, u or ü (v), so one of these
            // letters would show a bad reading.
            QVERIFY2(code != u"I" && code != u"U" && code != u"V", qPrintable(where));
            ++characters;
        }
    }
    // 72 leads (0xB0 to 0xF7) times 94 trails (0xA1 to 0xFE) make 6768 cells. Less the 5 skipped
    // cells, that leaves 6763.
    QCOMPARE(characters, 6763);
}

// "批量生成拼音码" keeps a code of digits only: a barcode the shop has scanned in.
void TstPinyin::barcodesKeptByBatchCodes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("result");
    QTest::newRow("barcode") << "6901234567892" << "6901234567892";
    // Surrounding blanks do not stop a digits-only code from being kept, and they are kept too.
    QTest::newRow("barcode with blanks") << " 6901234567892 " << " 6901234567892 ";
    QTest::newRow("old initials") << "ZCGH" << "CCGH";
    // A single letter among the digits is enough for the code to be regenerated from the name.
    // Likewise an empty code is replaced.
    QTest::newRow("digits and letters") << "690A" << "CCGH";
    QTest::newRow("empty") << "" << "CCGH";
}

void TstPinyin::barcodesKeptByBatchCodes() {
    QFETCH(QString, code);
    QFETCH(QString, result);
    // The name is fixed, so every replaced code must equal that name's word-aware initials, CCGH.
    QCOMPARE(regeneratedCode(QString::fromUtf8("长城干红"), code), result);
}

// tools/gen_pinyin_table.py reproduces the committed tables byte for byte.
void TstPinyin::tablesMatchGenerator() {
    const QString python = QStandardPaths::findExecutable("python3");
    // Each missing tool or data file skips the test, so machines without them still pass the
    // suite.
    if (python.isEmpty()) QSKIP("python3 is not installed");
    const QString unihan = "/usr/share/unicode/Unihan_Readings.txt.bz2";
    if (!QFile::exists(unihan)) QSKIP("Unihan_Readings.txt.bz2 (package unicode-data) is not installed");
    const QString words = "/usr/share/rime-data/pinyin_simp.dict.yaml";
    if (!QFile::exists(words)) QSKIP("pinyin_simp.dict.yaml (package rime-data-pinyin-simp) is not installed");

    // The source tree comes from a compile-time definition, so the script and committed tables are
    // found whatever the working directory is.
    const QString source = QStringLiteral(KXR_SOURCE_DIR);
    // Output goes to a temporary directory, so the committed tables are never overwritten; the
    // directory is removed when it goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess proc;
    proc.start(python, {source + "/tools/gen_pinyin_table.py", "--unihan", unihan, "--words", words, "-o",
                        dir.filePath("pinyin_table.inc"), "--phrases-output", dir.filePath("pinyin_phrases.inc")});
    // The generator gets two minutes; waitForFinished returns false on timeout, which fails the
    // test.
    QVERIFY(proc.waitForFinished(120000));
    // A crash or a non-zero exit fails the test with the script's standard error as the message.
    QVERIFY2(proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0,
             proc.readAllStandardError().constData());

    for (const char* name : {"pinyin_table.inc", "pinyin_phrases.inc"}) {
        QFile a(source + "/src/domain/master/" + name), b(dir.filePath(name));
        QVERIFY(a.open(QIODevice::ReadOnly));
        QVERIFY(b.open(QIODevice::ReadOnly));
        const QByteArray committed = a.readAll(), fresh = b.readAll();
        // The first line names the sources' versions; other sources are a reason to
        // regenerate, not a fault of the committed table.
        if (committed.left(committed.indexOf('\n')) != fresh.left(fresh.indexOf('\n')))
            QSKIP(qPrintable(QStringLiteral("installed sources differ from those of %1: regenerate it").arg(name)));
        // Only when the header lines agree does any byte difference count as a failure.
        QVERIFY2(committed == fresh, qPrintable(QStringLiteral("src/domain/master/%1 differs from the generator's output").arg(name)));
    }
}

// No QApplication is created; these tests need no GUI or event loop.
QTEST_APPLESS_MAIN(TstPinyin)
#include "tst_pinyin.moc"
