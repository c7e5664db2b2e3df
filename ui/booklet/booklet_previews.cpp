// The booklet dialog's two previews: a scan with its cut drawn, and a page of
// the engine's output for the current options; their navigation and zooms.
#include "ui/booklet/booklet_preview_dialog.h"

#include "ui/booklet/scaled_preview_label.h"
#include "ui/booklet/working_file.h"
#include "ui/services/prompts.h"
#include "widgets/image_zoom_dialog.h"
#include "widgets/page_picture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTransform>

#include <algorithm>

namespace {

constexpr double kPreviewDpi = 130;
constexpr double kZoomDpi = 160;

void draw_marking(QImage &picture, const ScanMarking &m)
{
    QPainter painter(&picture);
    if (m.cover_frame) {
        painter.setPen(QPen(QColor(34, 197, 94), 5));
        painter.drawRect(QRect(QPoint(m.x0, m.y0), QPoint(m.x1, m.y1)));
    } else {
        painter.setPen(QPen(QColor(239, 68, 68), 4));
        painter.drawLine(m.x0, m.y0, m.x1, m.y1);
    }
}

}  // namespace

BookletControls BookletPreviewDialog::_controls() const
{
    return BookletControls{split_mode, keep_first_intact, half_order, output_mode, auto_rotate_back, rotation_degree};
}

booklet::ProcessingOptions BookletPreviewDialog::build_processing_options() const
{
    return ::build_processing_options(_controls(), pdf_info);
}

void BookletPreviewDialog::_on_option_changed()
{
    keep_first_intact = chk_keep_first->isChecked();
    split_mode = booklet::parse_option<booklet::SplitMode>(cmb_split_mode->currentData().toString());
    half_order = booklet::parse_option<booklet::HalfOrder>(cmb_half_order->currentData().toString());
    output_mode = booklet::parse_option<booklet::OutputMode>(cmb_output_mode->currentData().toString());
    auto_rotate_back = chk_auto_rotate->isChecked();
    curr_preview_page = 0;
    update_previews();
}

void BookletPreviewDialog::_add_turn(int delta)
{
    rotation_degree = add_turn(rotation_degree, delta);
    lbl_rotation->setText(QStringLiteral("Xoay: %1°").arg(rotation_degree));
    update_previews();
}

void BookletPreviewDialog::_reset_turn()
{
    rotation_degree = 0;
    _add_turn(0);
}

void BookletPreviewDialog::_move_scan(int step)
{
    curr_scanned_idx = std::clamp(curr_scanned_idx + step, 0, std::max(0, scan_pages_count - 1));
    update_previews();
}

void BookletPreviewDialog::_move_result(int step)
{
    if (step < 0 && curr_preview_page > 0)
        --curr_preview_page;
    else if (step > 0)
        ++curr_preview_page;
    update_previews();
}

void BookletPreviewDialog::update_previews()
{
    if (!load_error_.isEmpty()) {
        _show_load_failure();
        return;
    }
    if (!preview_document_.is_open() || scan_pages_count <= 0)
        return;
    _update_scan_preview();
    _update_result_preview();
}

void BookletPreviewDialog::_show_load_failure()
{
    for (ScaledPreviewLabel *picture : {lbl_scan_preview, lbl_result_preview}) {
        picture->set_preview_pixmap({});
        picture->setText(load_error_);
    }
    for (QLabel *info : {lbl_scan_info, lbl_result_info})
        info->setText(QStringLiteral("Lỗi đọc PDF"));
    for (QLabel *detail : {lbl_scan_detail, lbl_result_detail})
        detail->clear();
    for (QPushButton *button : {btn_prev_scan, btn_next_scan, btn_prev_result, btn_next_result})
        button->setEnabled(false);
}

QImage BookletPreviewDialog::_render_scan(int k, double dpi) const
{
    const QImage scan = render_page_image(preview_document_, k, dpi);
    if (rotation_degree == 0)
        return scan;
    return scan.transformed(QTransform().rotate(rotation_degree));
}

void BookletPreviewDialog::_update_scan_preview()
{
    const int k = curr_scanned_idx;
    btn_prev_scan->setEnabled(k > 0);
    btn_next_scan->setEnabled(k < scan_pages_count - 1);
    QImage picture;
    try {
        picture = _render_scan(k, kPreviewDpi);
    } catch (const std::exception &e) {
        lbl_scan_preview->set_preview_pixmap({});
        lbl_scan_info->setText(QStringLiteral("Lỗi xem trước"));
        lbl_scan_detail->setText(QString::fromUtf8(e.what()));
        return;
    }
    const ScanMarking marking = scan_marking(_controls(), k, scan_pages_count, picture.width(), picture.height());
    draw_marking(picture, marking);
    lbl_scan_info->setText(marking.info);
    lbl_scan_detail->setText(marking.detail);
    lbl_scan_preview->set_preview_pixmap(QPixmap::fromImage(picture));
}

mu::Document BookletPreviewDialog::_run_result_engine()
{
    if (!preview_file_) {
        WorkingFileMade made = WorkingFile::in_folder(working_folder(), QStringLiteral("_preview_temp_booklet_"));
        if (!made)
            throw EngineError(made.error);
        preview_file_ = std::move(made.file);
    }
    booklet::process_pdf(input_pdf_path, preview_file_->path(), build_processing_options(), true);
    return mu::Document::open(QFile::encodeName(preview_file_->path()).toStdString());
}

void BookletPreviewDialog::_update_result_preview()
{
    try {
        const mu::Document result = _run_result_engine();
        const int pages = result.page_count();
        curr_preview_page = shown_result_page(curr_preview_page, pages);
        const int p = curr_preview_page;
        if (pages > 0)
            lbl_result_preview->set_preview_pixmap(QPixmap::fromImage(render_page_image(result, p, kPreviewDpi)));
        lbl_result_info->setText(QStringLiteral("Trang kết quả %1 / %2").arg(p + 1).arg(pages));
        lbl_result_detail->setText(QStringLiteral("✅ Trang kết quả %1: Giống 100% với File PDF xuất ra").arg(p + 1));
        btn_prev_result->setEnabled(p > 0);
        btn_next_result->setEnabled(p < pages - 1);
    } catch (const std::exception &e) {
        lbl_result_info->setText(QStringLiteral("Lỗi xem trước"));
        lbl_result_detail->setText(QStringLiteral("Lỗi engine: %1").arg(QString::fromUtf8(e.what())));
    }
}

void BookletPreviewDialog::_zoom_scan()
{
    if (!preview_document_.is_open() || scan_pages_count <= 0)
        return;
    const int k = curr_scanned_idx;
    ImageZoomDialog zoom(QPixmap::fromImage(_render_scan(k, kZoomDpi)),
                         QStringLiteral("Trang Scan Gốc %1 / %2").arg(k + 1).arg(scan_pages_count), this);
    zoom.exec();
}

void BookletPreviewDialog::_zoom_result()
{
    QPixmap picture;
    QString title;
    try {
        const mu::Document result = _run_result_engine();
        const int pages = result.page_count();
        picture = QPixmap::fromImage(render_page_image(result, curr_preview_page, kZoomDpi));
        title = QStringLiteral("Trang Kết Quả %1 / %2").arg(curr_preview_page + 1).arg(pages);
    } catch (const std::exception &e) {
        prompts::warning(this, QStringLiteral("Lỗi"),
                         QStringLiteral("Không thể phóng to trang kết quả:\n%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    ImageZoomDialog zoom(picture, title, this);
    zoom.exec();
}
