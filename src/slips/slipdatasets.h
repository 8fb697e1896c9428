#pragma once
// The shared datasets a slip kind's windows show (AQcgz1, AQcgc1, AQcgfx1, …).
#include "data/dm.h"
#include "slips/slipkinds.h"

namespace Slips {

inline Dataset* headerDataset(const KindDesc& kind) { return dm()->dataset(kind.headerDataset); }
inline Dataset* lineDataset(const KindDesc& kind) { return dm()->dataset(kind.lineDataset); }
inline Dataset* ledgerDataset(const KindDesc& kind) { return dm()->dataset(kind.ledgerDataset); }

} // namespace Slips
