/*
 * Loads one portrait photo, finds a crop box for it through detect_face_crop_box using the face
 * share from the framing list, and shows the photo and box on the canvas for dragging, nudging and
 * zooming. working_image holds the photo after any turns, and current_image_path gives the save
 * dialog its starting folder. Every new photo, turn or framing change runs detection again, so
 * hand adjustments are lost. Export cuts the canvas box out of working_image, writes it through
 * export_portrait to the chosen JPG, logs the save when a logger is set, and closes the dialog.
 */
#include "ui/images/passport_photo_dialog.h"

#include "photo/portrait_export.h"
#include "photo/portrait_photo_engine.h"
#include "services/user_prefs_activity.h"
#include "ui/images/batch_passport_photo_dialog.h"
#include "ui/images/interactive_crop_canvas.h"
#include "ui/images/portrait_crop_geometry.h"
#include "ui/images/portrait_dialog_parts.h"
#include "ui/services/prompts.h"
#include "widgets/screen_sizing.h"
#include "widgets/toast_notification.h"
#include "widgets/widget_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <opencv2/core.hpp>

#include <exception>

namespace {

constexpr ButtonShape HEADER_BUTTON{7, 14, 6};
constexpr ButtonShape TOOL_BUTTON{6, 8, 5};

// All status labels share these border and padding numbers; only the colour set by the look
// changes.
QString status_look(portrait_ui::Look look) { return portrait_ui::status_css(look, 1.5, 6, 8); }

QLabel *caption(const QString &text)
{
    return styled_label(text, QStringLiteral("QLabel { color: #0F172A; %1 }").arg(font_css(9, true)));
}

QPushButton *tool_button(const QString &name, const QString &text, const QString &tip = {})
{
    return make_named_button(name, text, palette::SLATE, 9, TOOL_BUTTON, tip);
}

// A caption with what it names under it.
void add_captioned(QVBoxLayout *box, const QString &text, QWidget *control)
{
    box->addWidget(caption(text));
    box->addWidget(control);
}

void add_captioned(QVBoxLayout *box, const QString &text, QLayout *controls)
{
    box->addWidget(caption(text));
    box->addLayout(controls);
}

// The 3x4 photo's rules: ratio, face height, top margin, file format.
QFrame *size_rules_box()
{
    auto *rules = new QFrame;
    rules->setObjectName(QStringLiteral("rules_box"));
    rules->setStyleSheet(QStringLiteral(
        "QFrame#rules_box { background-color: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 6px; }"));
    auto *rules_box = new QVBoxLayout(rules);
    rules_box->setContentsMargins(10, 6, 10, 6);
    rules_box->setSpacing(3);
    rules_box->addWidget(caption(QStringLiteral("📌 Quy Định Kích Thước Ảnh Thẻ 3x4:")));
    auto *rules_text = styled_label(
        QStringLiteral("• Tỷ lệ khung hình: <b>3 : 4</b> (3cm x 4cm)<br/>• Chiều cao khuôn mặt: <b>60% – 80%</b> khung "
                       "hình<br/>• Khoảng cách mép trên: <b>2 – 3 mm</b> (tới đỉnh đầu)<br/>• Định dạng file: <b>JPG "
                       "24-bit True Color</b>"),
        QStringLiteral("QLabel { color: #334155; %1 }").arg(font_css(8.5, false)));
    rules_text->setTextFormat(Qt::RichText);
    rules_text->setWordWrap(true);
    rules_box->addWidget(rules_text);
    return rules;
}

// The framings, each with the share of the box the face takes.
QComboBox *framing_list()
{
    auto *combo = new QComboBox;
    name_widget(combo, QStringLiteral("combo_framing"));
    // Each item's data is the face's share of the box. A smaller share, as in 0.54, frames more
    // shoulder, and a larger one, as in 0.72, frames less.
    combo->addItem(QStringLiteral("⭐ Chuẩn Ảnh Thẻ 3x4 (Khuyên Dùng: Lề Đỉnh 2-3mm, Vừa Áo Vai)"), 0.65);
    combo->addItem(QStringLiteral("👔 Rộng Hơn (Lấy Nhiều Vai & Cổ Áo)"), 0.54);
    combo->addItem(QStringLiteral("👤 Gọn Hơn (Chỉ Lấy Cổ & Chớm Vai)"), 0.72);
    widen_to_items(combo);
    return combo;
}

QComboBox *output_size_list()
{
    auto *combo = new QComboBox;
    name_widget(combo, QStringLiteral("combo_output"));
    portrait_ui::fill_output_sizes(combo,
                                   QStringLiteral("⭐ Chuẩn 300 DPI - Độ phân giải gốc (Nét nhất theo tỷ lệ 3:4)"));
    widen_to_items(combo);
    return combo;
}

}  // namespace

