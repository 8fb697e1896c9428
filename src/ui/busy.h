#pragma once
// The progress window of long statements (through Dialogs::progress).
#include "data/db.h"

#include <QString>

class QWidget;

namespace Busy {

// Shown only once the statement has run 400 ms: until then input is held back, so nothing
// reaches the windows behind; then it keeps the program painted and offers "取消".
Db::Progress progress(QWidget* parent, const QString& label);

} // namespace Busy
