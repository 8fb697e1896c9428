#pragma once
// The value stock is kept at, below the stock rules and the goods editor, which both figure it.
#include "data/decimal.h"

namespace Stock {

// Stock value of a quantity at a unit cost, as stored: the product taken to four decimals
// half to even, then to cents half to even on the magnitude.
inline Decimal valueOf(Decimal quantity, Decimal unitCost) { return (quantity * unitCost).round2(); }

} // namespace Stock
