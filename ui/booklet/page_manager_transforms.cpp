// The page manager's page transforms: turns, mirrors, crop, spreads and the zoom.

#include "ui/booklet/page_manager_transforms.h"

#include "ui/booklet/page_list_editor.h"

#include "ui/booklet/page_pictures.h"
#include "ui/booklet/smooth_drag_list_widget.h"
#include "ui/services/prompts.h"
#include "widgets/image_crop_dialog.h"
#include "widgets/image_zoom_dialog.h"
#include "widgets/pixmap_painters.h"
#include "widgets/toast_notification.h"

#include <QFileInfo>
#include <QListWidgetItem>
#include <QPainter>

#include <algorithm>

namespace {

// At this resolution one pixel covers 72 / 150 = 0.48 points.
constexpr double FULL_DPI = 150.0;

// Stops a widget repainting for as long as it lives.
class PaintPause {
public:
    // The widget stops repainting on construction and resumes on destruction; copying is deleted
    // so the resume happens exactly once.
    explicit PaintPause(QWidget *widget) : widget_(widget) { widget_->setUpdatesEnabled(false); }
    ~PaintPause() { widget_->setUpdatesEnabled(true); }
    PaintPause(const PaintPause &) = delete;
    PaintPause &operator=(const PaintPause &) = delete;

private:
    QWidget *widget_;
};

// A picture and the size of one of its pixels on the page it stands for.
struct SizedPicture {
    QPixmap picture;
    double points_per_pixel = 1.0;
};

// The item's picture at full resolution, before its turn and mirror: the crop,
// the image file, the page at 150 dpi, or the stored picture.
SizedPicture full_picture(const PageItemData &r)
{
    // An existing crop wins and keeps the scale stored with it. A file that is missing, an image
    // that cannot be read, or a render that throws all fall back to the stored picture.
    if (!r.cropped_pixmap.isNull())
        return {r.cropped_pixmap, r.points_per_pixel};
    if (!r.doc_path.isEmpty() && QFileInfo(r.doc_path).isFile()) {
        if (r.is_image) {
            QImage picture = read_image_picture(r.doc_path);
            if (!picture.isNull()) {
                const double scale = image_points_per_pixel(r.doc_path, picture.width());
                return {QPixmap::fromImage(std::move(picture)), scale};
            }
        } else {
            try {
                // A render failure is swallowed here, so the stored picture is used instead.
                return {QPixmap::fromImage(render_page_picture(r.doc_path, r.page_index, FULL_DPI)), 72.0 / FULL_DPI};
            } catch (const std::exception &) {
            }
        }
    }
    return {r.orig_pixmap, r.points_per_pixel};
}

// The item's full picture with its mirror and turn.
SizedPicture rendered_picture(const PageItemData &r)
{
    SizedPicture full = full_picture(r);
    // A page with no picture at all becomes a blank 600×800 white picture at 1 point per pixel, so
    // later steps never see a null picture.
    if (full.picture.isNull()) {
        QImage white(600, 800, QImage::Format_RGB32);
        white.fill(Qt::white);
        full = {QPixmap::fromImage(std::move(white)), 1.0};
    }
    full.picture = mirrored_and_turned(full.picture, r.flip_h, r.flip_v, r.rotation);
    return full;
}

// Left and right side by side on a white picture as high as the higher one;
// its pixels stand for as much of a page as those of the side that sets the
// height.
SizedPicture spread_of(SizedPicture l, SizedPicture r)
{
    // The sides are taken by value, so scaling them here leaves the caller's pictures unchanged.
    QPixmap &left = l.picture, &right = r.picture;
    const int h = std::max(left.height(), right.height());
    // On a tie in height, the left side's scale is used.
    const double scale = left.height() >= right.height() ? l.points_per_pixel : r.points_per_pixel;
    const auto to_height = [h](QPixmap &p) {
        // The width scales with the height; for example, 400×500 brought to h = 1000 becomes
        // 800×1000. The integer cast truncates any fractional width.
        if (p.height() != h)
            p = p.scaled(static_cast<int>(static_cast<double>(p.width()) * h / p.height()), h, Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
    };
    to_height(left);
    to_height(right);
    QImage spread(left.width() + right.width(), h, QImage::Format_RGB32);
    spread.fill(Qt::white);
    QPainter painter(&spread);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, left);
    painter.drawPixmap(left.width(), 0, right);
    // The painter is ended before the image is wrapped, so the image is no longer being painted
    // on.
    painter.end();
    return {QPixmap::fromImage(std::move(spread)), scale};
}

}  // namespace

