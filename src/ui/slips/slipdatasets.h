#pragma once
// The shared datasets a slip kind's windows show (AQcgz1, AQcgc1, AQcgfx1, …).
#include "data/dm.h"
#include "ui/slips/slipscreens.h"

namespace Slips {

inline Dataset* headerDataset(const KindScreen& kind) { return dm()->dataset(kind.headerDataset); }
inline Dataset* lineDataset(const KindScreen& kind) { return dm()->dataset(kind.lineDataset); }
inline Dataset* ledgerDataset(const KindScreen& kind) { return dm()->dataset(kind.ledgerDataset); }

} // namespace Slips
