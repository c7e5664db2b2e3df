/*
 * Shows two side-by-side previews of a booklet split: a rendered scan with the cut or cover frame
 * painted on it, and a page of a result file that the engine writes for the current options. Both
 * sides read their options through the Source callbacks at each redraw, so they always follow the
 * dialog's controls. The input is held open in document_ between open() and close(). refresh()
 * first checks for a stored failure, then redraws the scan side, then reruns the engine for the
 * result side. Navigation buttons and zoom requests all end in refresh() or in a modal zoom
 * window.
 */
#include "ui/booklet/booklet_previews.h"

#include "ui/booklet/dialog_parts.h"
#include "ui/booklet/guarded_slot.h"
#include "ui/booklet/scaled_preview_label.h"
#include "ui/booklet/working_file.h"
#include "ui/services/prompts.h"
#include "widgets/elided_group_box.h"
#include "widgets/image_zoom_dialog.h"
#include "widgets/page_picture.h"
#include "widgets/widget_style.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Resolution of both side pictures; the zoom windows render at kZoomDpi instead, so a zoomed page
// is drawn from a finer picture than the one shown in the splitter.
constexpr double kPreviewDpi = 130;
constexpr double kZoomDpi = 160;

// Paints onto the rendered picture itself, in its pixel coordinates. A cover marking becomes an
// outlined rectangle with corners (x0,y0) and (x1,y1). Any other marking becomes one line segment
// between those two points.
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

BookletPreviews::BookletPreviews(Source source, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent), source_(std::move(source))
{
    name_widget(this, QStringLiteral("splitter"));
    // Neither side can be dragged down to zero width, so both previews always stay visible.
    setChildrenCollapsible(false);
    // The two build_side calls fill the member pointers passed by reference and add their groups
    // in call order: the scan side on the left, the result side on the right.
    build_side(QStringLiteral("1. Trang Scan Gốc (đường cắt màu đỏ ở giữa)"), lbl_scan_preview,
               QStringLiteral("Đang tải hình ảnh trang scan..."), btn_prev_scan, QStringLiteral("◄ Trang trước"),
               lbl_scan_info, QStringLiteral("Trang scan 1/1"), btn_next_scan, QStringLiteral("Trang sau ►"),
               lbl_scan_detail, QStringLiteral("#B45309"), QStringLiteral("scan"));
    build_side(QStringLiteral("2. Xem trước Kết Quả sau khi Cắt && Ghép Engine (100% Giống File Xuất)"),
               lbl_result_preview, QStringLiteral("Đang tải xem trước trang kết quả..."), btn_prev_result,
               QStringLiteral("◄ Trang kết quả trước"), lbl_result_info, QStringLiteral("Trang kết quả 1/1"),
               btn_next_result, QStringLiteral("Trang kết quả sau ►"), lbl_result_detail, QStringLiteral("#1D4ED8"),
               QStringLiteral("result"));
    // Starts the two sides at equal widths.
    setSizes({560, 560});
    connect_controls();
}

BookletPreviews::~BookletPreviews() = default;

// One side: title, picture, navigation row, detail line.
void BookletPreviews::build_side(const QString &title, ScaledPreviewLabel *&picture, const QString &placeholder,
                                 QPushButton *&prev, const QString &prev_text, QLabel *&info,
                                 const QString &info_text, QPushButton *&next, const QString &next_text,
                                 QLabel *&detail, const QString &detail_colour, const QString &prefix)
{
    // The reference parameters receive the new widgets, so the caller's member pointers refer to
    // them once this returns.
    auto *group = new ElidedGroupBox(title);
    group->setStyleSheet(QStringLiteral("QGroupBox { background-color: #FFFFFF; border: 1px solid #CBD5E1;"
                                        " border-radius: 8px; margin-top: 14px; %1 color: #0F172A; }"
                                        " QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }")
                             .arg(font_css(10, true)));
    auto *layout = new QVBoxLayout(group);
    picture = new ScaledPreviewLabel(placeholder);
    name_widget(picture, QStringLiteral("lbl_%1_preview").arg(prefix));
    picture->setStyleSheet(QStringLiteral("background-color: #F8FAFC; border: 1px dashed #CBD5E1; color: #64748B;"));
    // A failure to read the input is told in the picture's place, as plain text.
    picture->setTextFormat(Qt::PlainText);
    picture->setWordWrap(true);
    // Stretch factor 1 gives the picture all spare height, while the navigation row and the detail
    // line keep their natural size.
    layout->addWidget(picture, 1);
    auto *nav = new QHBoxLayout;
    prev = make_named_button(QStringLiteral("btn_prev_%1").arg(prefix), prev_text, palette::SLATE, 9, kButtonShape);
    next = make_named_button(QStringLiteral("btn_next_%1").arg(prefix), next_text, palette::SLATE, 9, kButtonShape);
    info = styled_label(info_text, font_css(9.5, true) + QStringLiteral(" color: #0F172A;"));
    name_widget(info, QStringLiteral("lbl_%1_info").arg(prefix));
    info->setAlignment(Qt::AlignCenter);
    info->setWordWrap(true);   // a narrow side takes two lines, the buttons keep their text
    nav->addWidget(prev);
    nav->addWidget(info, 1);
    nav->addWidget(next);
    layout->addLayout(nav);
    detail = styled_label({}, font_css(9, true) + QStringLiteral(" color: %1;").arg(detail_colour));
    detail->setTextFormat(Qt::PlainText);
    name_widget(detail, QStringLiteral("lbl_%1_detail").arg(prefix));
    detail->setWordWrap(true);
    layout->addWidget(detail);
    addWidget(group);
}

