#pragma once
// Cells of a wrapping table whose names and findings hold long runs without
// blanks ("19.QD_phat_the_dang_vien_…"): they break after each '_' and '.', so
// they wrap instead of ending in "…".

#include "widgets/breakable_text.h"

#include <QHash>
#include <QSize>
#include <QStyledItemDelegate>

class BreakableTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // While a pass fits every row, the cells that repeat from row to row (a
    // cell's name, the badges, a status) are measured once: sizes are kept
    // from begin_pass() until end_pass().
    void begin_pass();
    void end_pass();

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    bool keeping_ = false;
    mutable QHash<QString, QSize> sizes_;
};
