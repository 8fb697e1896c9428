/*
 * Reads one named sheet of a workbook into a Sheet of Number, Text and Empty cells, choosing the
 * reader from the file's first bytes. An .xls file goes through FreeXL, and XlsHandle closes its
 * handle on every return. An .xlsx file is opened as a zip. Its package relationships lead to the
 * workbook part, and the workbook's relationships lead to the shared strings and the worksheet
 * parts. The worksheet XML is then streamed cell by cell into rows placed by their references.
 * Every failure returns false and puts a reason into the optional why.
 */
#include "master/importreader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <freexl.h>
// Qt's own zip reader: one zip implementation in the program (QuaZip's bundled minizip
// would shadow the one libxlsxwriter writes with).
#include <QtGui/private/qzipreader_p.h>

#include <memory>

namespace Import {

// Any row or column outside the sheet, including one past the end of a short row, returns a shared
// empty cell, so callers may index freely.
const Cell& Sheet::at(int row, int col) const {
    static const Cell empty;
    if (row < 0 || row >= rows.size()) return empty;
    const Row& r = rows[row];
    return col >= 0 && col < r.size() ? r[col] : empty;
}

namespace {

bool fail(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
}

bool sameSheetName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Only trailing rows are removed; an all-empty row between data rows stays for the caller to
// handle. A row of zero cells counts as empty.
void dropTrailingEmptyRows(Sheet* s) {
    auto isEmpty = [](const Row& r) {
        for (const Cell& c : r)
            if (c.kind != Cell::Empty) return false;
        return true;
    };
    while (!s->rows.isEmpty() && isEmpty(s->rows.last())) s->rows.removeLast();
}

// ------------------------------------------------------------------ .xls (FreeXL)

struct XlsHandle {
    // Set by freexl_open. The destructor closes it, so openXls and readXls may return early
    // without leaking it.
    const void* h = nullptr;
    ~XlsHandle() { if (h) freexl_close(h); }
};

bool openXls(const QString& path, XlsHandle* x, QString* why) {
    const int rc = freexl_open(QFile::encodeName(path).constData(), &x->h);
    if (rc != FREEXL_OK) return fail(why, QStringLiteral("无法读取Excel文件（%1）").arg(rc));
    unsigned int pw = 0;
    if (freexl_get_info(x->h, FREEXL_BIFF_PASSWORD, &pw) == FREEXL_OK && pw == FREEXL_BIFF_OBFUSCATED)
        return fail(why, QStringLiteral("Excel文件有密码保护"));
    return true;
}

// A sheet whose name cannot be read still gets a null entry, which keeps each list position equal
// to the sheet number readXls selects by. A failing count gives an empty list.
QStringList xlsSheetNames(const void* h) {
    QStringList names;
    unsigned int count = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return names;
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        names.append(freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name) == FREEXL_OK && name
                         ? QString::fromUtf8(name)
                         : QString());
    }
    return names;
}

bool readXls(const QString& path, const QString& wanted, Sheet* out, QString* why) {
    XlsHandle x;
    if (!openXls(path, &x, why)) return false;
    const QStringList names = xlsSheetNames(x.h);
    int index = -1;
    for (int i = 0; i < names.size() && index < 0; ++i)
        if (sameSheetName(names[i], wanted)) index = i;
    if (index < 0) return fail(why, QStringLiteral("没有名为%1的工作表").arg(wanted));
    if (freexl_select_active_worksheet(x.h, static_cast<unsigned short>(index)) != FREEXL_OK)
        return fail(why, QStringLiteral("无法读取工作表%1").arg(wanted));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(x.h, &rows, &cols) != FREEXL_OK)
        return fail(why, QStringLiteral("无法读取工作表%1").arg(wanted));
    out->rows.clear();
    out->rows.reserve(int(rows));
    for (unsigned int r = 0; r < rows; ++r) {
        // Every row is allocated at the sheet's full width, so any cell FreeXL cannot read stays
        // Empty.
        Row row(cols);
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(x.h, r, c, &v) != FREEXL_OK) continue;
            Cell& cell = row[c];
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell.kind = Cell::Number;
                cell.number = v.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.kind = Cell::Number;
                cell.number = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            // FreeXL gives these types as text. A null text leaves the cell Empty, as do the types
            // not listed here.
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (v.value.text_value) {
                    cell.kind = Cell::Text;
                    cell.text = QString::fromUtf8(v.value.text_value);
                }
                break;
            default:
                break;
            }
        }
        out->rows.append(std::move(row));
    }
    dropTrailingEmptyRows(out);
    return true;
}