// The canvas, combo_framing and btn_export are created inside the build_* calls, so those calls
// must come before the connects that use them.
PassportPhotoDialog::PassportPhotoDialog(UserActivityLogger *journal, QWidget *parent)
    : QDialog(parent), logger_(journal)
{
    setWindowTitle(QStringLiteral("📸 CHUẨN HÓA & CẮT ÁNH THẺ 3x4 TỰ ĐỘNG"));
    size_to_primary_screen(this, 0.82, 0.85, {1000, 580}, {1200, 760}, {1100, 680});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    QHBoxLayout *header_row = nullptr;
    // header_band returns the header row through header_row, which must be set before the stretch
    // and buttons are added to it.
    layout->addWidget(portrait_ui::header_band(QStringLiteral("📸 XỬ LÝ & CẮT ÁNH THẺ 3x4 TỰ ĐỘNG CHUẨN HỒ SƠ"),
                                               "#1E3A8A", "#2563EB", &header_row));
    header_row->addStretch();
    btn_batch = make_named_button(QStringLiteral("btn_batch"), QStringLiteral("📁 Cắt Ảnh Thẻ Hàng Loạt..."),
                                  palette::EMERALD, 9.5, HEADER_BUTTON,
                                  QStringLiteral("Cắt tự động 3x4 hàng loạt cho cả thư mục ảnh chụp điện thoại"));
    btn_open = make_named_button(QStringLiteral("btn_open"), QStringLiteral("📂 Chọn Ảnh Chụp..."), palette::BLUE,
                                 9.5, HEADER_BUTTON);
    header_row->addWidget(btn_batch);
    header_row->addWidget(btn_open);

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(build_canvas_group());
    splitter->addWidget(build_options_group());
    splitter->setStretchFactor(0, 7);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);

    connect(btn_open, &QPushButton::clicked, this, &PassportPhotoDialog::open_image_file);
    connect(btn_batch, &QPushButton::clicked, this, &PassportPhotoDialog::run_batch_crop);
    connect(btn_export, &QPushButton::clicked, this, &PassportPhotoDialog::export_passport_photo);
    connect(canvas, &InteractiveCropCanvas::cropChanged, this, &PassportPhotoDialog::update_crop_info);
    // A framing change reruns detection on the whole photo, which replaces any box the user moved
    // or resized.
    connect(combo_framing, &QComboBox::currentIndexChanged, this, &PassportPhotoDialog::process_current_image);
    // An output-size change only rewrites the size label. The guard skips that before a photo is
    // loaded.
    connect(combo_output, &QComboBox::currentIndexChanged, this, [this] {
        if (!working_image.empty())
            update_crop_info();
    });
    keep_return_in_fields(this);
}

QWidget *PassportPhotoDialog::build_canvas_group()
{
    auto *group = new QGroupBox(QStringLiteral("1. Khung Xem Trước && Điều Chỉnh Cắt 3x4 (Tự Động Nhận Diện Mặt)"));
    auto *box = new QVBoxLayout(group);
    canvas = new InteractiveCropCanvas;
    box->addWidget(canvas);
    return group;
}