// ---- turns and mirrors ----

void PageTransforms::rotate_selected_pages(int angle_delta)
{
    const QList<QListWidgetItem *> items = pages_.list()->selectedItems();
    if (items.isEmpty()) {
        prompts::information(window_, QStringLiteral("Thông báo"), QStringLiteral("Vui lòng chọn ít nhất 1 trang để xoay."));
        return;
    }
    for (QListWidgetItem *item : items)
        if (std::optional<PageItemData> r = page_record(item)) {
            // The double modulo keeps the result in 0–359 for negative turns; for example, 0 − 90
            // gives −90 % 360 = −90, then +360 = 270, then % 360 = 270.
            r->rotation = (((r->rotation + angle_delta) % 360) + 360) % 360;
            store_page_record(item, *r);
        }
    pages_.mark_edited(items);
    pages_.update_item_labels();
}

void PageTransforms::flip_selected_pages(bool horizontal, bool vertical)
{
    const QList<QListWidgetItem *> items = pages_.list()->selectedItems();
    if (items.isEmpty()) {
        prompts::information(window_, QStringLiteral("Thông báo"), QStringLiteral("Vui lòng chọn ít nhất 1 trang để lật."));
        return;
    }
    for (QListWidgetItem *item : items)
        if (std::optional<PageItemData> r = page_record(item)) {
            // != acts as exclusive or: a true argument toggles the flag, and a false one leaves it
            // as it is.
            r->flip_h = r->flip_h != horizontal;
            r->flip_v = r->flip_v != vertical;
            store_page_record(item, *r);
        }
    pages_.mark_edited(items);
    pages_.update_item_labels();
}

// ---- crop ----

