// The converter's pages tab: PDF pages listed, previewed, and written as image files.

#include "ui/images/image_to_pdf_dialog.h"

#include "pdf/convert/image_pdf_convert.h"
#include "ui/images/convert_lists.h"
#include "ui/images/scaled_image_thumb_label.h"
#include "ui/services/prompts.h"
#include "widgets/elided_label.h"
#include "widgets/toast_notification.h"
#include "widgets/widget_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace convert_lists;

namespace {

constexpr double kPreviewDpi = 120;
constexpr double kCropDpi = 200;

// The page as shown, rendered at dpi; null on failure, with the reason in *error.
QPixmap rendered_page(const PdfPageItem &item, double dpi, QString *error)
{
    try {
        return QPixmap::fromImage(image_from_mat(imgconv::render_page_rgb(item.pdf_path, item.page_idx, dpi), true));
    } catch (const EngineError &e) {
        *error = EngineError::reason_of(e);
        return {};
    }
}

}  // namespace

QWidget *ImageToPdfDialog::_build_pages_tab()
{
    QWidget *page =
        _build_tab(pages_tab, QStringLiteral("📑 TRÍCH XUẤT FILE PDF THÀNH HÌNH ÁNH CHẤT LƯỢNG CAO (300 DPI)"),
                   QStringLiteral("➕ Thêm File PDF..."), QStringLiteral("Danh sách các trang PDF"),
                   {QStringLiteral("STT"), QStringLiteral("Tên Trang PDF"), QStringLiteral("Kích Thước"),
                    QStringLiteral("Định Dạng"), QStringLiteral("Xoay / Crop")},
                   QStringLiteral("🔥 TRÍCH XUẤT ÁNH THÀNH PHẨM..."));
    pages_tab.table->setObjectName(QStringLiteral("table_pdf_pages"));
    pages_tab.table->setAccessibleName(QStringLiteral("table_pdf_pages"));
    pages_tab.info->set_full_text(QStringLiteral("Chưa chọn trang PDF"));
    cmb_format = new QComboBox;
    name_widget(cmb_format, QStringLiteral("cmb_format"));
    cmb_format->setFont(ui_font());
    cmb_format->addItem(QStringLiteral("JPEG Sắc Nét (.jpg)"), QStringLiteral("jpg"));
    cmb_format->addItem(QStringLiteral("PNG Trong Suốt (.png)"), QStringLiteral("png"));
    cmb_format->addItem(QStringLiteral("WEBP Chuẩn Số (.webp)"), QStringLiteral("webp"));
    cmb_dpi = new QComboBox;
    name_widget(cmb_dpi, QStringLiteral("cmb_dpi"));
    cmb_dpi->setFont(ui_font());
    cmb_dpi->addItem(QStringLiteral("⭐ 300 DPI (Chuẩn In Ấn & Hồ Sơ)"), 300);
    cmb_dpi->addItem(QStringLiteral("200 DPI (Chuẩn Scan)"), 200);
    cmb_dpi->addItem(QStringLiteral("150 DPI (Nhẹ Màn Hình)"), 150);
    chk_open_folder = new QCheckBox(QStringLiteral("📂 Tự động mở thư mục sau khi xuất"));
    name_widget(chk_open_folder, QStringLiteral("chk_open_folder"));
    chk_open_folder->setChecked(true);
    pages_tab.options->addWidget(styled_label(QStringLiteral("Định dạng ảnh đầu ra:")));
    pages_tab.options->addWidget(cmb_format);
    pages_tab.options->addWidget(styled_label(QStringLiteral("Độ phân giải DPI:")));
    pages_tab.options->addWidget(cmb_dpi);
    pages_tab.options->addWidget(chk_open_folder);
    return page;
}

