#include <ui/window.h>