void PageTransforms::crop_selected_page()
{
    const QList<QListWidgetItem *> items = pages_.list()->selectedItems();
    if (items.isEmpty()) {
        show_toast(window_, QStringLiteral("⚠️ Vui lòng chọn 1 trang PDF để crop!"), {}, 2500);
        return;
    }
    QListWidgetItem *item = items.first();
    std::optional<PageItemData> r = page_record(item);
    if (!r)
        return;
    // The crop is taken from the unturned, unmirrored picture, and its scale is stored with it so
    // the export can size the cropped page.
    const SizedPicture full = full_picture(*r);
    const QPixmap &picture = full.picture;
    if (picture.isNull()) {
        show_toast(window_, QStringLiteral("⚠️ Không thể đọc hình ảnh trang để crop!"), {}, 2500);
        return;
    }
    // n is the 1-based row number, used only in the titles and messages.
    const int n = pages_.list()->row(item) + 1;
    try {
        ImageCropDialog dialog(picture, QStringLiteral("✂️ CẮT CROP TRANG PDF %1").arg(n), window_);
        // A cancelled dialog or an empty crop leaves the record unchanged.
        if (dialog.exec() != QDialog::Accepted || dialog.cropped_pixmap().isNull())
            return;
        r->cropped_pixmap = dialog.cropped_pixmap();
        r->points_per_pixel = full.points_per_pixel;
    } catch (const std::exception &e) {
        prompts::critical(window_, QStringLiteral("Lỗi Crop"),
                          QStringLiteral("Không thể mở công cụ Crop: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    store_page_record(item, *r);
    pages_.mark_edited({item});
    pages_.update_item_labels();
    show_toast(window_, QStringLiteral("✂️ Đã crop vùng chọn cho Trang %1!").arg(n), {}, 2200);
}

// ---- rendered picture ----

QPixmap PageTransforms::rendered_pixmap(const PageItemData &record)
{
    return rendered_picture(record).picture;
}

// ---- spreads ----

void PageTransforms::merge_selected_pages()
{
    QList<QListWidgetItem *> items = pages_.selected_in_row_order();
    const int n = static_cast<int>(items.size());
    if (n < 2) {
        prompts::information(window_, QStringLiteral("Thông báo"),
                             QStringLiteral("Vui lòng chọn ít nhất 2 trang để gộp thành trang đôi.\n(Trang xếp trước "
                                            "làm trang trái, trang xếp sau làm trang phải)."));
        return;
    }
    // For example, n = 5 asks about merging 4 pages into 2 spreads and keeping the last page as it
    // is.
    if (n % 2 == 1 &&
        prompts::question(window_, QStringLiteral("Số lượng trang lẻ"),
                          QStringLiteral("Bạn đang chọn %1 trang (số lẻ).\nHệ thống sẽ gộp %2 trang đầu thành %3 trang "
                                         "đôi, trang cuối cùng sẽ giữ nguyên.\n\nBạn có muốn tiếp tục gộp không?")
                              .arg(n)
                              .arg(n - 1)
                              .arg((n - 1) / 2)) != QMessageBox::Yes)
        return;

    // Pages pair in row order as (0,1), (2,3) and so on; an odd last page is left alone.
    const int pairs = n / 2;
    {
        // Repaints are held off while items are taken and inserted, and the hold ends when the
        // block closes.
        const PaintPause pause(pages_.list());
        for (int k = 0; k < pairs; ++k) {
            QListWidgetItem *left = items[2 * k];
            QListWidgetItem *right = items[2 * k + 1];
            // A missing record gives empty data, which renders as the blank white picture.
            const PageItemData l = page_record(left).value_or(PageItemData{});
            const PageItemData rr = page_record(right).value_or(PageItemData{});

            PageItemData spread;
            const SizedPicture joined = spread_of(rendered_picture(l), rendered_picture(rr));
            spread.orig_pixmap = joined.picture;
            spread.points_per_pixel = joined.points_per_pixel;
            spread.source_name = (l.source_name.isEmpty() ? QStringLiteral("P1") : l.source_name) + '+' +
                                 (rr.source_name.isEmpty() ? QStringLiteral("P2") : rr.source_name);
            // is_merged_pixmap makes the export write the stored picture, because the spread has
            // no source file.
            spread.is_image = true;
            spread.is_merged_pixmap = true;

            // Rows are looked up again for each pair, because earlier replacements shift rows.
            const int lrow = pages_.list()->row(left), rrow = pages_.list()->row(right);
            // The higher row is taken first, so the lower row's index stays valid for the second
            // take.
            delete pages_.list()->takeItem(std::max(lrow, rrow));
            delete pages_.list()->takeItem(std::min(lrow, rrow));
            QListWidgetItem *item = new_page_item(spread);
            // The spread takes the earlier row of its pair.
            pages_.list()->insertItem(std::min(lrow, rrow), item);
            pages_.mark_edited({item});
            // The spreads remain selected, so the next action can act on them.
            item->setSelected(true);
        }
    }
    pages_.update_item_labels();
    show_toast(window_, QStringLiteral("📖 Đã gộp thành công %1 trang đôi!").arg(pairs), {}, 2800);
}

// ---- zoom ----

void PageTransforms::zoom_item(QListWidgetItem *item)
{
    if (!item) {
        const QList<QListWidgetItem *> selected = pages_.list()->selectedItems();
        if (selected.isEmpty()) {
            prompts::information(window_, QStringLiteral("Thông báo"),
                                 QStringLiteral("Vui lòng chọn 1 trang để xem phóng to."));
            return;
        }
        item = selected.first();
    }
    const std::optional<PageItemData> r = page_record(item);
    if (!r)
        return;
    try {
        const QString name = r->source_name.isEmpty() ? QStringLiteral("PDF") : r->source_name;
        ImageZoomDialog dialog(rendered_pixmap(*r),
                               QStringLiteral("Xem Phóng To — %1 (p.%2)").arg(name).arg(r->page_index + 1), window_);
        dialog.exec();
    } catch (const std::exception &e) {
        prompts::warning(window_, QStringLiteral("Lỗi phóng to"),
                         QStringLiteral("Không thể hiển thị bản to:\n%1").arg(QString::fromUtf8(e.what())));
    }
}

void PageTransforms::zoom_row(int row)
{
    // item returns null for a row out of range, so such a row does nothing.
    if (QListWidgetItem *item = pages_.list()->item(row))
        zoom_item(item);
}