void ImageToPdfDialog::_connect_pages_tab()
{
    const ConvertTab &t = pages_tab;
    connect(t.btn_add, &QPushButton::clicked, this, &ImageToPdfDialog::browse_pdf_to_extract);
    connect(t.btn_up, &QPushButton::clicked, this, &ImageToPdfDialog::move_pdf2img_up);
    connect(t.btn_down, &QPushButton::clicked, this, &ImageToPdfDialog::move_pdf2img_down);
    connect(t.btn_rotate, &QPushButton::clicked, this, [this] { rotate_pdf2img_selected(90); });
    connect(t.btn_crop, &QPushButton::clicked, this, &ImageToPdfDialog::crop_pdf2img_selected_image);
    connect(t.btn_delete, &QPushButton::clicked, this, &ImageToPdfDialog::delete_pdf2img_selected);
    connect(t.btn_clear, &QPushButton::clicked, this, &ImageToPdfDialog::clear_pdf2img_all);
    connect(t.btn_run, &QPushButton::clicked, this, &ImageToPdfDialog::execute_pdf_to_images);
    connect(t.table, &QTableWidget::itemSelectionChanged, this, &ImageToPdfDialog::_update_pdf2img_preview);
}

void ImageToPdfDialog::browse_pdf_to_extract()
{
    add_pdf_files(prompts::open_files(this, QStringLiteral("Chọn file PDF cần trích xuất ảnh"), {},
                                      QStringLiteral("File PDF (*.pdf)")));
}

void ImageToPdfDialog::add_pdf_files(const QStringList &paths)
{
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        try {
            const std::vector<mu::PageBox> bounds = imgconv::pdf_page_bounds(path);
            const QString pdf_name = info.completeBaseName();
            for (int i = 0; i < static_cast<int>(bounds.size()); ++i) {
                const mu::PageBox &box = bounds[static_cast<std::size_t>(i)];
                pdf_page_items.push_back({path, pdf_name, i, QStringLiteral("%1 - Trang %2").arg(pdf_name).arg(i + 1),
                                          QStringLiteral("%1x%2 pt")
                                              .arg(static_cast<long long>(box.width()))
                                              .arg(static_cast<long long>(box.height())),
                                          0,
                                          {}});
            }
        } catch (const EngineError &e) {
            show_toast(this,
                       QStringLiteral("❌ Lỗi đọc file PDF '%1': %2").arg(info.fileName(), EngineError::reason_of(e)),
                       {}, 2500);
        }
    }
    _show_pages();
}

void ImageToPdfDialog::_reload_pdf2img_table()
{
    std::vector<QStringList> rows;
    rows.reserve(pdf_page_items.size());
    for (std::size_t i = 0; i < pdf_page_items.size(); ++i) {
        const PdfPageItem &item = pdf_page_items[i];
        rows.push_back({QString::number(i + 1), item.page_name, item.size_str, QStringLiteral("PDF"),
                        turn_text(item.angle, !item.cropped_pm.isNull())});
    }
    fill_table(pages_tab.table, rows, {0, 2, 3, 4});
}

void ImageToPdfDialog::_show_pages(int row)
{
    _reload_pdf2img_table();
    if (row >= 0)
        select_row(pages_tab.table, row);
    _update_pdf2img_preview();
}

void ImageToPdfDialog::_update_pdf2img_preview()
{
    const int row = first_selected_row(pages_tab.table);
    if (row < 0 || row >= static_cast<int>(pdf_page_items.size())) {
        pages_tab.preview->set_preview_pixmap();
        pages_tab.info->set_full_text(QStringLiteral("Chưa chọn trang PDF"));
        return;
    }
    const PdfPageItem &item = pdf_page_items[static_cast<std::size_t>(row)];
    if (!item.cropped_pm.isNull()) {
        pages_tab.preview->set_preview_pixmap(turned(item.cropped_pm, item.angle));
        pages_tab.info->set_full_text(QStringLiteral("📄 %1 (Đã Crop) - Xoay: %2°").arg(item.page_name).arg(item.angle));
        return;
    }
    QString error = QStringLiteral("tệp không còn");
    const QPixmap page = QFileInfo::exists(item.pdf_path) ? rendered_page(item, kPreviewDpi, &error) : QPixmap();
    if (page.isNull()) {
        pages_tab.preview->set_preview_pixmap();
        pages_tab.info->set_full_text(QStringLiteral("Lỗi đọc trang PDF: %1").arg(error));
        return;
    }
    pages_tab.preview->set_preview_pixmap(turned(page, item.angle));
    pages_tab.info->set_full_text(
        QStringLiteral("📄 %1 (%2) - Xoay: %3°").arg(item.page_name, item.size_str).arg(item.angle));
}

