/*
 * Registers the compiled-in resources once per process, however often this is called.
 */
#include "ui/resources.h"

#include <QtGlobal>

static void initIcons() { Q_INIT_RESOURCE(resources); }

namespace Ui {

void initResources() {
    static const bool done = (initIcons(), true);
    (void)done;
}

} // namespace Ui
