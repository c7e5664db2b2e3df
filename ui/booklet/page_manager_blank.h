#pragma once
// The page manager's blank-page sweep: every page judged, the blank ones shown
// for review, the confirmed ones deleted as one undo step.

#include "ui/booklet/page_item_data.h"

class PageListEditor;
class QWidget;

class BlankPageSweep {
public:
    BlankPageSweep(PageListEditor &pages, QWidget *window) : pages_(pages), window_(window) {}

    void delete_blank_pages();

    static bool is_page_blank(const PageItemData &record);

private:
    PageListEditor &pages_;
    QWidget *window_;
};
