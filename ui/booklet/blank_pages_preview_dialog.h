#pragma once
// The review of the blank pages the page manager found: one ticked card per
// page; the pages still ticked on confirmation are the ones to delete.

#include "ui/booklet/page_item_data.h"

#include <QDialog>
#include <QIcon>
#include <QString>

#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// One page the scan found.
struct BlankPageInfo {
    QListWidgetItem *item = nullptr;
    int row = 0;          // its row at scan time
    PageItemData data;
    QString text;
    QIcon icon;
};

class BlankPagesPreviewDialog : public QDialog {
    Q_OBJECT
public:
    BlankPagesPreviewDialog(std::vector<BlankPageInfo> blank_items_info, QWidget *parent = nullptr);

    const std::vector<BlankPageInfo> &blank_items_info() const { return blank_items_info_; }
    // Filled on confirmation, in card order.
    const std::vector<BlankPageInfo> &confirmed_items() const { return confirmed_items_; }

    int ticked_count() const;

private:
    void _build();
    void _fill_cards();
    void _set_all(bool ticked);
    void _update_counter();
    void _confirm();

    std::vector<BlankPageInfo> blank_items_info_;
    std::vector<BlankPageInfo> confirmed_items_;

    QListWidget *grid_list = nullptr;
    QLabel *lbl_selected_info = nullptr;
    QPushButton *btn_confirm_delete = nullptr;
};
