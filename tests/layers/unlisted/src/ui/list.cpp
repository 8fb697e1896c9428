#include "ui/forgotten.h"
