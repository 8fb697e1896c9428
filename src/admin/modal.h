#pragma once
// The admin windows open their modal dialogs through here, so tests can drive a dialog
// without a nested event loop.
#include <functional>

class QDialog;

namespace Admin {

using ModalRunner = std::function<int(QDialog& dialog)>;
// Tests: runs the dialog instead of exec(); nullptr restores exec().
void setModalRunner(ModalRunner runner);
int runModal(QDialog& dialog);

} // namespace Admin
