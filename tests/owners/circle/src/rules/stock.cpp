/*
 * Includes the goods rules header and defines a setStock that does nothing.
 */
#include "rules/goods.h"
void setStock() {}
