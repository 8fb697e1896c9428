#pragma once
// The faces text is printed in. A PDF names the characters behind its glyphs by one map per
// font, from glyph back to character, which Qt makes from the font's own character map: a
// glyph the map does not reach (a substituted form: Noto CJK draws the digits after Latin
// letters with forms of their own) has no text, and a glyph two characters share names the
// lower one (口 is drawn with the glyph of the radical ⼝). So the faces are issued again, once
// per run, under families of their own: each shared glyph reached only from the character a
// shop's text means by it, and no glyph substituted. The page looks the same; its text comes
// back whole.
#include <QFont>

namespace Print {

// `f` in the face it resolves to, issued again as above (at its size, weight and style); `f`
// itself when that face cannot be read.
QFont faithfulFont(const QFont& f);

} // namespace Print