// ------------------------------------------------------------------ .xlsx (zip of XML parts)

const QString RelOfficeDocument = QStringLiteral("/officeDocument");
// Relationship types are matched by these suffixes, so any namespace URI in front of them is
// accepted.
const QString RelSharedStrings = QStringLiteral("/sharedStrings");
const QString RelWorksheet = QStringLiteral("/worksheet");

struct Relationship {
    QString type;
    QString target;   // resolved to a path inside the zip
};

// Zip entry names are matched ignoring case, and directory entries are skipped. found tells a
// missing part from an empty one, since both return an empty array.
QByteArray readPart(QZipReader& zip, const QString& name, bool* found = nullptr) {
    if (found) *found = false;
    for (const QZipReader::FileInfo& fi : zip.fileInfoList()) {
        if (!fi.isFile || fi.filePath.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (found) *found = true;
        return zip.fileData(fi.filePath);
    }
    return {};
}

// "xl/workbook.xml" + "worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml"; "/xl/a.xml" is absolute.
QString resolve(const QString& fromPart, const QString& target) {
    // A leading slash marks a package-absolute target, and zip entry names have none. cleanPath
    // folds "..", so "xl/workbook.xml" with "../docProps/app.xml" gives "docProps/app.xml".
    if (target.startsWith(u'/')) return target.mid(1);
    const int slash = fromPart.lastIndexOf(u'/');
    const QString dir = slash >= 0 ? fromPart.left(slash + 1) : QString();
    return QDir::cleanPath(dir + target);
}

// The relationships of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
QHash<QString, Relationship> readRels(QZipReader& zip, const QString& part) {
    // For the package itself part is empty, which yields "_rels/.rels". A missing rels part reads
    // as empty data and gives an empty map.
    const int slash = part.lastIndexOf(u'/');
    const QString relsName = (slash >= 0 ? part.left(slash + 1) : QString()) + QStringLiteral("_rels/")
                             + part.mid(slash + 1) + QStringLiteral(".rels");
    QHash<QString, Relationship> rels;
    QXmlStreamReader xml(readPart(zip, relsName));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"Relationship") continue;
        const QXmlStreamAttributes a = xml.attributes();
        // External targets point outside the package, so they are dropped instead of being turned
        // into zip paths by resolve.
        if (a.value(QLatin1String("TargetMode")) == u"External") continue;
        rels.insert(a.value(QLatin1String("Id")).toString(),
                    {a.value(QLatin1String("Type")).toString(),
                     resolve(part, a.value(QLatin1String("Target")).toString())});
    }
    return rels;
}

// Excel writes characters that XML cannot carry as "_xHHHH_".
QString unescapeOoxml(QString s) {
    // Without "_x" nothing can match, so the string is returned as it is. Otherwise each "_xHHHH_"
    // becomes the single UTF-16 unit with that hex code; for example "A_x000D_B" becomes A,
    // carriage return, B.
    if (!s.contains(QLatin1String("_x"))) return s;
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    int last = 0;
    for (auto it = re.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    return out;
}

// The text of a string item (<si> or <is>), standing on its start element: plain <t> or
// rich-text runs; phonetic guides (<rPh>) are not part of the value.
QString readStringItem(QXmlStreamReader& xml) {
    QString text;
    int phonetic = 0;
    // The element it started on (si or is) is remembered, so the loop stops at that element's own
    // end tag.
    const QString end = xml.name().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh") ++phonetic;
            else if (xml.name() == u"t") {
                // readElementText also consumes the closing t, so the end branch below never sees
                // it. IncludeChildElements keeps text that sits inside child elements.
                const QString t = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (phonetic == 0) text += t;
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh") --phonetic;
            else if (xml.name() == end) break;
        }
    }
    return unescapeOoxml(text);
}

// Every si is appended, even an empty one, so list index i is the string that a cell with type s
// and value i refers to.
QStringList readSharedStrings(const QByteArray& data) {
    QStringList strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si") strings.append(readStringItem(xml));
    }
    return strings;
}

