// The workbook readers (.xls and .xlsx; fuzz_xls and fuzz_xlsx differ in their seeds): any
// file is read or refused with a reason; it never crashes, reads out of bounds or allocates
// beyond the readers' limits.
#include "domain/master/importreader.h"

#include <glib.h>

#include <cstdlib>

// libgsf loses directory entries of some damaged compound files (the seed damaged_directory.xls)
// inside gsf_infile_msole_new, also for a program that frees the error and every object it is
// given: that frame, and nothing else of GLib's, is suppressed. GLib keeps no frame pointers,
// so mallocs are unwound the slow way, or no frame above GLib's would be seen.
extern "C" const char* __lsan_default_suppressions() { return "leak:gsf_infile_msole_new\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The suppression's own check (test fuzz_xls_leak): a GLib block dropped here is reported.
    static const bool dropOne = std::getenv("KXR_FUZZ_LEAK") != nullptr;
    if (dropOne) g_strdup("未释放");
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
