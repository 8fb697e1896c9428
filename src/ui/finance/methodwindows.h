#pragma once
// The payment methods in the windows: the choice of a money row's method (MethodBox), the
// administrator's list TFskfs1 "收款方式设置" with its editor TFtjskfs1, and the table
// TFskfshz1 "收款方式汇总" (money by method and day, operator or PC over a period). The rules
// are in domain/finance/methods.h and domain/finance/closing.h.
#include "domain/finance/closing.h"
#include "domain/finance/methods.h"
#include "ui/listwindow.h"
#include "ui/reportwindow.h"

#include "ui/keys.h"
#include <QComboBox>
#include <QDialog>
#include <QPointer>

class BooksBox;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The methods offered, in their order, the default one (现金) chosen.
class MethodBox : public QComboBox {
    Q_OBJECT
public:
    explicit MethodBox(QWidget* parent, const QString& name = QStringLiteral("fs"));
    QString method() const { return currentText(); }
    // A row's own method; one no longer offered is added for it, so that browsing shows it.
    void setMethod(const QString& name);

private:
    // The list as offered now; the chosen method stays chosen (a save names it if it is gone).
    void refill();
};

class TFskfs1 : public ListWindow {
    Q_OBJECT
public:
    explicit TFskfs1(QWidget* parent = nullptr);
    Dataset* dataset() const { return ds_; }

    void load();
    void addMethod();      // "新增"
    void editMethod();     // "修改", Enter, double-click
    void deleteMethod();   // "删除"

protected:
    void firstShown() override { load(); }

private:
    void reload(qint64 standOn);   // 0: stays on the row it is on
    void edit(const std::optional<Methods::Method>& method);
    Dataset* ds_;
};

// "新增收款方式" / "修改收款方式".
class TFtjskfs1 : public QDialog {
    Q_OBJECT
public:
    // A method to change, or none to add one.
    explicit TFtjskfs1(const std::optional<Methods::Method>& method, QWidget* parent = nullptr);
    QLineEdit* nameBox() const { return name_; }
    NumberEdit* orderBox() const { return order_; }
    QComboBox* kindBox() const { return kind_; }   // 普通, 储值卡, 积分
    QCheckBox* check(const QString& name) const;   // "zl" 找零, "qx" 计入钱箱, "yc" 隐藏
    QPushButton* saveButton() const { return save_; }
    qint64 savedId() const { return savedId_; }
    // The shop's payment code of the method: 无, 图片 (a picture file chosen) or 文字 (the text
    // behind the code, drawn as a QR code).
    QComboBox* codeKindBox() const { return codeKind_; }
    QLineEdit* codeTextBox() const { return codeText_; }
    QPushButton* imageButton() const { return imageButton_; }
    QLabel* imageLabel() const { return image_; }
    const QByteArray& imageBytes() const { return imageBytes_; }

    bool save();   // "保存": closes once saved
    void chooseImage();   // "选择图片…"

private:
    void showCode();
    QComboBox* codeKind_;
    QLineEdit* codeText_;
    QPushButton* imageButton_;
    QLabel* image_;
    QByteArray imageBytes_;
    Methods::Method method_;
    QLineEdit* name_;
    NumberEdit* order_;
    QComboBox* kind_;
    QPushButton* save_;
    QPushButton* close_;
    qint64 savedId_ = 0;
};

class TFskfshz1 : public ReportWindow {
    Q_OBJECT
public:
    explicit TFskfshz1(QWidget* parent = nullptr);
    QDateEdit* fromDate() const { return from_; }
    QDateEdit* toDate() const { return to_; }
    QComboBox* groupBox() const { return group_; }
    const QList<Closing::MethodRow>& rows() const { return rows_; }

protected:
    bool run() override;
    void printReport() override;

private:
    QDateEdit* from_;
    QDateEdit* to_;
    QComboBox* group_;
    QList<Closing::MethodRow> rows_;
    BooksBox* books_ = nullptr;   // head office: which books
    QList<Decimal> totals_;
};
