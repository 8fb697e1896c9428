#!/usr/bin/env python3
"""Generate the pinyin tables: the initial of every double-byte GBK cell, and the words whose
initials differ from those of their characters.

src/domain/master/pinyin_table.inc

The table has one character per GBK cell, lead byte 0x81-0xFE by trail byte 0x40-0xFE
(126 x 191 = 24,066 cells), at (lead - 0x81) * 191 + (trail - 0x40): the upper-case first
letter of the cell's Mandarin reading, or '-' where the cell has no reading (symbols, kana,
Greek, Cyrillic, box drawing, user-defined areas, unassigned cells, and the few ideographs
that the Unihan database gives no Mandarin reading).

Reading of a character, its usual one as a dictionary gives it first:
  - the GBK cell is decoded with Python's "gbk" codec;
  - a CJK compatibility ideograph is mapped through its canonical decomposition
    (unicodedata) to the unified ideograph;
  - the reading is the first value of kMandarin (the customary reading, the mainland's
    first), else the most frequent of kHanyuPinlu (the first listed on a tie), else the
    first of kHanyuPinyin;
  - its first letter with the tone mark removed (NFD), upper case.

src/domain/master/pinyin_phrases.inc
A polyphonic character is read in a word as the word has it: 长城 CC, 重庆 CQ, 银行 YH,
调味 TW. The words and their readings come from pinyin_simp.dict.yaml, the pinyin word list
of the Rime input method for simplified Chinese (derived from the Android pinyin input
method; Apache License 2.0), Debian package rime-data-pinyin-simp. A word of two or more
Chinese characters of GBK is kept when the initials of its reading (the one of the highest
weight) differ from those the character table gives. The walk of src/domain/master/pinyin.cpp
takes, at each character, the longest kept word that starts there.

Sources: Unihan_Readings.txt of the Unicode Han database, Debian package unicode-data
(/usr/share/unicode/Unihan_Readings.txt.bz2), a plain Unihan_Readings.txt, or a Unihan.zip;
/usr/share/rime-data/pinyin_simp.dict.yaml. Only the Python standard library is used; the
output depends on nothing but the input files, whose version or checksum it names.

Usage: gen_pinyin_table.py [--unihan FILE] [--words FILE] [-o OUTPUT] [--phrases-output OUTPUT]
       (OUTPUT "-" writes to stdout)
"""

import argparse
import bz2
import hashlib
import io
import os
import re
import sys
import unicodedata
import zipfile

LEAD_FIRST, LEAD_LAST = 0x81, 0xFE
TRAIL_FIRST, TRAIL_LAST = 0x40, 0xFE
TRAILS = TRAIL_LAST - TRAIL_FIRST + 1          # 191
CELLS = (LEAD_LAST - LEAD_FIRST + 1) * TRAILS  # 24066
NONE = "-"

DEFAULT_SOURCES = (
    "/usr/share/unicode/Unihan_Readings.txt.bz2",
    "/usr/share/unicode/Unihan_Readings.txt",
    "/usr/share/unicode/Unihan.zip",
)

DEFAULT_WORDS = "/usr/share/rime-data/pinyin_simp.dict.yaml"

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUTPUT = os.path.join(HERE, os.pardir, "src", "domain", "master", "pinyin_table.inc")
DEFAULT_PHRASES_OUTPUT = os.path.join(HERE, os.pardir, "src", "domain", "master", "pinyin_phrases.inc")


def open_readings(path):
    """A text stream over Unihan_Readings.txt, whether plain, bz2 or inside a zip."""
    if path.endswith(".bz2"):
        return bz2.open(path, "rt", encoding="utf-8")
    if path.endswith(".zip"):
        archive = zipfile.ZipFile(path)
        name = next(n for n in archive.namelist() if n.endswith("Unihan_Readings.txt"))
        return io.TextIOWrapper(archive.open(name), encoding="utf-8")
    return open(path, "rt", encoding="utf-8")


