// The converter's images tab: its options, the pictures added and the PDF export.

#include "ui/images/image_to_pdf_dialog.h"

#include "pdf/convert/image_pdf_convert.h"
#include "services/app_trash_manager.h"
#include "ui/images/convert_list_tab.h"
#include "ui/images/convert_lists.h"
#include "ui/services/prompts.h"
#include "widgets/page_picture.h"
#include "widgets/toast_notification.h"
#include "widgets/widget_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

using convert_lists::option_list;

namespace {

// The picture file upright, transparency over white; null when it cannot be read.
EntryPicture file_picture(const ConvertEntry &entry, PictureUse)
{
    // The use is ignored, so preview and crop both get the whole file at its own resolution. The
    // reason string stays empty even when the picture is null.
    return {QPixmap::fromImage(read_image_picture(entry.path)), {}};
}

// Unlike the pages kind, this kind leaves preview_failed unset, because file_picture gives no
// reason to show.
ConvertTabKind images_kind()
{
    ConvertTabKind kind;
    kind.object_name = QStringLiteral("tab_images");
    kind.title = QStringLiteral("📷 CHUYỂN ĐỔI HÌNH ẢNH THÀNH FILE PDF (CÓ CẮT / CROP ÁNH)");
    kind.add_text = QStringLiteral("➕ Thêm Ảnh (JPG, PNG, BMP...)");
    kind.list_title = QStringLiteral("Danh sách hình ảnh");
    kind.headers = {QStringLiteral("STT"), QStringLiteral("Tên Tệp Ảnh"), QStringLiteral("Định Dạng"),
                    QStringLiteral("Dung Lượng"), QStringLiteral("Xoay / Crop")};
    kind.run_text = QStringLiteral("🔥 XUẤT FILE PDF THÀNH PHẨM...");
    kind.table_name = QStringLiteral("table_images");
    kind.nothing_chosen = QStringLiteral("Chưa chọn ảnh");
    kind.crop_title = QStringLiteral("✂️ CẮT CROP ÁNH: %1");
    kind.crop_nothing_chosen = QStringLiteral("⚠️ Vui lòng chọn 1 tệp ảnh để crop!");
    kind.crop_unreadable = QStringLiteral("⚠️ Không thể đọc ảnh!");
    kind.cropped = QStringLiteral("✂️ Đã crop ảnh '%1'!");
    kind.picture = file_picture;
    return kind;
}

}  // namespace

QString pdf_save_path(const QString &chosen) { return prompts::with_default_suffix(chosen, QStringLiteral("pdf")); }

ConvertListTab *ImageToPdfDialog::build_images_tab()
{
    auto *tab = new ConvertListTab(images_kind());
    // These data keys must match the strings export_pdf compares against. Any other key falls
    // through to the original-size layout.
    cmb_page_size_ = option_list(QStringLiteral("cmb_page_size"),
                                 {{QStringLiteral("Khổ ảnh gốc (Fit Original)"), QStringLiteral("original")},
                                  {QStringLiteral("Khổ A4 Dọc (A4 Portrait)"), QStringLiteral("a4_p")},
                                  {QStringLiteral("Khổ A4 Ngang (A4 Landscape)"), QStringLiteral("a4_l")}});
    // The integer data is handed unchanged to write_images_pdf as its quality.
    cmb_quality_ = option_list(QStringLiteral("cmb_quality"), {{QStringLiteral("Chất lượng gốc 100%"), 100},
                                                               {QStringLiteral("Nén vừa (High Quality 85%)"), 85},
                                                               {QStringLiteral("Nén cao (Standard 70%)"), 70}});
    chk_open_pdf_ = new QCheckBox(QStringLiteral("📂 Tự động mở file sau khi xuất"));
    name_widget(chk_open_pdf_, QStringLiteral("chk_open_pdf"));
    tab->add_option(styled_label(QStringLiteral("Khổ giấy trang PDF:")));
    tab->add_option(cmb_page_size_);
    tab->add_option(styled_label(QStringLiteral("Chất lượng xuất:")));
    tab->add_option(cmb_quality_);
    tab->add_option(chk_open_pdf_);
    connect(tab, &ConvertListTab::add_requested, this, &ImageToPdfDialog::add_images);
    connect(tab, &ConvertListTab::run_requested, this, &ImageToPdfDialog::export_pdf);
    return tab;
}