QWidget *PassportPhotoDialog::build_options_group()
{
    auto *group = new QGroupBox(QStringLiteral("2. Thông Số && Tùy Chọn Xuất File 3x4"));
    auto *box = new QVBoxLayout(group);
    box->setSpacing(7);

    lbl_status = styled_label(QStringLiteral("ℹ️ Vui lòng chọn 1 ảnh chân dung/chụp điện thoại"),
                              status_look(portrait_ui::Look::Blue));
    lbl_status->setObjectName(QStringLiteral("lbl_status"));
    lbl_status->setWordWrap(true);
    box->addWidget(lbl_status);
    box->addWidget(size_rules_box());

    add_captioned(box, QStringLiteral("🔧 Xoay hướng ảnh:"), build_turn_row());
    combo_framing = framing_list();
    add_captioned(box, QStringLiteral("📐 Kích thước & Tỷ lệ Căn Đỉnh Đầu/Áo Vai:"), combo_framing);
    box->addLayout(build_adjust_grid());
    combo_output = output_size_list();
    add_captioned(box, QStringLiteral("Độ phân giải file xuất (Mặc định 300 DPI):"), combo_output);

    chk_auto_open = new QCheckBox(QStringLiteral("📂 Tự động mở file sau khi xuất"));
    name_widget(chk_auto_open, QStringLiteral("chk_auto_open"));
    box->addWidget(chk_auto_open);

    lbl_crop_info = styled_label(QStringLiteral("Kích thước cắt dự kiến: -"),
                                 QStringLiteral("QLabel { color: #6366F1; %1 }").arg(font_css(8.5, true)));
    lbl_crop_info->setObjectName(QStringLiteral("lbl_crop_info"));
    lbl_crop_info->setWordWrap(true);
    box->addWidget(lbl_crop_info);

    box->addStretch();
    btn_export = make_named_button(QStringLiteral("btn_export"), QStringLiteral("🔥 XUẤT ÁNH THẺ 3x4 THÀNH PHẨM..."),
                                   palette::GREEN, 11, {10, 14, 6});
    box->addWidget(btn_export);
    return group;
}

QHBoxLayout *PassportPhotoDialog::build_turn_row()
{
    auto *turns = new QHBoxLayout;
    turns->setSpacing(6);
    const struct {
        const char *name;
        QString text;
        int angle;
    } turn_buttons[] = {{"btn_rotate_right", QStringLiteral("↷ Xoay Phải 90°"), 90},
                        {"btn_rotate_left", QStringLiteral("↶ Xoay Trái 90°"), 270},
                        {"btn_rotate_180", QStringLiteral("🔁 Xoay 180°"), 180}};
    for (const auto &t : turn_buttons) {
        QPushButton *button = tool_button(QLatin1String(t.name), t.text);
        connect(button, &QPushButton::clicked, this, [this, angle = t.angle] { rotate_image(angle); });
        turns->addWidget(button);
    }
    return turns;
}

QGridLayout *PassportPhotoDialog::build_adjust_grid()
{
    auto *adjust = new QGridLayout;
    adjust->setSpacing(6);
    const struct {
        const char *name;
        QString text, tip;
        double nudge, scale;
    } adjust_buttons[] = {
        {"btn_move_up", QStringLiteral("⬆️ Nâng Lên"), QStringLiteral("Nâng khung màu đỏ lên trên 3%"), -0.03, 1.0},
        {"btn_move_down", QStringLiteral("⬇️ Hạ Xuống"), QStringLiteral("Hạ khung màu đỏ xuống dưới 3%"), 0.03, 1.0},
        {"btn_zoom_in", QStringLiteral("🔍+ Mở Rộng"), QStringLiteral("Phóng to rộng khung 3x4 ra 5%"), 0.0, 1.05},
        {"btn_zoom_out", QStringLiteral("🔍- Thu Gọn"), QStringLiteral("Thu nhỏ gọn khung 3x4 lại 5%"), 0.0, 0.95},
    };
    // cell/2 gives the row and cell%2 the column, so up and down share the first row, and zoom in
    // and zoom out share the second.
    int cell = 0;
    for (const auto &a : adjust_buttons) {
        QPushButton *button = tool_button(QLatin1String(a.name), a.text, a.tip);
        connect(button, &QPushButton::clicked, this,
                [this, nudge = a.nudge, scale = a.scale] { adjust_crop_box(nudge, scale); });
        adjust->addWidget(button, cell / 2, cell % 2);
        ++cell;
    }
    return adjust;
}

