#include "print/printface.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QSet>
#include <QtEndian>

#include <hb.h>

#include <array>

namespace Print {
namespace {

// Every table an OpenType font may carry, but cmap and name (made anew), GSUB (its substitutes
// are what a PDF cannot name) and DSIG (it signed the font as it was).
const char* const KeptTables[] = {
    "BASE", "CBDT", "CBLC", "CFF ", "CFF2", "COLR", "CPAL", "EBDT", "EBLC", "EBSC", "GDEF", "GPOS", "HVAR",
    "JSTF", "LTSH", "MATH", "MERG", "MVAR", "OS/2", "PCLT", "STAT", "SVG ", "VDMX", "VORG", "VVAR", "avar",
    "cvar", "cvt ", "fpgm", "fvar", "gasp", "glyf", "gvar", "hdmx", "head", "hhea", "hmtx", "kern", "loca",
    "maxp", "meta", "post", "prep", "sbix", "vhea", "vmtx"};

hb_tag_t tagOf(const char* t) { return HB_TAG(t[0], t[1], t[2], t[3]); }

hb_blob_t* blobOf(const QByteArray& bytes) {
    if (bytes.isEmpty()) return hb_blob_get_empty();
    auto* owner = new QByteArray(bytes);
    return hb_blob_create(owner->constData(), unsigned(owner->size()), HB_MEMORY_MODE_READONLY, owner,
                          [](void* p) { delete static_cast<QByteArray*>(p); });
}

// How surely a character is the one a shop's text means by its glyph: what is typed on a
// keyboard, then ideographs and full-width forms, then CJK punctuation; radicals, compatibility
// forms and the rest last.
int rank(uint u) {
    if (u >= 0x20 && u <= 0x7e) return 4;
    if ((u >= 0x4e00 && u <= 0x9fff) || (u >= 0x3400 && u <= 0x4dbf) || (u >= 0x20000 && u <= 0x3134f)
        || (u >= 0xff00 && u <= 0xffef))
        return 3;
    if (u >= 0x3000 && u <= 0x303f) return 2;
    return 1;
}

struct Entry {
    uint unicode, glyph;
};

// The face's character map less the characters that would name a shared glyph in a PDF: Qt
// takes, for each glyph, the lowest character reaching it, so those below the best one of
// their glyph are left out (they still print, from a fallback face).
QList<Entry> faithfulMap(hb_face_t* face) {
    hb_set_t* unicodes = hb_set_create();
    hb_face_collect_unicodes(face, unicodes);
    hb_font_t* font = hb_font_create(face);
    QList<Entry> all;
    QHash<uint, uint> best;
    for (hb_codepoint_t u = HB_SET_VALUE_INVALID; hb_set_next(unicodes, &u);) {
        hb_codepoint_t g = 0;
        if (!hb_font_get_nominal_glyph(font, u, &g)) continue;
        all.append({u, g});
        const auto it = best.constFind(g);
        if (it == best.constEnd() || rank(u) > rank(*it)) best.insert(g, u);
    }
    hb_font_destroy(font);
    hb_set_destroy(unicodes);
    QList<Entry> kept;
    for (const Entry& e : all)
        if (e.unicode >= best.value(e.glyph)) kept.append(e);
    return kept;
}

void put16(QByteArray& b, quint16 v) {
    const quint16 be = qToBigEndian(v);
    b.append(reinterpret_cast<const char*>(&be), 2);
}
void put32(QByteArray& b, quint32 v) {
    const quint32 be = qToBigEndian(v);
    b.append(reinterpret_cast<const char*>(&be), 4);
}

// A cmap of one format-12 subtable (runs of characters on runs of glyphs), for Unicode and
// for Windows' full repertoire.
QByteArray cmapTable(const QList<Entry>& map) {
    QList<std::array<quint32, 3>> runs;   // first character, last character, first glyph
    for (const Entry& e : map) {
        if (!runs.isEmpty() && runs.last()[1] + 1 == e.unicode && runs.last()[2] + (e.unicode - runs.last()[0]) == e.glyph)
            runs.last()[1] = e.unicode;
        else
            runs.append({e.unicode, e.unicode, e.glyph});
    }
    QByteArray t;
    put16(t, 0);
    put16(t, 2);
    for (quint16 platform : {0, 3}) {
        put16(t, platform);
        put16(t, platform == 0 ? 4 : 10);
        put32(t, 20);
    }
    put16(t, 12);
    put16(t, 0);
    put32(t, quint32(16 + 12 * runs.size()));
    put32(t, 0);
    put32(t, quint32(runs.size()));
    for (const auto& r : runs)
        for (quint32 v : r) put32(t, v);
    return t;
}

// A name table of the family and style, in Windows' English records.
QByteArray nameTable(const QString& family, const QString& style) {
    QString postscript;
    for (QChar c : family + u'-' + style)
        if (c.isLetterOrNumber() && c.unicode() < 0x80) postscript += c;
        else if (c == u'-') postscript += c;
    const QList<std::pair<quint16, QString>> names = {
        {1, family}, {2, style}, {3, postscript}, {4, family + u' ' + style}, {6, postscript}};
    QByteArray records, strings;
    for (const auto& [id, text] : names) {
        const QByteArray utf16 = [&] {
            QByteArray b;
            for (QChar c : text) put16(b, c.unicode());
            return b;
        }();
        put16(records, 3);
        put16(records, 1);
        put16(records, 0x409);
        put16(records, id);
        put16(records, quint16(utf16.size()));
        put16(records, quint16(strings.size()));
        strings += utf16;
    }
    QByteArray t;
    put16(t, 0);
    put16(t, quint16(names.size()));
    put16(t, quint16(6 + records.size()));
    return t + records + strings;
}

// The face of `raw` as a font file of `family`: its tables, a faithful cmap, no GSUB.
QByteArray reissued(const QRawFont& raw, const QString& family) {
    hb_face_t* source = hb_face_create_for_tables(
        [](hb_face_t*, hb_tag_t tag, void* font) -> hb_blob_t* {
            const char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
            return blobOf(static_cast<const QRawFont*>(font)->fontTable(name));
        },
        const_cast<QRawFont*>(&raw), nullptr);
    const QList<Entry> map = faithfulMap(source);
    hb_face_destroy(source);
    if (map.isEmpty()) return {};
    hb_face_t* builder = hb_face_builder_create();
    auto add = [builder](const char* tag, const QByteArray& bytes) {
        hb_blob_t* b = blobOf(bytes);
        hb_face_builder_add_table(builder, tagOf(tag), b);
        hb_blob_destroy(b);
    };
    for (const char* tag : KeptTables)
        if (const QByteArray t = raw.fontTable(tag); !t.isEmpty()) add(tag, t);
    add("cmap", cmapTable(map));
    add("name", nameTable(family, raw.styleName()));
    hb_blob_t* file = hb_face_reference_blob(builder);
    unsigned size = 0;
    const char* data = hb_blob_get_data(file, &size);
    const QByteArray out(data, qsizetype(size));
    hb_blob_destroy(file);
    hb_face_destroy(builder);
    return out;
}

// The family issued for a source family, made on first use ("" when it could not be). Fonts
// live in the GUI thread: so does this.
QString faithfulFamily(const QString& source) {
    static QHash<QString, QString> made;
    if (const auto it = made.constFind(source); it != made.constEnd()) return *it;
    const QString family = QStringLiteral("KXR ") + source;
    QString issued;
    QSet<QString> styles;
    for (QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
        QFont f(source);
        f.setWeight(weight);
        const QRawFont raw = QRawFont::fromFont(f);
        // A family without a bold face has nothing more to issue: bold is then drawn as Qt draws it.
        if (!raw.isValid() || styles.contains(raw.styleName())) continue;
        styles.insert(raw.styleName());
        const QByteArray file = reissued(raw, family);
        const int id = file.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(file);
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family)) issued = family;
    }
    made.insert(source, issued);
    if (!issued.isEmpty()) made.insert(issued, issued);   // an issued face is its own
    return issued;
}

} // namespace

QFont faithfulFont(const QFont& f) {
    const QString family = faithfulFamily(QFontInfo(f).family());
    if (family.isEmpty()) return f;
    QFont out(f);
    out.setFamily(family);
    return out;
}

} // namespace Print
