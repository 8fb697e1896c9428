// Restore's check of a backup file: any bytes are accepted or refused with a reason, and a
// file is accepted only when its tables and columns are the program's.
#include "data/backupcheck.h"

#include <QFile>
#include <cstdlib>

namespace {
QString g_schema;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QFile f(QStringLiteral(KXR_SCHEMA_SQL));
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    g_schema = QString::fromUtf8(f.readAll());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString why;
    if (BackupCheck::checkBytes(bytes, g_schema, &why) == BackupCheck::Result::Refused && why.isEmpty()) std::abort();
    return 0;
}