void BookletPreviews::connect_controls()
{
    // Each connection goes through connect_guarded with a string naming the slot, and the handler
    // lambda calls the private member.
    const auto on = [this](auto *sender, auto signal, const char *where, auto handler) {
        connect_guarded(sender, signal, this, where, handler);
    };
    on(btn_prev_scan, &QPushButton::clicked, "BookletPreviewDialog: scan page", [this] { move_scan(-1); });
    on(btn_next_scan, &QPushButton::clicked, "BookletPreviewDialog: scan page", [this] { move_scan(1); });
    on(btn_prev_result, &QPushButton::clicked, "BookletPreviewDialog: result page", [this] { move_result(-1); });
    on(btn_next_result, &QPushButton::clicked, "BookletPreviewDialog: result page", [this] { move_result(1); });
    on(lbl_scan_preview, &ScaledPreviewLabel::zoom_requested, "BookletPreviewDialog: scan zoom", [this] { zoom_scan(); });
    on(lbl_result_preview, &ScaledPreviewLabel::zoom_requested, "BookletPreviewDialog: result zoom",
       [this] { zoom_result(); });
}

void BookletPreviews::open(const QString &input_path)
{
    // Releases any earlier input first. If the open below throws, the previews are left closed
    // with scan_count_ 0, while input_path_ already holds the new path.
    close();
    input_path_ = input_path;
    document_ = mu::Document::open(QFile::encodeName(input_path).toStdString());
    scan_count_ = document_.page_count();
}

void BookletPreviews::close()
{
    document_ = mu::Document();
    scan_count_ = 0;
}

void BookletPreviews::clear()
{
    close();
    lbl_scan_preview->set_preview_pixmap({});
    lbl_result_preview->set_preview_pixmap({});
}

void BookletPreviews::close_with_working_file()
{
    close();
    working_file_.reset();
}

void BookletPreviews::move_scan(int step)
{
    // Keeps the index within the scans. For example, with 5 scans at index 4, a step of +1 gives
    // clamp(5, 0, 4) = 4. With no scans, the upper bound max(0, -1) = 0 holds the index at 0.
    scan_index_ = std::clamp(scan_index_ + step, 0, std::max(0, scan_count_ - 1));
    refresh();
}

void BookletPreviews::move_result(int step)
{
    // Only the lower bound is kept here; the upper bound is applied by shown_result_page in
    // update_result_preview, once the result's page count is known.
    if (step < 0 && result_page_ > 0)
        --result_page_;
    else if (step > 0)
        ++result_page_;
    refresh();
}

void BookletPreviews::refresh()
{
    // A stored failure takes precedence over any open document and leaves the previews showing the
    // reason.
    if (!failure_.isEmpty()) {
        show_failure();
        return;
    }
    // With the input closed (for example while a save holds the source), nothing is redrawn and
    // the last pictures stay on show.
    if (!document_.is_open() || scan_count_ <= 0)
        return;
    update_scan_preview();
    update_result_preview();
}

void BookletPreviews::show_failure()
{
    // The empty pixmap lets the label's text show in place of the picture.
    for (ScaledPreviewLabel *picture : {lbl_scan_preview, lbl_result_preview}) {
        picture->set_preview_pixmap({});
        picture->setText(failure_);
    }
    for (QLabel *info : {lbl_scan_info, lbl_result_info})
        info->setText(QStringLiteral("Lỗi đọc PDF"));
    for (QLabel *detail : {lbl_scan_detail, lbl_result_detail})
        detail->clear();
    // All four navigation buttons are disabled, since there is nothing to move through.
    for (QPushButton *button : {btn_prev_scan, btn_next_scan, btn_prev_result, btn_next_result})
        button->setEnabled(false);
}

