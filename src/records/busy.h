#pragma once
// Long statements on the one connection: a progress window that repaints while the engine
// works and lets the operator cancel.
#include <QString>
#include <functional>

class QWidget;

namespace Busy {

// Runs `work` (statements on the shop database) with the progress window "label" shown
// after a short moment. Returns false when the operator cancelled: the engine stops the
// statement then, and `work` sees an engine error that the caller should not show.
bool run(QWidget* parent, const QString& label, const std::function<void()>& work);

// Tests: cancel every run at its first progress report.
void setCancelForTesting(bool cancel);

} // namespace Busy
