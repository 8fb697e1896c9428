#include "data/dm.h"
