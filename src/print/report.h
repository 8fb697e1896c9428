#pragma once
// The report forms: one instance per layout, created once and refilled by each print
// request. A window that prints fills its form and asks for the preview:
//
//   Print::ReportForm& f = Print::form("TFdycggl1");
//   f.useVariant(1, mcdy);              // "销售单据汇总表": title, third heading "客户", field kh
//   f.setRows(&rows);                   // the caller's rows, alive until preview() returns
//   f.setSlot("e1", totalQuantityText); // summary cells e1, e2, … in column order
//   Print::preview(f, this);            // modal preview window "打印预览" (ui/print/preview.h)
//
// Whatever a caller does not set keeps the text of the previous print request.
#include "print/layouts.h"
#include "print/render.h"
#include "print/reportrows.h"

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace Print {

class ReportForm {
public:
    explicit ReportForm(const Layout& layout);

    const Layout& layout() const { return layout_; }
    QString name() const { return layout_.name; }

    // Back to the layout's own headings, fields and slot texts; no rows.
    void reset();

    void setTitle(const QString& title) { content_.slotTexts[TitleSlot] = title; }
    QString title() const { return content_.slotTexts.value(TitleSlot); }
    // Headings and fields by column number, 1-based ("the third heading" is 3).
    void setHeading(int column, const QString& heading);
    void setField(int column, const QString& field);
    QString heading(int column) const;
    QString field(int column) const;
    // Applies the layout's variant `index` (0-based, in the order of its title suffixes):
    // title = printHeader + suffix, and the variant's headings, fields and caption slots.
    void useVariant(int index, const QString& printHeader);

    // The rows the report runs over (none: the report prints its headers and summary only).
    void setRows(std::shared_ptr<const ReportRows> rows) {
        rows_ = std::move(rows);
        content_.rows = rows_.get();
    }
    // Rows the caller owns and keeps alive until the preview returns (or the next setRows).
    void setRows(const ReportRows* rows) { setRows(std::shared_ptr<const ReportRows>(rows, [](const ReportRows*) {})); }
    const ReportRows* rows() const { return rows_.get(); }

    // Caption slots: "QRLdw" (title), header values, summary cells "e1"…, "QRLdx" (capitals).
    // A name the layout does not have is a programming error and is reported with qWarning.
    void setSlot(const QString& name, const QString& text);
    QString slot(const QString& name) const { return content_.slotTexts.value(name); }
    bool hasSlot(const QString& name) const { return content_.slotTexts.contains(name); }

    // The generated pages (pure; no window).
    Document document(const Progress& progress = {}) const;
    QList<Page> pages() const { return document().pages; }

private:
    const Layout& layout_;
    Content content_;
    std::shared_ptr<const ReportRows> rows_;
};

// The one form of a layout by name ("TFdysp1" … "TFdyszd1"), created on first use.
ReportForm& form(const QString& name);
// Creates all nineteen forms (start-up).
void createReportForms();
QStringList formNames();

} // namespace Print