double PassportPhotoDialog::face_ratio() const
{
    // The data is invalid only when the list has no current item; DEFAULT_FACE_RATIO covers that
    // case.
    const QVariant ratio = combo_framing->currentData();
    return ratio.isValid() ? ratio.toDouble() : DEFAULT_FACE_RATIO;
}

void PassportPhotoDialog::open_image_file()
{
    const QString path =
        prompts::open_file(this, QStringLiteral("Chọn hình ảnh chân dung chụp bằng điện thoại"), QString(),
                           QStringLiteral("Tệp hình ảnh (*.jpg *.jpeg *.png *.bmp *.webp *.tiff)"));
    if (!path.isEmpty() && QFileInfo::exists(path))
        load_image(path);
}

bool PassportPhotoDialog::load_image(const QString &path)
{
    // On a decode failure the previous photo, path and box stay as they were.
    const cv::Mat decoded = read_image_bgr(path);
    if (decoded.empty()) {
        prompts::critical(this, QStringLiteral("Lỗi đọc ảnh"), QStringLiteral("Không thể đọc tệp hình ảnh:\n") + path);
        return false;
    }
    current_image_path = path;
    working_image = decoded;
    process_current_image();
    return true;
}

void PassportPhotoDialog::process_current_image()
{
    // Nothing happens before a photo is loaded, so the framing signal firing early is harmless.
    if (working_image.empty())
        return;
    const FaceCropResult r = detect_face_crop_box(working_image, face_ratio());
    // The detected or centred box replaces whatever box the canvas held.
    canvas->set_image(working_image, r.box, r.found);
    if (r.found) {
        lbl_status->setText(
            QStringLiteral("✅ Đã tự động nhận diện khuôn mặt! Khung màu đỏ đã được căn chuẩn tỷ lệ 3x4."));
        lbl_status->setStyleSheet(status_look(portrait_ui::Look::Green));
    } else {
        lbl_status->setText(QStringLiteral("⚠️ Không tìm thấy khuôn mặt rõ nét. Khung màu đỏ được tự động căn giữa "
                                           "(Bạn có thể kéo thả chuột để chỉnh lại)."));
        lbl_status->setStyleSheet(status_look(portrait_ui::Look::Amber));
    }
    update_crop_info();
}

void PassportPhotoDialog::rotate_image(int angle)
{
    if (working_image.empty())
        return;
    // Any angle other than 90 or 180 becomes a counter-clockwise quarter turn.
    const int code = angle == 90    ? cv::ROTATE_90_CLOCKWISE
                     : angle == 180 ? cv::ROTATE_180
                                    : cv::ROTATE_90_COUNTERCLOCKWISE;
    cv::Mat turned;
    cv::rotate(working_image, turned, code);
    // The turn replaces working_image for good, so later turns and the export act on the turned
    // photo, and detection reruns on it.
    working_image = turned;
    process_current_image();
}

void PassportPhotoDialog::adjust_crop_box(double nudge, double scale)
{
    if (working_image.empty() || !canvas->has_picture())
        return;
    // adjusted_box receives the image size along with the nudge and scale factors. For example, a
    // nudge of -0.03 with a scale of 1.0 moves the box up without changing its size.
    canvas->set_crop_box(portrait_crop::adjusted_box(canvas->crop_box(), nudge, scale, working_image.size()));
    update_crop_info();
}

