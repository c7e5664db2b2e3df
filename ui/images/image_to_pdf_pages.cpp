// The converter's pages tab: its options, the PDF pages added and their
// writing as image files.

#include "ui/images/image_to_pdf_dialog.h"

#include "pdf/convert/image_pdf_convert.h"
#include "ui/images/convert_list_tab.h"
#include "ui/images/convert_lists.h"
#include "ui/services/prompts.h"
#include "widgets/toast_notification.h"
#include "widgets/widget_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>

namespace {

// Previews render at kPreviewDpi. A crop is cut from a rendering at kCropDpi, and
// execute_pdf_to_images sends that same figure with each crop. If the value changes, the crop
// picture and its recorded DPI change together.
constexpr double kPreviewDpi = 120;
constexpr double kCropDpi = 200;

// The page as shown, rendered for its use; null with the reason why not.
EntryPicture rendered_page(const ConvertEntry &entry, PictureUse use)
{
    // A missing file gets its own reason before any rendering is tried.
    if (!QFileInfo::exists(entry.path))
        return {{}, QStringLiteral("tệp không còn")};
    try {
        const double dpi = use == PictureUse::Crop ? kCropDpi : kPreviewDpi;
        // The page is rendered to an RGB Mat at the chosen DPI, then turned into a QImage and a
        // pixmap.
        return {QPixmap::fromImage(
                    convert_lists::image_from_mat(imgconv::render_page_rgb(entry.path, entry.page, dpi), true)),
                {}};
    } catch (const EngineError &e) {
        return {{}, EngineError::reason_of(e)};
    }
}

// Unlike the images kind, this kind sets preview_failed, which has a %1 slot for the reason
// rendered_page returns.
ConvertTabKind pages_kind()
{
    ConvertTabKind kind;
    kind.object_name = QStringLiteral("tab_pages");
    kind.title = QStringLiteral("📑 TRÍCH XUẤT FILE PDF THÀNH HÌNH ÁNH CHẤT LƯỢNG CAO (300 DPI)");
    kind.add_text = QStringLiteral("➕ Thêm File PDF...");
    kind.list_title = QStringLiteral("Danh sách các trang PDF");
    kind.headers = {QStringLiteral("STT"), QStringLiteral("Tên Trang PDF"), QStringLiteral("Kích Thước"),
                    QStringLiteral("Định Dạng"), QStringLiteral("Xoay / Crop")};
    kind.run_text = QStringLiteral("🔥 TRÍCH XUẤT ÁNH THÀNH PHẨM...");
    kind.table_name = QStringLiteral("table_pdf_pages");
    kind.nothing_chosen = QStringLiteral("Chưa chọn trang PDF");
    kind.crop_title = QStringLiteral("✂️ CẮT CROP TRANG PDF: %1");
    kind.crop_nothing_chosen = QStringLiteral("⚠️ Vui lòng chọn 1 trang PDF để crop!");
    kind.crop_unreadable = QStringLiteral("⚠️ Không thể đọc trang PDF!");
    kind.cropped = QStringLiteral("✂️ Đã crop trang '%1'!");
    kind.preview_failed = QStringLiteral("Lỗi đọc trang PDF: %1");
    kind.picture = rendered_page;
    return kind;
}

}  // namespace

ConvertListTab *ImageToPdfDialog::build_pages_tab()
{
    auto *tab = new ConvertListTab(pages_kind());
    // Each item's data is an extension, which execute_pdf_to_images passes to
    // format_from_extension.
    cmb_format_ = convert_lists::option_list(QStringLiteral("cmb_format"),
                                             {{QStringLiteral("JPEG Sắc Nét (.jpg)"), QStringLiteral("jpg")},
                                              {QStringLiteral("PNG Trong Suốt (.png)"), QStringLiteral("png")},
                                              {QStringLiteral("WEBP Chuẩn Số (.webp)"), QStringLiteral("webp")}});
    // The DPI is stored as an integer and passed straight to the page writer.
    cmb_dpi_ = convert_lists::option_list(QStringLiteral("cmb_dpi"),
                                          {{QStringLiteral("⭐ 300 DPI (Chuẩn In Ấn & Hồ Sơ)"), 300},
                                           {QStringLiteral("200 DPI (Chuẩn Scan)"), 200},
                                           {QStringLiteral("150 DPI (Nhẹ Màn Hình)"), 150}});
    chk_open_folder_ = new QCheckBox(QStringLiteral("📂 Tự động mở thư mục sau khi xuất"));
    name_widget(chk_open_folder_, QStringLiteral("chk_open_folder"));
    // Opening the output folder is on by default, while the images tab leaves its open option off.
    chk_open_folder_->setChecked(true);
    tab->add_option(styled_label(QStringLiteral("Định dạng ảnh đầu ra:")));
    tab->add_option(cmb_format_);
    tab->add_option(styled_label(QStringLiteral("Độ phân giải DPI:")));
    tab->add_option(cmb_dpi_);
    tab->add_option(chk_open_folder_);
    // The chooser runs inside a lambda because add_pdf_files takes the paths as an argument. A
    // cancelled chooser gives an empty list and adds nothing.
    connect(tab, &ConvertListTab::add_requested, this, [this] {
        add_pdf_files(prompts::open_files(this, QStringLiteral("Chọn file PDF cần trích xuất ảnh"), {},
                                          QStringLiteral("File PDF (*.pdf)")));
    });
    connect(tab, &ConvertListTab::run_requested, this, &ImageToPdfDialog::execute_pdf_to_images);
    return tab;
}

