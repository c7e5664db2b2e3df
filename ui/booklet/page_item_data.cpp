/*
 * Keeps each page's PageItemData inside its list item under Qt::UserRole and builds the item's
 * label and icon from it. The icon shows the cropped picture when there is one, else the original,
 * mirrored and turned, with a save overlay once the page has been saved, plus a zoom badge. A
 * state string stored under a second role records what the icon was drawn from, so
 * refresh_page_icon redraws only when that changes, and restore_page_icon can install a ready icon
 * without a later redraw.
 */
#include "ui/booklet/page_item_data.h"

#include "ui/booklet/page_pictures.h"
#include "widgets/pixmap_painters.h"

#include <QListWidgetItem>
#include <QVariant>

namespace {

constexpr int ICON_STATE_ROLE = Qt::UserRole + 1;

// What an icon shows: the picture, its mirrors and turn, the save count.
QString icon_state(const PageItemData &r)
{
    const QPixmap picture = page_picture(r);
    return QStringLiteral("%1/%2%3/%4/%5")
        .arg(picture.cacheKey())
        .arg(int(r.flip_h))
        .arg(int(r.flip_v))
        .arg(r.rotation)
        .arg(r.export_count);
}

QIcon draw_icon(const PageItemData &r)
{
    const QPixmap picture = page_picture(r);
    // A page without a picture gets an empty icon, and its state is still recorded.
    if (picture.isNull())
        return {};
    QPixmap shown = shown_picture(r);
    if (r.export_count > 0)
        shown = create_exported_overlay_pixmap(shown, r.export_count);
    return QIcon(draw_zoom_icon_badge(fit_picture(shown, PAGE_ICON_BOX), 44, 8));
}

}  // namespace

std::optional<PageItemData> page_record(const QListWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    const QVariant v = item->data(Qt::UserRole);
    // Null items, and items whose data holds no PageItemData, give nullopt.
    if (!v.canConvert<PageItemData>())
        return std::nullopt;
    return v.value<PageItemData>();
}

void store_page_record(QListWidgetItem *item, const PageItemData &record)
{
    item->setData(Qt::UserRole, QVariant::fromValue(record));
}

QPixmap page_picture(const PageItemData &record)
{
    return record.cropped_pixmap.isNull() ? record.orig_pixmap : record.cropped_pixmap;
}

QPixmap shown_picture(const PageItemData &record)
{
    return mirrored_and_turned(page_picture(record), record.flip_h, record.flip_v, record.rotation);
}

// row is zero-based: row 0 and page_index 0 both show as 1, and a blank source name shows as PDF.
QString page_item_label(int row, const PageItemData &r)
{
    const QString name = r.source_name.isEmpty() ? QStringLiteral("PDF") : r.source_name;
    const QString tag = r.is_image ? QStringLiteral("[Tệp Ảnh]") : QStringLiteral("p.%1").arg(r.page_index + 1);
    QString text = QStringLiteral("Trang %1\n[%2 %3]").arg(row + 1).arg(name, tag);
    if (r.rotation != 0)
        text += QStringLiteral(" (%1°)").arg(r.rotation);
    if (!r.cropped_pixmap.isNull())
        text += QStringLiteral(" [✂️Crop]");
    if (r.flip_h && r.flip_v)
        text += QStringLiteral(" [Lật Cả 2]");
    else if (r.flip_h)
        text += QStringLiteral(" [Lật Ngang]");
    else if (r.flip_v)
        text += QStringLiteral(" [Lật Đứng]");
    if (r.export_count > 0)
        text += QStringLiteral("\n[Lưu %1 lần]").arg(r.export_count);
    return text;
}

QListWidgetItem *new_page_item(const PageItemData &record)
{
    auto *item = new QListWidgetItem;
    store_page_record(item, record);
    item->setSizeHint(PAGE_ITEM_SIZE_HINT);
    refresh_page_icon(item, record);
    return item;
}

void refresh_page_icon(QListWidgetItem *item, const PageItemData &record)
{
    const QString state = icon_state(record);
    // If the state matches what was last drawn, the icon is kept as it is.
    if (item->data(ICON_STATE_ROLE).toString() == state)
        return;
    item->setIcon(draw_icon(record));
    item->setData(ICON_STATE_ROLE, state);
}

void restore_page_icon(QListWidgetItem *item, const PageItemData &record, const QIcon &icon)
{
    item->setIcon(icon);
    item->setData(ICON_STATE_ROLE, icon_state(record));
}
