#pragma once
// Text measured in half-width cells, as roll printers and labels lay it out: a Chinese
// character or a full-width form takes two cells, a Latin letter or digit one.
#include <QString>
#include <QStringList>

namespace Print {

// How wide a character is: on screen and paper by its East Asian width; on a roll printer in
// its Chinese mode every character outside ASCII prints two cells wide (its GB18030 bytes).
enum class CellRule { Display, Printer };

int cellsOf(const QString& text, CellRule rule = CellRule::Display);
// Breaks text into lines of at most `cells` cells (at least one character a line); a break
// falls at a blank when the line has one in its second half, else between any two characters.
QStringList wrapCells(const QString& text, int cells, CellRule rule = CellRule::Display);

} // namespace Print