def read_unihan(path):
    """Returns ({code point: reading}, unicode version text)."""
    pinlu, mandarin, hanyu = {}, {}, {}
    version = "unknown"
    with open_readings(path) as stream:
        for line in stream:
            if line.startswith("#"):
                m = re.match(r"#\s*Unicode version:\s*(\S+)", line)
                if m:
                    version = m.group(1)
                continue
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3:
                continue
            cp = int(parts[0][2:], 16)
            if parts[1] == "kMandarin":
                mandarin[cp] = parts[2].split()[0]
            elif parts[1] == "kHanyuPinlu":
                # "xíng(1234) háng(56)": the most frequent, the first one on a tie.
                best, best_count = None, -1
                for item in parts[2].split():
                    m = re.fullmatch(r"(.+)\((\d+)\)", item)
                    if m and int(m.group(2)) > best_count:
                        best, best_count = m.group(1), int(m.group(2))
                if best is not None:
                    pinlu[cp] = best
            elif parts[1] == "kHanyuPinyin":
                # "10019.020:zhāng,zhàng 10020.010:...": the first reading of the first entry.
                first = parts[2].split()[0]
                hanyu[cp] = first.split(":", 1)[-1].split(",")[0]
    readings = dict(hanyu)
    readings.update(pinlu)
    readings.update(mandarin)
    return readings, version


def initial(reading):
    """Upper-case first letter of a pinyin reading ("zhāng" -> "Z", "ê" -> "E"), or None."""
    first = unicodedata.normalize("NFD", reading)[:1].lower()
    if "a" <= first <= "z":
        return first.upper()
    return None


def cell_char(lead, trail):
    try:
        text = bytes((lead, trail)).decode("gbk")
    except UnicodeDecodeError:
        return None
    return text if len(text) == 1 else None


def canonical(ch):
    """A compatibility ideograph's unified ideograph; any other character itself."""
    decomposition = unicodedata.decomposition(ch)
    if re.fullmatch(r"[0-9A-F]{4,6}", decomposition):
        return chr(int(decomposition, 16))
    return ch


def build(readings):
    table = []
    for lead in range(LEAD_FIRST, LEAD_LAST + 1):
        for trail in range(TRAIL_FIRST, TRAIL_LAST + 1):
            letter = None
            ch = cell_char(lead, trail)
            if ch is not None:
                cp = ord(canonical(ch))
                reading = readings.get(cp) or readings.get(ord(ch))
                if reading:
                    letter = initial(reading)
            table.append(letter or NONE)
    assert len(table) == CELLS
    # Rows that the routine handles by their own rules hold no readings.
    for lead in (0xA2, 0xA3, 0xA6):
        row = (lead - LEAD_FIRST) * TRAILS
        assert all(c == NONE for c in table[row:row + TRAILS]), hex(lead)
    return "".join(table)


def render(table, version, source):
    filled = sum(1 for c in table if c != NONE)
    out = []
    out.append("// Generated by tools/gen_pinyin_table.py from %s (Unicode version %s)."
               % (os.path.basename(source), version))
    out.append("// Do not edit: change the script and regenerate; tests/master/tst_pinyin.cpp checks that")
    out.append("// the script reproduces this file byte for byte.")
    out.append("//")
    out.append("// Pinyin initial of every double-byte GBK cell, lead 0x81-0xFE by trail 0x40-0xFE, at")
    out.append("// (lead - 0x81) * 191 + (trail - 0x40); '%s' marks a cell without a reading." % NONE)
    out.append("// %d cells, %d with a reading. One line per lead byte." % (CELLS, filled))
    out.append("static constexpr char kPinyinInitialsByGbkCell[%d + 1] =" % CELLS)
    for lead in range(LEAD_FIRST, LEAD_LAST + 1):
        row = (lead - LEAD_FIRST) * TRAILS
        out.append('    /* %02X */ "%s"' % (lead, table[row:row + TRAILS]))
    out.append("    ;")
    return "\n".join(out) + "\n"