void ImageToPdfDialog::add_pdf_files(const QStringList &paths)
{
    std::vector<ConvertEntry> added;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // Paths that no longer exist are skipped without a toast.
        if (!info.exists())
            continue;
        try {
            // pdf_page_bounds reads every page's bounds before the loop starts. If it throws, that
            // file adds no pages, and the loop goes on with the next path.
            const std::vector<mu::PageBox> bounds = imgconv::pdf_page_bounds(path);
            const QString pdf_name = info.completeBaseName();
            for (int i = 0; i < static_cast<int>(bounds.size()); ++i) {
                const mu::PageBox &box = bounds[static_cast<std::size_t>(i)];
                // The page size is cut to whole points toward zero, so a 595.3 by 841.9 pt page
                // shows as 595x841 pt.
                const QString size = QStringLiteral("%1x%2 pt")
                                         .arg(static_cast<long long>(box.width()))
                                         .arg(static_cast<long long>(box.height()));
                // The page index starts at 0 but the name shows it from 1, so index 2 of
                // report.pdf is named report - Trang 3.
                added.push_back({path, i, QStringLiteral("%1 - Trang %2").arg(pdf_name).arg(i + 1),
                                 {size, QStringLiteral("PDF")}, size, 0, {}});
            }
        } catch (const EngineError &e) {
            show_toast(this,
                       QStringLiteral("❌ Lỗi đọc file PDF '%1': %2").arg(info.fileName(), EngineError::reason_of(e)),
                       {}, 2500);
        }
    }
    // Pages from all readable files are appended in one batch after the loop.
    pages_->append_entries(std::move(added));
}

void ImageToPdfDialog::execute_pdf_to_images()
{
    const std::vector<ConvertEntry> &items = pages_->entries();
    if (items.empty()) {
        show_toast(this, QStringLiteral("⚠️ Vui lòng nạp ít nhất 1 file PDF để trích xuất!"), {}, 2500);
        return;
    }
    // An empty folder means the chooser was cancelled.
    const QString folder = prompts::existing_directory(this, QStringLiteral("Chọn thư mục xuất danh sách ảnh"), {});
    if (folder.isEmpty())
        return;
    // format starts as Jpeg so it has a defined value before format_from_extension fills it from
    // the chosen extension.
    imgconv::ImageFormat format = imgconv::ImageFormat::Jpeg;
    imgconv::format_from_extension(cmb_format_->currentData().toString(), &format);
    const int dpi = cmb_dpi_->currentData().toInt();
    std::vector<imgconv::PageEntry> entries;
    entries.reserve(items.size());
    for (const ConvertEntry &item : items)
        entries.push_back({item.path, item.page, item.angle,
                           item.cropped_pm.isNull() ? cv::Mat() : convert_lists::mat_from_pixmap(item.cropped_pm, true),
                           static_cast<int>(kCropDpi)});   // a crop is cut from a rendering at kCropDpi
    run(
        QStringLiteral("Đang trích xuất ảnh"), static_cast<int>(entries.size()),
        [entries = std::move(entries), format, dpi, folder](const RunControl &control) {
            imgconv::write_pages_as_images(entries, format, dpi, folder, control);
        },
        [this, folder, dpi](bool ok, const QString &error, int done) {
            if (!ok) {
                // An empty error means the run was cancelled, which gets a toast. A real error
                // opens an error box instead.
                if (error.isEmpty())
                    show_toast(this,
                               QStringLiteral("⛔ Đã dừng trích xuất: %1 ảnh đã ghi vẫn còn trong thư mục.").arg(done),
                               folder, 3000);
                else
                    prompts::critical(this, QStringLiteral("Lỗi trích xuất"),
                                      QStringLiteral("Không thể trích xuất trang PDF thành ảnh:\n%1").arg(error));
                return;
            }
            // The folder is opened only if it is still a directory.
            if (chk_open_folder_->isChecked() && QFileInfo(folder).isDir())
                prompts::open_path(folder);
            // The success message reports the done count and the chosen DPI. It goes to
            // toast_host() because accept() then closes this dialog.
            show_toast(toast_host(),
                       QStringLiteral("🎉 Đã trích xuất %1 trang PDF thành ảnh %2 DPI thành công!").arg(done).arg(dpi),
                       folder, 3000);
            accept();
        });
}
