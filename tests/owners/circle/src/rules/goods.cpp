/*
 * Includes the stock rules header and defines an addGoods that does nothing.
 */
#include "rules/stock.h"
void addGoods() {}
