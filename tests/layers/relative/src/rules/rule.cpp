#include <QString>
#include "../ui/window.h"
