// The converter's images tab: the picture list, its preview and the PDF export.

#include "ui/images/image_to_pdf_dialog.h"

#include "codec/image_codec.h"
#include "pdf/convert/image_pdf_convert.h"
#include "services/app_trash_manager.h"
#include "ui/images/convert_lists.h"
#include "ui/images/scaled_image_thumb_label.h"
#include "ui/services/prompts.h"
#include "widgets/elided_label.h"
#include "widgets/page_picture.h"
#include "widgets/toast_notification.h"
#include "widgets/widget_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace convert_lists;

namespace {

QComboBox *option_list(const QString &name, const std::vector<std::pair<QString, QVariant>> &options)
{
    auto *combo = new QComboBox;
    name_widget(combo, name);
    combo->setFont(ui_font());
    for (const auto &[text, value] : options)
        combo->addItem(text, value);
    return combo;
}

}  // namespace

QString pdf_save_path(const QString &chosen) { return prompts::with_default_suffix(chosen, QStringLiteral("pdf")); }

QWidget *ImageToPdfDialog::_build_images_tab()
{
    QWidget *page = _build_tab(images_tab, QStringLiteral("📷 CHUYỂN ĐỔI HÌNH ẢNH THÀNH FILE PDF (CÓ CẮT / CROP ÁNH)"),
                               QStringLiteral("➕ Thêm Ảnh (JPG, PNG, BMP...)"), QStringLiteral("Danh sách hình ảnh"),
                               {QStringLiteral("STT"), QStringLiteral("Tên Tệp Ảnh"), QStringLiteral("Định Dạng"),
                                QStringLiteral("Dung Lượng"), QStringLiteral("Xoay / Crop")},
                               QStringLiteral("🔥 XUẤT FILE PDF THÀNH PHẨM..."));
    images_tab.table->setObjectName(QStringLiteral("table_images"));
    images_tab.table->setAccessibleName(QStringLiteral("table_images"));
    images_tab.info->set_full_text(QStringLiteral("Chưa chọn ảnh"));
    cmb_page_size = option_list(QStringLiteral("cmb_page_size"),
                                {{QStringLiteral("Khổ ảnh gốc (Fit Original)"), QStringLiteral("original")},
                                 {QStringLiteral("Khổ A4 Dọc (A4 Portrait)"), QStringLiteral("a4_p")},
                                 {QStringLiteral("Khổ A4 Ngang (A4 Landscape)"), QStringLiteral("a4_l")}});
    cmb_quality = option_list(QStringLiteral("cmb_quality"), {{QStringLiteral("Chất lượng gốc 100%"), 100},
                                                              {QStringLiteral("Nén vừa (High Quality 85%)"), 85},
                                                              {QStringLiteral("Nén cao (Standard 70%)"), 70}});
    chk_open_pdf = new QCheckBox(QStringLiteral("📂 Tự động mở file sau khi xuất"));
    name_widget(chk_open_pdf, QStringLiteral("chk_open_pdf"));
    images_tab.options->addWidget(styled_label(QStringLiteral("Khổ giấy trang PDF:")));
    images_tab.options->addWidget(cmb_page_size);
    images_tab.options->addWidget(styled_label(QStringLiteral("Chất lượng xuất:")));
    images_tab.options->addWidget(cmb_quality);
    images_tab.options->addWidget(chk_open_pdf);
    return page;
}

void ImageToPdfDialog::_connect_images_tab()
{
    const ConvertTab &t = images_tab;
    connect(t.btn_add, &QPushButton::clicked, this, &ImageToPdfDialog::add_images);
    connect(t.btn_up, &QPushButton::clicked, this, &ImageToPdfDialog::move_up);
    connect(t.btn_down, &QPushButton::clicked, this, &ImageToPdfDialog::move_down);
    connect(t.btn_rotate, &QPushButton::clicked, this, [this] { rotate_selected(90); });
    connect(t.btn_crop, &QPushButton::clicked, this, &ImageToPdfDialog::crop_selected_image);
    connect(t.btn_delete, &QPushButton::clicked, this, &ImageToPdfDialog::delete_selected);
    connect(t.btn_clear, &QPushButton::clicked, this, &ImageToPdfDialog::clear_all);
    connect(t.btn_run, &QPushButton::clicked, this, &ImageToPdfDialog::export_pdf);
    connect(t.table, &QTableWidget::itemSelectionChanged, this, &ImageToPdfDialog::_update_preview);
}

void ImageToPdfDialog::add_images()
{
    const QStringList chosen =
        prompts::open_files(this, QStringLiteral("Chọn hình ảnh cần chuyển sang PDF"), {},
                            QStringLiteral("Tệp hình ảnh (*.jpg *.jpeg *.png *.bmp *.webp *.tiff *.tif)"));
    for (const QString &path : chosen) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        image_items.push_back({path, info.fileName(), info.suffix().toUpper(), file_size_text(info.size()), 0, {}});
    }
    _show_images();
}

void ImageToPdfDialog::_reload_table()
{
    std::vector<QStringList> rows;
    rows.reserve(image_items.size());
    for (std::size_t i = 0; i < image_items.size(); ++i) {
        const ImageItem &item = image_items[i];
        rows.push_back({QString::number(i + 1), item.name, item.ext, item.size_str,
                        turn_text(item.angle, !item.cropped_pm.isNull())});
    }
    fill_table(images_tab.table, rows, {0, 2, 3, 4});
}

void ImageToPdfDialog::_show_images(int row)
{
    _reload_table();
    if (row >= 0)
        select_row(images_tab.table, row);
    _update_preview();
}

