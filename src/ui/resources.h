#pragma once

namespace Ui {

// Makes the icons and pictures readable (":/icons/…"): a static library's resources are
// pulled in explicitly.
void initResources();

} // namespace Ui
