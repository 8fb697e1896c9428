#include "rules/rule.h"
#include "web/page.h"
#include "ui/window.h"
