#include "data/samefile.h"
#include "data/db.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace Db {
namespace {

std::filesystem::path fsPath(const QString& p) { return QFile(p).filesystemFileName(); }

bool equivalent(const QString& a, const QString& b) {
    std::error_code ec;
    return std::filesystem::equivalent(fsPath(a), fsPath(b), ec) && !ec;
}

bool exists(const QString& p) {
    std::error_code ec;
    return std::filesystem::exists(fsPath(p), ec) && !ec;
}

// Two paths of which one may not exist yet: the same file when both exist and are one,
// else the same name (in any letter case) in the same folder.
bool sameFile(const QString& a, const QString& b) {
    if (exists(a) && exists(b)) return equivalent(a, b);
    const QFileInfo fa(a), fb(b);
    return fa.fileName().compare(fb.fileName(), Qt::CaseInsensitive) == 0
           && equivalent(fa.absolutePath(), fb.absolutePath());
}

} // namespace

bool isDatabaseFile(const QString& path) {
    if (path.trimmed().isEmpty()) return false;
    const QString db = databasePath();
    for (const char* side : {"", "-wal", "-shm", "-journal"})
        if (sameFile(path, db + QLatin1String(side))) return true;
    return false;
}

} // namespace Db