void ImageToPdfDialog::move_pdf2img_up()
{
    move_selected(pdf_page_items, pages_tab.table, -1, [this](int row) { _show_pages(row); });
}

void ImageToPdfDialog::move_pdf2img_down()
{
    move_selected(pdf_page_items, pages_tab.table, +1, [this](int row) { _show_pages(row); });
}

void ImageToPdfDialog::rotate_pdf2img_selected(int angle)
{
    turn_selected(pdf_page_items, pages_tab.table, angle, [this](int row) { _show_pages(row); });
}

void ImageToPdfDialog::crop_pdf2img_selected_image()
{
    const int row = first_selected_row(pages_tab.table);
    if (row < 0 || row >= static_cast<int>(pdf_page_items.size())) {
        show_toast(this, QStringLiteral("⚠️ Vui lòng chọn 1 trang PDF để crop!"), {}, 2500);
        return;
    }
    const PdfPageItem &item = pdf_page_items[static_cast<std::size_t>(row)];
    QString error;
    const QPixmap picture = item.cropped_pm.isNull() ? rendered_page(item, kCropDpi, &error) : item.cropped_pm;
    if (picture.isNull()) {
        show_toast(this, QStringLiteral("⚠️ Không thể đọc trang PDF!"), {}, 2500);
        return;
    }
    const std::optional<QPixmap> crop =
        crop_picture(this, picture, QStringLiteral("✂️ CẮT CROP TRANG PDF: %1").arg(item.page_name));
    if (!crop)
        return;
    const QString name = item.page_name;
    pdf_page_items[static_cast<std::size_t>(row)].cropped_pm = *crop;
    _show_pages(row);
    show_toast(this, QStringLiteral("✂️ Đã crop trang '%1'!").arg(name), {}, 2200);
}

void ImageToPdfDialog::delete_pdf2img_selected()
{
    remove_selected(pdf_page_items, pages_tab.table, [this](int row) { _show_pages(row); });
}

void ImageToPdfDialog::clear_pdf2img_all()
{
    pdf_page_items.clear();
    _show_pages();
}

void ImageToPdfDialog::execute_pdf_to_images()
{
    if (pdf_page_items.empty()) {
        show_toast(this, QStringLiteral("⚠️ Vui lòng nạp ít nhất 1 file PDF để trích xuất!"), {}, 2500);
        return;
    }
    const QString folder = prompts::existing_directory(this, QStringLiteral("Chọn thư mục xuất danh sách ảnh"), {});
    if (folder.isEmpty())
        return;
    imgconv::ImageFormat format = imgconv::ImageFormat::Jpeg;
    imgconv::format_from_extension(cmb_format->currentData().toString(), &format);
    const int dpi = cmb_dpi->currentData().toInt();
    std::vector<imgconv::PageEntry> entries;
    entries.reserve(pdf_page_items.size());
    for (const PdfPageItem &item : pdf_page_items)
        entries.push_back({item.pdf_path, item.page_idx, item.angle,
                           item.cropped_pm.isNull() ? cv::Mat() : mat_from_pixmap(item.cropped_pm, true),
                           static_cast<int>(kCropDpi)});   // a crop is cut from a rendering at kCropDpi
    _run(
        QStringLiteral("Đang trích xuất ảnh"), static_cast<int>(entries.size()),
        [entries = std::move(entries), format, dpi, folder](const RunControl &control) {
            imgconv::write_pages_as_images(entries, format, dpi, folder, control);
        },
        [this, folder, dpi](bool ok, const QString &error, int done) {
            if (!ok) {
                if (error.isEmpty())
                    show_toast(this,
                               QStringLiteral("⛔ Đã dừng trích xuất: %1 ảnh đã ghi vẫn còn trong thư mục.").arg(done),
                               folder, 3000);
                else
                    prompts::critical(this, QStringLiteral("Lỗi trích xuất"),
                                      QStringLiteral("Không thể trích xuất trang PDF thành ảnh:\n%1").arg(error));
                return;
            }
            if (chk_open_folder->isChecked() && QFileInfo(folder).isDir())
                prompts::open_path(folder);
            show_toast(_toast_host(),
                       QStringLiteral("🎉 Đã trích xuất %1 trang PDF thành ảnh %2 DPI thành công!").arg(done).arg(dpi),
                       folder, 3000);
            accept();
        });
}