// "AB12" -> column 27 (0-based); -1 when the reference has no letters.
int columnOf(QStringView ref) {
    int col = 0, letters = 0;
    for (QChar ch : ref) {
        const char16_t c = ch.toUpper().unicode();
        if (c < u'A' || c > u'Z') break;
        col = col * 26 + (c - u'A' + 1);
        if (++letters > 3) return -1;
    }
    return letters ? col - 1 : -1;
}

constexpr int MaxColumns = 16384;   // XFD, the last column Excel has

// open must succeed before read, because it fills workbookPart, the sheet list and the
// shared-strings part that read relies on. The zip stays open for the object's lifetime.
struct Xlsx {
    QZipReader zip;
    QString workbookPart;
    QList<QPair<QString, QString>> sheets;   // name, part
    QString sharedStringsPart;

    explicit Xlsx(const QString& path) : zip(path) {}

    bool open(QString* why) {
        if (!zip.isReadable() || zip.status() != QZipReader::NoError)
            return fail(why, QStringLiteral("无法读取Excel文件"));
        workbookPart = QStringLiteral("xl/workbook.xml");
        for (const Relationship& r : readRels(zip, QString()))
            if (r.type.endsWith(RelOfficeDocument)) workbookPart = r.target;
        bool found = false;
        const QByteArray book = readPart(zip, workbookPart, &found);
        if (!found) return fail(why, QStringLiteral("Excel文件缺少工作簿"));
        const QHash<QString, Relationship> rels = readRels(zip, workbookPart);
        for (const Relationship& r : rels)
            if (r.type.endsWith(RelSharedStrings)) sharedStringsPart = r.target;
        QXmlStreamReader xml(book);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != u"sheet") continue;
            QString name, id;
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                // The sheet's name attribute has no namespace, but its relationship id (r:id) has
                // one. Telling them apart by namespace keeps a plain id attribute from being
                // taken.
                if (a.name() == u"name" && a.namespaceUri().isEmpty()) name = a.value().toString();
                else if (a.name() == u"id" && !a.namespaceUri().isEmpty()) id = a.value().toString();
            }
            const Relationship r = rels.value(id);
            // Chart sheets and dialog sheets hold no cells.
            sheets.append({name, r.type.endsWith(RelWorksheet) ? r.target : QString()});
        }
        if (xml.hasError()) return fail(why, QStringLiteral("Excel文件的工作簿已损坏"));
        return true;
    }

    bool read(const QString& part, Sheet* out, QString* why) {
        QStringList strings;
        // The shared strings are parsed again on every read. A workbook without them leaves the
        // list empty, and any s cell then fails as corrupt.
        if (!sharedStringsPart.isEmpty()) strings = readSharedStrings(readPart(zip, sharedStringsPart));
        bool found = false;
        const QByteArray data = readPart(zip, part, &found);
        if (!found) return fail(why, QStringLiteral("Excel文件缺少工作表"));
        out->rows.clear();
        QXmlStreamReader xml(data);
        int rowIndex = -1;
        int colIndex = -1;
        Row current;
        // Stores the finished row at its index and pads skipped rows with empty Rows. A row with
        // no stored cell creates nothing, though a later row may still pad over it.
        auto flushRow = [&] {
            if (rowIndex < 0 || current.isEmpty()) return;
            if (out->rows.size() <= rowIndex) out->rows.resize(rowIndex + 1);
            out->rows[rowIndex] = std::move(current);
            current = Row();
        };
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"row") {
                flushRow();
                continue;
            }
            if (!xml.isStartElement()) continue;
            if (xml.name() == u"row") {
                const QXmlStreamAttributes attrs = xml.attributes();
                bool ok = false;
                const int n = attrs.value(QLatin1String("r")).toInt(&ok);
                // The r attribute is 1-based. A row without it follows the previous one, so the
                // first such row gets index 0.
                rowIndex = ok && n > 0 ? n - 1 : rowIndex + 1;
                colIndex = -1;
                current = Row();
            } else if (xml.name() == u"c") {
                const QXmlStreamAttributes attrs = xml.attributes();
                const int c = columnOf(attrs.value(QLatin1String("r")));
                colIndex = c >= 0 ? c : colIndex + 1;
                const QString type = attrs.value(QLatin1String("t")).toString();
                Cell cell;
                QString value;
                bool hasValue = false;
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isEndElement() && xml.name() == u"c") break;
                    if (!xml.isStartElement()) continue;
                    // This is the cached value. The formula's own text in f is skipped below, so a
                    // formula cell reads as its last computed result.
                    if (xml.name() == u"v") {
                        value = xml.readElementText();
                        hasValue = true;
                    } else if (xml.name() == u"is") {
                        cell.kind = Cell::Text;
                        cell.text = readStringItem(xml);
                    } else {
                        xml.skipCurrentElement();   // <f>, <extLst>
                    }
                }
                if (hasValue) {
                    // With type s the value is an index into the shared strings; an index out of
                    // range fails the whole sheet.
                    if (type == u"s") {
                        bool ok = false;
                        const int i = value.toInt(&ok);
                        if (!ok || i < 0 || i >= strings.size())
                            return fail(why, QStringLiteral("Excel文件的共享字符串已损坏"));
                        cell.kind = Cell::Text;
                        cell.text = strings[i];
                    } else if (type == u"str" || type == u"d") {
                        cell.kind = Cell::Text;
                        cell.text = unescapeOoxml(value);
                    } else if (type == u"e") {
                        // An error value (#N/A, #DIV/0!) reads as no value.
                    } else if (!value.isEmpty()) {
                        // Any other type, numbers and booleans included, is parsed as a double,
                        // and a value that does not parse is kept as text.
                        bool ok = false;
                        const double d = value.toDouble(&ok);
                        if (ok) {
                            cell.kind = Cell::Number;
                            cell.number = d;
                        } else {
                            cell.kind = Cell::Text;
                            cell.text = value;
                        }
                    }
                }
                // Empty cells take no room, and cells past the last Excel column are dropped. The
                // row grows only as far as its last stored cell, with Empty cells filling the
                // gaps.
                if (cell.kind != Cell::Empty && colIndex >= 0 && colIndex < MaxColumns) {
                    if (current.size() <= colIndex) current.resize(colIndex + 1);
                    current[colIndex] = std::move(cell);
                }
            }
        }
        if (xml.hasError()) return fail(why, QStringLiteral("Excel文件的工作表已损坏"));
        dropTrailingEmptyRows(out);
        return true;
    }
};

} // namespace

