/*
 * Builds a row of sunken labels, one per given width, that read like status-bar panels. setText
 * right-aligns numbers and left-aligns captions, and followColumns resizes the panels to sit under
 * groups of a table's columns, redoing it whenever a column is resized.
 */
#include "ui/panelbar.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

PanelBar::PanelBar(const QList<int>& widths, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusBar1"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(1);
    for (int i = 0; i < widths.size(); ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("panel%1").arg(i));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setMinimumHeight(22);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Every panel but the last has a fixed width; the last only has a minimum and takes the
        // stretch.
        if (i + 1 < widths.size()) l->setFixedWidth(widths[i]);
        else l->setMinimumWidth(widths[i]);
        row_->addWidget(l, i + 1 < widths.size() ? 0 : 1);
        panels_ << l;
    }
}

void PanelBar::setText(int panel, const QString& text) {
    QLabel* l = panels_.value(panel);
    if (!l) return;
    l->setText(text);
    // Totals stand right-aligned under their columns; captions read from the left.
    bool number = false;
    // "12.50" parses as a number and aligns right; "合计" does not and aligns left.
    text.toDouble(&number);
    l->setAlignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

QString PanelBar::text(int panel) const {
    QLabel* l = panels_.value(panel);
    return l ? l->text() : QString();
}

void PanelBar::addTrailing(QWidget* w) { row_->addWidget(w); }

void PanelBar::followColumns(QTableView* grid, const QList<int>& spans) {
    auto align = [this, grid, spans] {
        const QHeaderView* h = grid->horizontalHeader();
        int column = 0;
        // The last panel is never resized here, so it keeps stretching.
        for (int i = 0; i < spans.size() && i + 1 < panels_.size(); ++i) {
            // With spans {2,1}, panel 0 gets the row header width plus the frame plus the first
            // two visible columns, less one pixel of spacing.
            int width = i == 0 ? grid->verticalHeader()->width() + grid->frameWidth() : 0;
            for (int n = 0; n < spans[i]; ++n) width += h->sectionSize(h->logicalIndex(column++));
            // The panels stand one pixel apart: each gives it up, so the next one starts under its column.
            panels_[i]->setFixedWidth(std::max(0, width - row_->spacing()));
        }
    };
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, align);
    align();
}
