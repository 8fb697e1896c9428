#pragma once
// Restore, compaction and clearing of the database (backup is in backup.h).
#include "ui/admin/backup.h"
#include "domain/admin/clearing.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// Restore "数据恢复（请先关闭其他窗口）": replaces the database by a checked backup file.
// The backups of the backup folder are listed newest first; choosing one fills the path.
class TFhuifu1 : public DbFileDialog {
    Q_OBJECT
public:
    explicit TFhuifu1(QWidget* parent = nullptr);
    void restore() { run(); }
    QListWidget* backupList() const { return list_; }

protected:
    void showEvent(QShowEvent* e) override;
    void act(const QString& source) override;

private:
    QListWidget* list_;
};

// Compaction "压缩数据（请先关闭其他窗口）".
class TFyasuo1 : public QDialog {
    Q_OBJECT
public:
    explicit TFyasuo1(QWidget* parent = nullptr);
    QPushButton* compactButton() const { return ok_; }
    void compact();
private:
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Clearing "数据清空（请先关闭其他窗口）": five groups of tables.
class TFqingkong1 : public QDialog {
    Q_OBJECT
public:
    explicit TFqingkong1(QWidget* parent = nullptr);
    QList<QCheckBox*> boxes() const { return boxes_; }
    QPushButton* clearButton() const { return ok_; }
    void clear();
private:
    QList<QCheckBox*> boxes_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
