#include "rules/rule.h"
#include "ui/window.h"
