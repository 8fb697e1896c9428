#pragma once
#include "data/db.h"

class QApplication;
class TFmain1;

namespace Startup {
// Fonts, Qt's Chinese texts, application title.
void initApplication(QApplication& app);
// Data module, main window, chart, reports; nullptr after the start-up error was shown. Says
// what stopped the database from opening (missing, newer, damaged with the newest backup
// offered, foreign, the server's reason), or that it was upgraded and where the copy is.
TFmain1* createMain();
// After login: the opening guide on a new shop's first start.
void afterLogin(TFmain1* main);
// The start-up error for what Db::open met.
QString startupError(const Db::OpenReport& report);
}