QImage BookletPreviews::render_scan(int k, double dpi) const
{
    const QImage scan = render_page_image(document_, k, dpi);
    // The turn is in degrees, and 0 returns the rendered scan as it is.
    const int turn = scan_preview_turn(source_.controls(), source_.options(), k);
    if (turn == 0)
        return scan;
    return scan.transformed(QTransform().rotate(turn));
}

void BookletPreviews::update_scan_preview()
{
    const int k = scan_index_;
    btn_prev_scan->setEnabled(k > 0);
    // When scan_count_ is 1, k < 0 is false, so both buttons are disabled.
    btn_next_scan->setEnabled(k < scan_count_ - 1);
    QImage picture;
    bool back_sides_turned = false;
    try {
        picture = render_scan(k, kPreviewDpi);
        // The split mode is resolved from the first scan's width and height, so every scan is
        // marked according to the same resolved mode.
        const mu::PageBox first = document_.page_bounds(0);
        back_sides_turned = engine_turns_back_sides(
            source_.options(), booklet::resolve_split_mode(source_.options().split_mode, first.width(), first.height()));
    } catch (const std::exception &e) {
        // A render or bounds failure clears the picture and puts the error text in the detail
        // line; no marking is drawn.
        lbl_scan_preview->set_preview_pixmap({});
        lbl_scan_info->setText(QStringLiteral("Lỗi xem trước"));
        lbl_scan_detail->setText(QString::fromUtf8(e.what()));
        return;
    }
    // The marking is computed from the picture's size after the turn, so its coordinates match the
    // image as it is shown.
    const ScanMarking marking =
        scan_marking(source_.controls(), k, scan_count_, picture.width(), picture.height(), back_sides_turned);
    draw_marking(picture, marking);
    lbl_scan_info->setText(marking.info);
    lbl_scan_detail->setText(marking.detail);
    lbl_scan_preview->set_preview_pixmap(QPixmap::fromImage(picture));
}

mu::Document BookletPreviews::run_result_engine()
{
    // The working file is created once and reused: each later run overwrites the same path until
    // close_with_working_file() releases it.
    if (!working_file_) {
        WorkingFileMade made = WorkingFile::in_folder(working_folder());
        if (!made)
            throw EngineError(made.code, made.error);
        working_file_ = std::move(made.file);
    }
    // The engine writes the whole result for the current options on every call, so the result
    // preview always reflects the latest controls.
    booklet::process_pdf(input_path_, working_file_->path(), source_.options(), true);
    return mu::Document::open(QFile::encodeName(working_file_->path()).toStdString());
}

void BookletPreviews::update_result_preview()
{
    try {
        // Throws from making the working file, from the engine or from opening the result all land
        // in the catch below. That catch leaves the previous picture and the button states as they
        // were.
        const mu::Document result = run_result_engine();
        const int pages = result.page_count();
        result_page_ = shown_result_page(result_page_, pages);
        const int p = result_page_;
        // With an empty result, the old picture stays on show and the info reads "… 1 / 0".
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

void BookletPreviews::zoom_scan()
{
    // Same guard as refresh(): a closed input or no scans gives no zoom.
    if (!document_.is_open() || scan_count_ <= 0)
        return;
    const int k = scan_index_;
    // The zoom window is modal and owned by the top-level window; the scan is turned as on the
    // preview, but the cut marking is not drawn.
    ImageZoomDialog zoom(QPixmap::fromImage(render_scan(k, kZoomDpi)),
                         QStringLiteral("Trang Scan Gốc %1 / %2").arg(k + 1).arg(scan_count_), window());
    zoom.exec();
}

void BookletPreviews::zoom_result()
{
    QPixmap picture;
    QString title;
    try {
        // Reruns the engine, so the zoom matches the current options even if they changed since
        // the last refresh. A failure here is shown in a warning box instead of in the labels.
        const mu::Document result = run_result_engine();
        const int pages = result.page_count();
        picture = QPixmap::fromImage(render_page_image(result, result_page_, kZoomDpi));
        title = QStringLiteral("Trang Kết Quả %1 / %2").arg(result_page_ + 1).arg(pages);
    } catch (const std::exception &e) {
        prompts::warning(window(), QStringLiteral("Lỗi"),
                         QStringLiteral("Không thể phóng to trang kết quả:\n%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    ImageZoomDialog zoom(picture, title, window());
    zoom.exec();
}
