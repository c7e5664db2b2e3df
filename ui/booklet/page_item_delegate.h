#pragma once
// Draws a page manager item's label so that what it tells stays in sight: a
// file name too long for its line is shortened in its middle, never the page
// number, the marks or the save count after it.

#include <QStyledItemDelegate>

class PageItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