void PassportPhotoDialog::update_crop_info()
{
    // A valid chosen size means the export is resampled to it, so that size is shown; otherwise
    // the file keeps the crop box's own pixel size.
    const QSize output = portrait_ui::chosen_output_size(combo_output);
    if (output.isValid())
        lbl_crop_info->setText(QStringLiteral("Kích thước file xuất: %1 x %2 px (Tỷ lệ 3:4 chuẩn)")
                                   .arg(output.width())
                                   .arg(output.height()));
    else
        lbl_crop_info->setText(QStringLiteral("Kích thước file cắt: %1 x %2 px (Tỷ lệ 3:4 gốc)")
                                   .arg(canvas->crop_box().width)
                                   .arg(canvas->crop_box().height));
}

void PassportPhotoDialog::export_passport_photo()
{
    if (working_image.empty()) {
        show_toast(this, QStringLiteral("⚠️ Vui lòng chọn 1 tệp hình ảnh trước khi xuất!"), {}, 2500);
        return;
    }
    // The region comes from the canvas box and the image size, so drags and button adjustments
    // both reach the export.
    const cv::Rect region = portrait_crop::export_region(canvas->crop_box(), working_image.size());
    const QSize output = portrait_ui::chosen_output_size(combo_output);

    const QString name = QStringLiteral("AnhThe_3x4_") +
                         QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyy_HHmmss")) +
                         QStringLiteral(".jpg");
    // The proposed name uses a day-month-year_hour-minute-second stamp and starts in the source
    // photo's folder. Both jpg and jpeg are accepted as suffixes.
    const QString path = prompts::save_file_with_suffix(
        this, QStringLiteral("Lưu Ảnh Thẻ 3x4 Thành Phẩm"), QDir(prompts::folder_of(current_image_path)).filePath(name),
        QStringLiteral("Hình ảnh JPG (*.jpg)"), QStringLiteral("jpg"), {QStringLiteral("jpeg")});
    if (path.isEmpty())
        return;

    // A false return means encoding failed. Exceptions from the engine are turned into an error
    // box here, and the dialog stays open in both cases.
    try {
        if (!save_portrait(path, region, output)) {
            prompts::critical(this, QStringLiteral("Lỗi xuất file"), QStringLiteral("Không thể mã hóa hình ảnh."));
            return;
        }
    } catch (const std::exception &e) {
        prompts::critical(this, QStringLiteral("Lỗi xuất file"),
                          QStringLiteral("Lỗi trong quá trình xuất ảnh:\n") + EngineError::text_of(e));
        return;
    }
    if (chk_auto_open->isChecked() && QFileInfo::exists(path))
        prompts::open_path(path);
    // The host is chosen before accept(), and the parent is preferred because it outlives the
    // dialog that accept() closes.
    QWidget *toast_host = parentWidget() ? parentWidget() : this;
    accept();
    show_toast(toast_host, QStringLiteral("🎉 Đã xuất ảnh thẻ 3x4 thành phẩm thành công!"), path, 2500);
}

bool PassportPhotoDialog::save_portrait(const QString &path, const cv::Rect &region, const QSize &output)
{
    // An empty path in the export result counts as failure, and the activity log is written only
    // after a successful save.
    if (export_portrait(working_image, region, output, PortraitTarget::chosen_file(path)).path.isEmpty())
        return false;
    if (logger_)
        logger_->log(ActivityType::PASSPORT_PHOTO,
                     QStringLiteral("Cắt thành công ảnh thẻ 3x4 tại: ") + QFileInfo(path).fileName(), 1);
    return true;
}

void PassportPhotoDialog::run_batch_crop()
{
    // The batch dialog runs modally on the stack and uses the same logger; it does not share this
    // dialog's photo or box.
    BatchPassportPhotoDialog dialog(logger_, this);
    dialog.exec();
}