void ImageToPdfDialog::add_images()
{
    // A cancelled chooser returns an empty list, which appends an empty batch.
    const QStringList chosen =
        prompts::open_files(this, QStringLiteral("Chọn hình ảnh cần chuyển sang PDF"), {},
                            QStringLiteral("Tệp hình ảnh (*.jpg *.jpeg *.png *.bmp *.webp *.tiff *.tif)"));
    std::vector<ConvertEntry> added;
    for (const QString &path : chosen) {
        const QFileInfo info(path);
        // Paths that no longer exist are dropped silently.
        if (!info.exists())
            continue;
        const QString size = file_size_text(info.size());
        // The -1 sits where the pages tab puts a page index, since a picture file has no pages.
        // The suffix is upper-cased for its column, so photo.jpg shows as JPG.
        added.push_back({path, -1, info.fileName(), {info.suffix().toUpper(), size}, size, 0, {}});
    }
    images_->append_entries(std::move(added));
}

void ImageToPdfDialog::export_pdf()
{
    const std::vector<ConvertEntry> &items = images_->entries();
    // With no pictures, nothing is asked or written; a toast explains why.
    if (items.empty()) {
        show_toast(this, QStringLiteral("⚠️ Vui lòng thêm ít nhất 1 ảnh để tạo file PDF!"), {}, 2500);
        return;
    }
    // The suggested name carries a day-month-year_hour-minute-second stamp, so repeated exports
    // propose different names.
    const QString proposed = QStringLiteral("Tep_Anh_Chuyen_Doi_") +
                             QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyy_HHmmss")) +
                             QStringLiteral(".pdf");
    // The dialog starts beside the pictures, in the first one's folder.
    const QString path = prompts::save_file_with_suffix(
        this, QStringLiteral("Chọn vị trí lưu file PDF"), QDir(prompts::folder_of(items.front().path)).filePath(proposed),
        QStringLiteral("PDF Files (*.pdf)"), QStringLiteral("pdf"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    const QString page = cmb_page_size_->currentData().toString();
    // The page-size key becomes the layout: "a4_p" gives portrait A4, "a4_l" gives landscape A4,
    // and anything else gives Original.
    const imgconv::PageLayout layout = page == QLatin1String("a4_p")   ? imgconv::PageLayout::A4Portrait
                                       : page == QLatin1String("a4_l") ? imgconv::PageLayout::A4Landscape
                                                                       : imgconv::PageLayout::Original;
    const int quality = cmb_quality_->currentData().toInt();
    std::vector<imgconv::ImageEntry> entries;
    entries.reserve(items.size());
    for (const ConvertEntry &item : items)
        entries.push_back(
            {item.path, item.angle,
             item.cropped_pm.isNull() ? cv::Mat() : convert_lists::mat_from_pixmap(item.cropped_pm, false)});
    // The count is read here because the next statement moves entries into the job's capture,
    // after which its size can no longer be used.
    const int n = static_cast<int>(entries.size());
    run(
        QStringLiteral("Đang tạo file PDF"), n,
        [entries = std::move(entries), layout, quality, path](const RunControl &control) {
            imgconv::write_images_pdf(entries, layout, quality, path, control);
        },
        [this, path, n](bool ok, const QString &error, int) {
            if (!ok) {
                // An empty error marks a cancelled run, and the message then says that no file was
                // written.
                show_toast(this,
                           error.isEmpty() ? QStringLiteral("⛔ Đã hủy tạo file PDF: không có file nào được ghi.")
                                           : QStringLiteral("❌ Không thể tạo file PDF: %1").arg(error),
                           {}, 3000);
                return;
            }
            // The file is opened only if it exists at the time of the check.
            if (chk_open_pdf_->isChecked() && QFileInfo::exists(path))
                prompts::open_path(path);
            // The toast goes to toast_host() because accept() then closes this dialog.
            show_toast(toast_host(), QStringLiteral("🎉 Đã chuyển đổi %1 ảnh thành file PDF thành công!").arg(n), path,
                       2500);
            accept();
        });
}
