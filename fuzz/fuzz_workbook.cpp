// The workbook readers (.xls and .xlsx; fuzz_xls and fuzz_xlsx differ in their seeds): any
// file is read or refused with a reason; it never crashes, reads out of bounds or allocates
// beyond the readers' limits.
#include "master/importreader.h"

#include <cstdlib>

// libgsf leaks a little of a damaged compound file that it gives up on; it allocates through
// GLib, which the readers here never call directly, so their own leaks are still found.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList names;
    QString why;
    if (!Import::sheetNamesOf(bytes, &names, &why) && why.isEmpty()) std::abort();
    Import::Sheet sheet;
    why.clear();
    if (!Import::readSheetOf(bytes, QStringLiteral("Sheet1"), &sheet, &why) && why.isEmpty()) std::abort();
    for (const Import::Row& row : sheet.rows)
        for (const auto& cell : row.cells)
            if (cell.second.kind == Import::Cell::Empty || (cell.second.kind == Import::Cell::Text && cell.second.text.isEmpty()))
                std::abort();
    return 0;
}