Format formatOf(const QString& path) {
    QFile f(path);
    // A file that cannot be opened is Unknown. The callers then tell a missing file from an
    // unreadable one with QFile::exists.
    if (!f.open(QIODevice::ReadOnly)) return Format::Unknown;
    const QByteArray head = f.read(8);
    // This is the compound-file signature that .xls files start with. Any zip is taken as Xlsx and
    // is rejected later by Xlsx::open if it holds no workbook part.
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1")) return Format::Xls;
    if (head.startsWith("PK\x03\x04")) return Format::Xlsx;
    return Format::Unknown;
}

bool sheetNames(const QString& path, QStringList* names, QString* why) {
    names->clear();
    switch (formatOf(path)) {
    case Format::Xls: {
        XlsHandle x;
        if (!openXls(path, &x, why)) return false;
        *names = xlsSheetNames(x.h);
        return true;
    }
    case Format::Xlsx: {
        Xlsx x(path);
        if (!x.open(why)) return false;
        for (const auto& s : x.sheets) names->append(s.first);
        return true;
    }
    case Format::Unknown:
        break;
    }
    return fail(why, QFile::exists(path) ? QStringLiteral("不是Excel文件") : QStringLiteral("文件不存在"));
}

bool readSheet(const QString& path, const QString& name, Sheet* out, QString* why) {
    out->rows.clear();
    switch (formatOf(path)) {
    case Format::Xls:
        return readXls(path, name, out, why);
    case Format::Xlsx: {
        Xlsx x(path);
        if (!x.open(why)) return false;
        for (const auto& s : x.sheets) {
            if (!sameSheetName(s.first, name)) continue;
            if (s.second.isEmpty()) return fail(why, QStringLiteral("%1不是工作表").arg(name));
            return x.read(s.second, out, why);
        }
        return fail(why, QStringLiteral("没有名为%1的工作表").arg(name));
    }
    case Format::Unknown:
        break;
    }
    return fail(why, QFile::exists(path) ? QStringLiteral("不是Excel文件") : QStringLiteral("文件不存在"));
}

} // namespace Import
