#pragma once
// The record of one page manager item, kept under the item's user-data role,
// and how an item is labelled and drawn from it.

#include <QIcon>
#include <QMetaType>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <optional>

class QListWidgetItem;

struct PageItemData {
    QString doc_path;             // source file; "" for a spread
    int page_index = 0;           // 0-based page of the source; 0 for images and spreads
    int rotation = 0;             // clockwise turn: 0, 90, 180 or 270, on top of the page's own
    bool flip_h = false;          // mirrored left-right (before the turn)
    bool flip_v = false;          // mirrored top-bottom
    QPixmap orig_pixmap;          // page at 72 dpi, image at full size, or the spread
    QString source_name;          // file name; "a.pdf+b.pdf" for a spread
    bool is_image = false;        // image files and spreads
    bool is_merged_pixmap = false;
    int export_count = 0;         // times written by save all or save selected
    QPixmap cropped_pixmap;       // stands for the page once cropped
    // Size in points, on the page it stands for, of one pixel of the item's
    // picture (the crop when there is one, else orig_pixmap): a page drawn at
    // 150 dpi is 72/150; a thumbnail, or an image as loaded, is 1.
    double points_per_pixel = 1.0;
};
Q_DECLARE_METATYPE(PageItemData)

// Tall enough under a portrait page for four lines of label: place, file and
// page, marks, saves.
inline const QSize PAGE_ITEM_SIZE_HINT(225, 335);
inline const QSize PAGE_ICON_BOX(195, 250);

// The record of an item; nothing for an item without one.
std::optional<PageItemData> page_record(const QListWidgetItem *item);
void store_page_record(QListWidgetItem *item, const PageItemData &record);

// The crop when there is one, else the stored picture.
QPixmap page_picture(const PageItemData &record);
// page_picture mirrored, then turned.
QPixmap shown_picture(const PageItemData &record);

// "Trang {row + 1}\n[{source} {tag}]{turn}{crop}{mirror}{saved}".
QString page_item_label(int row, const PageItemData &record);

// A new item with the record, its icon and the item size.
QListWidgetItem *new_page_item(const PageItemData &record);
// Redraws the item's icon when what it shows changed since it was last drawn.
void refresh_page_icon(QListWidgetItem *item, const PageItemData &record);
// Sets an icon drawn earlier for this very record.
void restore_page_icon(QListWidgetItem *item, const PageItemData &record, const QIcon &icon);
