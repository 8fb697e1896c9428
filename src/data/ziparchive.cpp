/*
 * Reads a zip archive from memory with libzip. open() builds a read-only archive over the bytes it
 * keeps in data_. member() opens one entry as a sequential QIODevice that counts inflated bytes
 * against a limit. read() drains such a device into a QByteArray and maps the outcome to a Read
 * value. Name lookups ignore case.
 */
#include "data/ziparchive.h"

#include <zip.h>

namespace {

zip_int64_t locate(zip* z, const QString& name) {
    // With no archive open, every lookup gives -1, so contains() is false and member() returns
    // nullptr.
    return z ? zip_name_locate(z, name.toUtf8().constData(), ZIP_FL_NOCASE) : -1;
}

} // namespace

ZipArchive::~ZipArchive() {
    if (zip_) zip_discard(zip_);
}

bool ZipArchive::open(const QByteArray& data) {
    // The old archive is discarded before data_ is replaced, because it reads data_'s bytes in
    // place.
    if (zip_) zip_discard(zip_);
    zip_ = nullptr;
    data_ = data;   // the archive reads these bytes in place: keep them alive
    zip_error_t error;
    zip_error_init(&error);
    // Freeing flag 0: the source never frees the buffer, since data_ owns it.
    zip_source_t* src = zip_source_buffer_create(data_.constData(), zip_uint64_t(data_.size()), 0, &error);
    if (src) {
        zip_ = zip_open_from_source(src, ZIP_RDONLY, &error);
        // When opening fails the source is still ours to free. On success the archive takes it
        // over and zip_discard frees it.
        if (!zip_) zip_source_free(src);
    }
    zip_error_fini(&error);
    return zip_ != nullptr;
}

bool ZipArchive::contains(const QString& name) const { return locate(zip_, name) >= 0; }

ZipArchive::Member::Member(void* file, qint64 limit) : file_(file), left_(limit) {
    QIODevice::open(QIODevice::ReadOnly);
}

ZipArchive::Member::~Member() { zip_fclose(static_cast<zip_file_t*>(file_)); }

qint64 ZipArchive::Member::readData(char* data, qint64 max) {
    // Errors stick, so once a read has failed every later read fails too.
    if (failed_ || exceeded_) return -1;
    auto* f = static_cast<zip_file_t*>(file_);
    // Example with limit 100: a 100-byte member reads its 100 bytes, then the probe gets 0 and
    // reading ends normally. A 101-byte member yields the extra byte here and is marked exceeded.
    if (left_ <= 0) {
        // The limit is reached: one more byte means the member is larger than allowed.
        char probe;
        const zip_int64_t n = zip_fread(f, &probe, 1);
        if (n == 0) return 0;
        if (n > 0) exceeded_ = true;
        else failed_ = true;
        return -1;
    }
    // A read never asks for more than what is left under the limit, so no call inflates past it.
    const zip_int64_t n = zip_fread(f, data, zip_uint64_t(std::min(max, left_)));
    if (n < 0) {
        failed_ = true;   // damaged data or a wrong checksum
        return -1;
    }
    left_ -= n;
    return n;
}

std::unique_ptr<ZipArchive::Member> ZipArchive::member(const QString& name, qint64 limit) const {
    const zip_int64_t index = locate(zip_, name);
    if (index < 0) return nullptr;
    zip_file_t* f = zip_fopen_index(zip_, zip_uint64_t(index), 0);
    if (!f) return nullptr;
    return std::unique_ptr<Member>(new Member(f, limit));
}

ZipArchive::Read ZipArchive::read(const QString& name, qint64 limit, QByteArray* out) const {
    out->clear();
    const zip_int64_t index = locate(zip_, name);
    if (index < 0) return Read::Missing;
    std::unique_ptr<Member> m = member(name, limit);
    // The name is present but the entry does not open (for example, encrypted), which counts as
    // damaged rather than missing.
    if (!m) return Read::Damaged;
    // The declared size is only a hint: the inflated bytes are counted as they come.
    zip_stat_t st;
    if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        // A declared size over the limit is refused before anything is inflated. A size within it
        // only sizes the buffer.
        if (st.size > zip_uint64_t(limit)) return Read::TooLarge;
        out->reserve(qsizetype(st.size));
    }
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = m->read(buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            out->clear();
            // The device's flags tell an exceeded limit apart from a read error.
            return m->exceeded() ? Read::TooLarge : Read::Damaged;
        }
        out->append(buffer, n);
    }
    return Read::Ok;
}
