#pragma once
// The bytes a roll printer is driven with (ESC/POS, text in GB18030): the receipt laid out
// from the same rows as the printed one (Print::receiptRows) in 32 or 48 columns, Chinese
// characters two columns wide, the totals that stand out in double size, and the cut; the
// cash drawer's pulse; the status query a network printer answers.
#include "domain/print/values.h"

#include <QByteArray>

namespace EscPos {

// ESC @ and FS &: the printer reset, its Chinese mode on.
QByteArray start();
// ESC p 0: a pulse on the drawer's pin 2 (50 ms on, 500 ms off).
QByteArray drawerPulse();
// Feed to the cutter and cut (GS V 66).
QByteArray feedAndCut();
// DLE EOT 1: the printer answers one status byte at once, whatever it is printing.
QByteArray statusQuery();

// Columns of a roll: 32 on 58 mm, 48 on 80 mm (any other width is taken as 58).
int columnsOf(int widthMm);

// The receipt: start, the drawer's pulse first when `openDrawer` (the drawer opens while the
// receipt prints), the rows, the cut.
QByteArray receipt(const Print::Receipt& r, int widthMm, bool openDrawer = false);

} // namespace EscPos
