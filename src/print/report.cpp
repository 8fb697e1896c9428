/*
 * Keeps one fillable copy of each layout's content and turns it into pages. The constructor and
 * reset copy the layout's column headings, fields and slot texts into content_, and the setters
 * and useVariant then overwrite entries by 1-based column or slot name. A bad column, variant or
 * slot only logs a warning. document hands the layout and the current content to layoutReport. The
 * form function caches one ReportForm per layout name; createReportForms builds them all.
 */
#include "print/report.h"


#include <QtGlobal>
#include <map>
#include <memory>

namespace Print {

ReportForm::ReportForm(const Layout& layout) : layout_(layout) { reset(); }

void ReportForm::reset() {
    // Content{} also sets content_.rows back to nullptr, in step with rows_.reset() on the next
    // line, so no stale pointer to a caller's rows survives a reset.
    content_ = Content{};
    rows_.reset();
    for (const Column& c : layout_.columns) {
        content_.headings << c.heading;
        content_.fields << c.field;
    }
    // These names are the only ones setSlot will later accept, because setSlot refuses any name
    // missing from slotTexts.
    for (const auto& [name, text] : slotsOf(layout_)) content_.slotTexts.insert(name, text);
}

void ReportForm::setHeading(int column, const QString& heading) {
    // Columns are 1-based: column 3 writes headings[2]. Column 0, a negative column or one past
    // the end is refused, so the list never grows.
    if (column < 1 || column > content_.headings.size()) {
        qWarning("%s: no column %d", qPrintable(name()), column);
        return;
    }
    content_.headings[column - 1] = heading;
}

void ReportForm::setField(int column, const QString& field) {
    if (column < 1 || column > content_.fields.size()) {
        qWarning("%s: no column %d", qPrintable(name()), column);
        return;
    }
    content_.fields[column - 1] = field;
}

// value() gives an empty string for a column that does not exist, rather than failing.
QString ReportForm::heading(int column) const { return content_.headings.value(column - 1); }
QString ReportForm::field(int column) const { return content_.fields.value(column - 1); }

void ReportForm::useVariant(int index, const QString& printHeader) {
    if (index < 0 || index >= layout_.variants.size()) {
        qWarning("%s: no variant %d", qPrintable(name()), index);
        return;
    }
    const Variant& v = layout_.variants.at(index);
    setTitle(printHeader + v.suffix);
    // Variant entries go through the checked setters, so a variant naming a missing column or slot
    // warns and is skipped.
    for (const auto& [column, heading] : v.headings) setHeading(column, heading);
    for (const auto& [column, field] : v.fields) setField(column, field);
    for (const auto& [slotName, text] : v.slotTexts) setSlot(slotName, text);
}

void ReportForm::setSlot(const QString& name, const QString& text) {
    if (!content_.slotTexts.contains(name)) {
        qWarning("%s: no slot %s", qPrintable(this->name()), qPrintable(name));
        return;
    }
    content_.slotTexts[name] = text;
}

Document ReportForm::document(const Progress& progress) const {
    return layoutReport(layout_, content_, progress);
}

namespace {
// The map is a function-local static, built on first use. A std::map node never moves, so the
// ReportForm references handed out by form() stay valid as more forms are added.
std::map<QString, std::unique_ptr<ReportForm>>& forms() {
    static std::map<QString, std::unique_ptr<ReportForm>> all;
    return all;
}
} // namespace

ReportForm& form(const QString& name) {
    auto& all = forms();
    auto it = all.find(name);
    if (it != all.end()) return *it->second;
    const Layout* layout = findLayout(name);
    // qFatal ends the program, so an unknown name never reaches the emplace below.
    if (!layout) qFatal("unknown report form %s", qPrintable(name));
    return *all.emplace(name, std::make_unique<ReportForm>(*layout)).first->second;
}

void createReportForms() {
    for (const Layout& l : layouts()) form(l.name);
}

QStringList formNames() {
    QStringList out;
    for (const Layout& l : layouts()) out << l.name;
    return out;
}

} // namespace Print
