#pragma once
// The page manager's picture edits: turns, mirrors, crop, spreads, and the
// enlarged view of a page.

#include "ui/booklet/page_item_data.h"

#include <QPixmap>

class PageListEditor;
class QListWidgetItem;
class QWidget;

class PageTransforms {
public:
    PageTransforms(PageListEditor &pages, QWidget *window) : pages_(pages), window_(window) {}

    void rotate_selected_pages(int angle_delta);
    void flip_selected_pages(bool horizontal, bool vertical);
    void crop_selected_page();
    void merge_selected_pages();
    // The first selected item when item is null.
    void zoom_item(QListWidgetItem *item = nullptr);
    void zoom_row(int row);

    // The page's full picture with its mirror and turn, as the enlarged view shows it.
    static QPixmap rendered_pixmap(const PageItemData &record);

private:
    PageListEditor &pages_;
    QWidget *window_;
};
