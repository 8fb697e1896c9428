/*
 * A stored runner, when set, replaces QDialog::exec for every runModal call.
 */
#include "admin/modal.h"

#include <QDialog>

namespace Admin {
namespace {
ModalRunner g_runner;
}

void setModalRunner(ModalRunner runner) { g_runner = std::move(runner); }

int runModal(QDialog& dialog) { return g_runner ? g_runner(dialog) : dialog.exec(); }

} // namespace Admin
