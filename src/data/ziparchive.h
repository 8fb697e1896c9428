#pragma once
// Reading the members of a zip archive held in memory (libzip). Every read has a bound on
// what the member may inflate to, so a crafted archive cannot make its reader allocate
// without limit.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

struct zip;

class ZipArchive {
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // False when the bytes are not a readable zip archive.
    bool open(const QByteArray& data);
    bool contains(const QString& name) const;

    // A device that inflates the member (name compared ignoring case) as it is read. Reading
    // fails once more than `limit` bytes would come; exceeded() then tells so. nullptr when
    // the member is missing, encrypted or unreadable.
    class Member : public QIODevice {
    public:
        ~Member() override;
        bool isSequential() const override { return true; }
        bool exceeded() const { return exceeded_; }
        bool failed() const { return failed_; }
    protected:
        qint64 readData(char* data, qint64 max) override;
        qint64 writeData(const char*, qint64) override { return -1; }
    private:
        friend class ZipArchive;
        explicit Member(void* file, qint64 limit);
        void* file_;
        qint64 left_;
        bool exceeded_ = false;
        bool failed_ = false;
    };
    std::unique_ptr<Member> member(const QString& name, qint64 limit) const;

    enum class Read { Ok, Missing, TooLarge, Damaged };
    // The whole member, at most `limit` bytes.
    Read read(const QString& name, qint64 limit, QByteArray* out) const;

private:
    QByteArray data_;
    zip* zip_ = nullptr;
};