def read_words(path):
    """Returns ({word: syllables of its heaviest reading}, sha256 of the file)."""
    with open(path, "rb") as f:
        raw = f.read()
    words = {}
    in_body = False
    for line in raw.decode("utf-8").splitlines():
        if not in_body:
            in_body = line.strip() == "..."
            continue
        if not line or line.startswith("#"):
            continue
        parts = line.split("\t")
        if len(parts) < 2:
            continue
        word, syllables = parts[0], parts[1].split()
        weight = int(parts[2]) if len(parts) > 2 and parts[2].strip().lstrip("-").isdigit() else 0
        if word not in words or weight > words[word][1]:
            words[word] = (syllables, weight)
    return {w: s for w, (s, _) in words.items()}, hashlib.sha256(raw).hexdigest()


def cell_of(ch):
    """The (lead, trail) of a Chinese character of GBK, else None."""
    try:
        b = ch.encode("gbk")
    except UnicodeEncodeError:
        return None
    if len(b) != 2 or not (LEAD_FIRST <= b[0] <= LEAD_LAST) or b[0] in (0xA2, 0xA3, 0xA6):
        return None
    return b[0], b[1]


def build_phrases(table, words):
    """[(word, initials)] of the words whose initials differ from the table's, in UTF-16 order."""
    kept = []
    for word, syllables in words.items():
        if len(word) < 2 or len(syllables) != len(word):
            continue
        cells = [cell_of(ch) for ch in word]
        if any(c is None or not unicodedata.name(ch, "").startswith("CJK") for c, ch in zip(cells, word)):
            continue
        said = "".join(initial(s) or NONE for s in syllables)
        if NONE in said:
            continue
        usual = "".join(table[(lead - LEAD_FIRST) * TRAILS + trail - TRAIL_FIRST] for lead, trail in cells)
        if said != usual:
            kept.append((word, said))
    kept.sort(key=lambda e: e[0].encode("utf-16-be"))
    return kept


def render_phrases(phrases, words_source, checksum, unihan_version):
    longest = max(len(w) for w, _ in phrases)
    out = []
    out.append("// Generated by tools/gen_pinyin_table.py from %s (sha256 %s)"
               % (os.path.basename(words_source), checksum))
    out.append("// and Unihan_Readings.txt (Unicode version %s). Do not edit: change the script and" % unihan_version)
    out.append("// regenerate; tests/master/tst_pinyin.cpp checks that the script reproduces this file.")
    out.append("//")
    out.append("// Words whose initials differ from those their characters have alone, in the order of")
    out.append("// their UTF-16 code units; each word has one initial per character.")
    out.append("// %d words of 2 to %d characters." % (len(phrases), longest))
    out.append("static constexpr int kPinyinPhraseLongest = %d;" % longest)
    out.append("static constexpr PinyinPhrase kPinyinPhrases[] = {")
    for word, said in phrases:
        out.append('    {u"%s", "%s"},' % (word, said))
    out.append("};")
    return "\n".join(out) + "\n"


def write(text, output, encoding):
    if output == "-":
        sys.stdout.write(text)
    else:
        with open(output, "w", encoding=encoding, newline="\n") as f:
            f.write(text)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan", help="Unihan_Readings.txt(.bz2) or Unihan.zip")
    parser.add_argument("--words", default=DEFAULT_WORDS, help="pinyin_simp.dict.yaml")
    parser.add_argument("-o", "--output", default=DEFAULT_OUTPUT, help='character table, "-" for stdout')
    parser.add_argument("--phrases-output", default=DEFAULT_PHRASES_OUTPUT, help='word table, "-" for stdout')
    args = parser.parse_args(argv)

    source = args.unihan
    if source is None:
        source = next((p for p in DEFAULT_SOURCES if os.path.exists(p)), None)
        if source is None:
            sys.exit("gen_pinyin_table.py: no Unihan_Readings.txt found; install unicode-data or pass --unihan")
    if not os.path.exists(args.words):
        sys.exit("gen_pinyin_table.py: no %s; install rime-data-pinyin-simp or pass --words" % args.words)

    readings, version = read_unihan(source)
    table = build(readings)
    write(render(table, version, source), args.output, "ascii")
    words, checksum = read_words(args.words)
    write(render_phrases(build_phrases(table, words), args.words, checksum, version), args.phrases_output, "utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