QPixmap ImageToPdfDialog::_source_picture(const ImageItem &item)
{
    try {
        return QPixmap::fromImage(image_from_mat(image_codec::read_bgr(item.path), false));
    } catch (const EngineError &) {
        return QPixmap::fromImage(read_image_picture(item.path));   // what the codec does not read, Qt may
    }
}

void ImageToPdfDialog::_update_preview()
{
    const int row = first_selected_row(images_tab.table);
    if (row < 0 || row >= static_cast<int>(image_items.size())) {
        images_tab.preview->set_preview_pixmap();
        images_tab.info->set_full_text(QStringLiteral("Chưa chọn ảnh"));
        return;
    }
    const ImageItem &item = image_items[static_cast<std::size_t>(row)];
    if (!item.cropped_pm.isNull()) {
        images_tab.preview->set_preview_pixmap(turned(item.cropped_pm, item.angle));
        images_tab.info->set_full_text(QStringLiteral("📄 %1 (Đã Crop) - Xoay: %2°").arg(item.name).arg(item.angle));
        return;
    }
    images_tab.preview->set_preview_pixmap(QFileInfo::exists(item.path) ? turned(_source_picture(item), item.angle)
                                                                        : QPixmap());
    images_tab.info->set_full_text(
        QStringLiteral("📄 %1 (%2) - Xoay: %3°").arg(item.name, item.size_str).arg(item.angle));
}

void ImageToPdfDialog::move_up()
{
    move_selected(image_items, images_tab.table, -1, [this](int row) { _show_images(row); });
}

void ImageToPdfDialog::move_down()
{
    move_selected(image_items, images_tab.table, +1, [this](int row) { _show_images(row); });
}

void ImageToPdfDialog::rotate_selected(int angle)
{
    turn_selected(image_items, images_tab.table, angle, [this](int row) { _show_images(row); });
}

void ImageToPdfDialog::crop_selected_image()
{
    const int row = first_selected_row(images_tab.table);
    if (row < 0 || row >= static_cast<int>(image_items.size())) {
        show_toast(this, QStringLiteral("⚠️ Vui lòng chọn 1 tệp ảnh để crop!"), {}, 2500);
        return;
    }
    const ImageItem &item = image_items[static_cast<std::size_t>(row)];
    const QPixmap picture = item.cropped_pm.isNull() ? _source_picture(item) : item.cropped_pm;
    if (picture.isNull()) {
        show_toast(this, QStringLiteral("⚠️ Không thể đọc ảnh!"), {}, 2500);
        return;
    }
    const std::optional<QPixmap> crop =
        crop_picture(this, picture, QStringLiteral("✂️ CẮT CROP ÁNH: %1").arg(item.name));
    if (!crop)
        return;
    const QString name = item.name;
    image_items[static_cast<std::size_t>(row)].cropped_pm = *crop;
    _show_images(row);
    show_toast(this, QStringLiteral("✂️ Đã crop ảnh '%1'!").arg(name), {}, 2200);
}

void ImageToPdfDialog::delete_selected()
{
    remove_selected(image_items, images_tab.table, [this](int row) { _show_images(row); });
}

void ImageToPdfDialog::clear_all()
{
    image_items.clear();
    _show_images();
}

void ImageToPdfDialog::export_pdf()
{
    if (image_items.empty()) {
        show_toast(this, QStringLiteral("⚠️ Vui lòng thêm ít nhất 1 ảnh để tạo file PDF!"), {}, 2500);
        return;
    }
    const QString proposed = QStringLiteral("Tep_Anh_Chuyen_Doi_") +
                             QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyy_HHmmss")) +
                             QStringLiteral(".pdf");
    const QString path = prompts::save_file_with_suffix(this, QStringLiteral("Chọn vị trí lưu file PDF"), proposed,
                                                        QStringLiteral("PDF Files (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    const QString page = cmb_page_size->currentData().toString();
    const imgconv::PageLayout layout = page == QLatin1String("a4_p")   ? imgconv::PageLayout::A4Portrait
                                       : page == QLatin1String("a4_l") ? imgconv::PageLayout::A4Landscape
                                                                       : imgconv::PageLayout::Original;
    const int quality = cmb_quality->currentData().toInt();
    std::vector<imgconv::ImageEntry> entries;
    entries.reserve(image_items.size());
    for (const ImageItem &item : image_items)
        entries.push_back({item.path, item.angle,
                           item.cropped_pm.isNull() ? cv::Mat() : mat_from_pixmap(item.cropped_pm, false)});
    const int n = static_cast<int>(entries.size());
    _run(
        QStringLiteral("Đang tạo file PDF"), n,
        [entries = std::move(entries), layout, quality, path](const RunControl &control) {
            imgconv::write_images_pdf(entries, layout, quality, path, control);
        },
        [this, path, n](bool ok, const QString &error, int) {
            if (!ok) {
                show_toast(this,
                           error.isEmpty() ? QStringLiteral("⛔ Đã hủy tạo file PDF: không có file nào được ghi.")
                                           : QStringLiteral("❌ Không thể tạo file PDF: %1").arg(error),
                           {}, 3000);
                return;
            }
            if (chk_open_pdf->isChecked() && QFileInfo::exists(path))
                prompts::open_path(path);
            show_toast(_toast_host(), QStringLiteral("🎉 Đã chuyển đổi %1 ảnh thành file PDF thành công!").arg(n), path,
                       2500);
            accept();
        });
}
