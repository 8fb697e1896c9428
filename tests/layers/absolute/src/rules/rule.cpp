#include "/usr/src/kxr/src/ui/window.h"
