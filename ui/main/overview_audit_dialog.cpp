// The audit centre: construction, layout, stage 1 with its duplicate warning,
// the grid of document codes, the naming exclusions and the test options.

#include "ui/main/overview_audit_dialog.h"

#include "ui/main/audit_dialogs.h"
#include "ui/main/audit_workers.h"
#include "ui/main/exclusion_code_list.h"
#include "ui/main/naming_exclusions.h"
#include "ui/services/log_console.h"
#include "ui/services/prompts.h"
#include "ui/services/theme.h"
#include "widgets/flow_layout.h"
#include "widgets/heading_label.h"
#include "widgets/screen_sizing.h"
#include "widgets/table_setup.h"
#include "widgets/widget_style.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// How long typing must pause before a typed folder is discovered.
constexpr int kStage1PauseMs = 300;
constexpr int kListedInvalidFolders = 5;
constexpr int kListedExclusions = 5;

constexpr ButtonShape kShape{6, 12, 6};
constexpr ButtonColours kOrange{"#EA580C", "#C2410C", "#9A3412"};

const QString kNoFolder = QStringLiteral("⚠️ Chưa chọn thư mục hoặc đường dẫn không tồn tại.");

// Rich text of the stage-1 line and the counters takes names only through this.
QString escaped(const QString &text) { return text.toHtmlEscaped(); }

QStringList read_exclusions()
{
    const std::unique_ptr<QSettings> settings(open_exclusion_settings());
    const QSet<QString> codes = read_stored_exclusions(*settings);
    QStringList sorted(codes.begin(), codes.end());
    sorted.sort();
    return sorted;
}

RuleMapPtr chosen_rules(const RuleMapPtr &given, const RenamerEngine &engine)
{
    if (given && !given->empty())
        return given;
    return engine.rules() ? engine.rules() : std::make_shared<RuleMap>();
}

QString code_label(const RuleMap &rules, const QString &code, bool is_default)
{
    const QString templ = rules.contains(code) ? rules.value(code) : QStringLiteral("Hạng mục mã %1").arg(code);
    if (!is_default)
        return templ;
    if (code == QLatin1String("61"))
        return QStringLiteral("⭐ 61. Bản tự kiểm điểm (2023, 2024, 2025)");
    if (code == QLatin1String("04"))
        return QStringLiteral("⭐ %1 (Cần ≥ 1 bản)").arg(templ);
    return QStringLiteral("⭐ ") + templ;
}

QLabel *plain_label(const QString &text, const QString &name = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QPushButton *button(const QString &name, const QString &text, const ButtonColours &colours, double point_size = 9)
{
    return make_named_button(name, text, colours, point_size, kShape);
}

QCheckBox *option_box(const QString &name, const QString &text, bool checked, const QString &tool_tip)
{
    auto *box = new QCheckBox(text);
    name_widget(box, name, false);
    box->setChecked(checked);
    box->setToolTip(tool_tip);
    return box;
}

QString duplicates_button_css(const char *colour)
{
    return QStringLiteral("QPushButton { background-color: %1; color: #FFFFFF; border: none; border-radius: 6px;"
                          " padding: 6px 12px; font-weight: bold; }"
                          " QPushButton:disabled { background-color: #E2E8F0; color: #94A3B8; }")
        .arg(QLatin1String(colour));
}

}  // namespace

OverviewAuditDialog::OverviewAuditDialog(RenamerEngine &renamer, const QString &initial_folder, RuleMapPtr rules,
                                         QWidget *parent)
    : QDialog(parent),
      engine(renamer),
      current_folder(initial_folder),
      rules_dict(chosen_rules(rules, renamer)),
      excluded_naming_codes(read_exclusions()),
      audit_engine_(renamer)
{
    setObjectName(QStringLiteral("OverviewAuditDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("📊 TRUNG TÂM KIỂM TRA & XỬ LÝ HỒ SƠ ALL-IN-ONE (CÔNG VĂN 7402)"));
    size_to_primary_screen(this, 0.9, 0.9, {880, 540}, {1280, 860}, {1120, 680});
    setMinimumSize(860, 500);
    setFont(ui_font());
    setStyleSheet(STYLE_SHEET());

    stage1_timer_ = new QTimer(this);
    stage1_timer_->setSingleShot(true);
    stage1_timer_->setInterval(kStage1PauseMs);
    connect(stage1_timer_, &QTimer::timeout, this, &OverviewAuditDialog::_run_stage1_discovery);
    fix_spinner_timer = new QTimer(this);
    fix_spinner_timer->setInterval(120);
    connect(fix_spinner_timer, &QTimer::timeout, this, &OverviewAuditDialog::_update_fix_animation);

    build_layout();
    keep_return_in_fields(this);
    widen_to_headers(table_results);
    set_default_codes();

    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, [this] { handle_global_f3_shortcut(this); });

    const QString start = initial_folder.trimmed();
    if (!start.isEmpty() && QFileInfo::exists(start)) {
        txt_root_folder->setText(initial_folder);
        _run_stage1_discovery();
    }
    update_actions();
}

OverviewAuditDialog::~OverviewAuditDialog() { stop_workers_now(); }

// ---------------------------------------------------------------------------
// Layout

void OverviewAuditDialog::build_layout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    layout->addWidget(build_header());

    auto *stages = new QWidget;
    auto *stages_layout = new QVBoxLayout(stages);
    stages_layout->setContentsMargins(0, 0, 4, 0);
    stages_layout->setSpacing(8);
    stages_layout->addWidget(build_stage1_group());
    stages_layout->addWidget(build_settings_group());
    stages_layout->addStretch();
    stage_pane = new QScrollArea;
    stage_pane->setObjectName(QStringLiteral("stage_pane"));
    stage_pane->setWidgetResizable(true);
    stage_pane->setFrameShape(QFrame::NoFrame);
    stage_pane->setWidget(stages);
    // Narrower than its rows, the pane scrolls sideways instead of squeezing them.
    stages->setMinimumWidth(stages->sizeHint().width());

    auto *results = new QWidget;
    auto *results_layout = new QVBoxLayout(results);
    results_layout->setContentsMargins(0, 0, 0, 0);
    results_layout->setSpacing(8);
    results_layout->addLayout(build_action_row());
    progress_audit = new QProgressBar;
    progress_audit->setObjectName(QStringLiteral("progress_audit"));
    progress_audit->setFixedHeight(6);
    progress_audit->setTextVisible(false);
    progress_audit->setValue(0);
    progress_audit->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: #E2E8F0; }"
                                                 " QProgressBar::chunk { background: #10B981; border-radius: 3px; }"));
    results_layout->addWidget(progress_audit);
    results_layout->addWidget(build_result_tabs(), 1);

    splitter_stages = new QSplitter(Qt::Vertical);
    splitter_stages->setObjectName(QStringLiteral("splitter_stages"));
    splitter_stages->setChildrenCollapsible(false);
    splitter_stages->addWidget(stage_pane);
    splitter_stages->addWidget(results);
    splitter_stages->setStretchFactor(0, 0);
    splitter_stages->setStretchFactor(1, 1);
    layout->addWidget(splitter_stages, 1);
    connect(splitter_stages, &QSplitter::splitterMoved, this, [this] { stages_moved_ = true; });
    layout->addLayout(build_footer());
}

void OverviewAuditDialog::size_stage_panes()
{
    const int total = splitter_stages->height() - splitter_stages->handleWidth();
    const int wanted = stage_pane->widget()->sizeHint().height();
    int top = 0;
    if (audit_results.empty()) {
        // The filter row, the table's header and about four rows.
        constexpr int kResultsRoom = 330;
        top = std::clamp(std::min(wanted, total - kResultsRoom), std::min(120, wanted), std::max(0, total));
    } else {
        // With results the table keeps its header and three rows; the settings take what is left.
        top = std::clamp(std::min(wanted, total - results_room(3)), 0, std::max(0, total));
    }
    splitter_stages->setSizes({top, std::max(0, total - top)});
}

int OverviewAuditDialog::results_room(int rows) const
{
    int shown = 0;
    for (int r = 0; r < rows; ++r)
        shown += r < table_results->rowCount() ? table_results->rowHeight(r)
                                               : table_results->verticalHeader()->defaultSectionSize();
    return splitter_stages->widget(1)->height() - table_results->viewport()->height() + shown;
}

void OverviewAuditDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!stages_moved_)
        size_stage_panes();
}

void OverviewAuditDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (!stages_moved_ && isVisible())
        size_stage_panes();
}

QWidget *OverviewAuditDialog::build_header()
{
    auto *band = new QFrame;
    band->setObjectName(QStringLiteral("AuditHeader"));
    band->setStyleSheet(QStringLiteral(
        "#AuditHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #312E81, stop:0.6 #4338CA,"
        " stop:1 #6366F1); border-radius: 8px; }"
        " #AuditHeader QLabel { background: transparent; color: #FFFFFF; font-size: 10pt; }"
        " #AuditCounters { background: transparent; }"));
    // The counters go under the title where the band is too narrow for both.
    auto *row = new FlowLayout(band, 12);
    row->setContentsMargins(14, 6, 14, 6);
    auto *title = new HeadingLabel(QStringLiteral("📊 TRUNG TÂM KIỂM TRA ALL-IN-ONE (CÔNG VĂN 7402)"));
    title->setObjectName(QStringLiteral("lbl_audit_title"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(font_css(13, true));
    row->addWidget(title);
    row->add_stretch();
    auto *counter_box = new QWidget;
    counter_box->setObjectName(QStringLiteral("AuditCounters"));
    auto *counter_row = new QHBoxLayout(counter_box);
    counter_row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(counter_box);
    const auto counter = [](const QString &name) {
        auto *label = new QLabel;
        label->setObjectName(name);
        label->setTextFormat(Qt::RichText);
        return label;
    };
    lbl_count_total = counter(QStringLiteral("lbl_count_total"));
    lbl_count_compliant = counter(QStringLiteral("lbl_count_compliant"));
    lbl_count_needing = counter(QStringLiteral("lbl_count_needing"));
    lbl_count_fixable = counter(QStringLiteral("lbl_count_fixable"));
    const QList<QLabel *> counters{lbl_count_total, lbl_count_compliant, lbl_count_needing, lbl_count_fixable};
    for (int i = 0; i < counters.size(); ++i) {
        if (i > 0)
            counter_row->addWidget(plain_label(QStringLiteral("|")));
        counter_row->addWidget(counters[i]);
    }
    set_counters(QStringLiteral("📁 <b>0</b> Hồ sơ"), QStringLiteral("✅ <b>0</b> Đạt"),
                 QStringLiteral("⚠️ <b>0</b> Cần xử lý"), QStringLiteral("⚡ <b>0</b> Sẵn sàng 1-Click"));
    return band;
}

void OverviewAuditDialog::set_counters(const QString &total, const QString &compliant, const QString &needing,
                                       const QString &fixable)
{
    lbl_count_total->setText(total);
    lbl_count_compliant->setText(compliant);
    lbl_count_needing->setText(needing);
    lbl_count_fixable->setText(fixable);
}

QGroupBox *OverviewAuditDialog::build_stage1_group()
{
    grp_stage1 = new QGroupBox(literal_label(QStringLiteral("1 & 2. Chọn Thư mục gốc & Mô hình Đơn vị (Giai đoạn 1)")));
    grp_stage1->setObjectName(QStringLiteral("grp_stage1"));
    auto *rows = new QVBoxLayout(grp_stage1);

    auto *row = new QHBoxLayout;
    row->addWidget(plain_label(QStringLiteral("Đường dẫn:")));
    txt_root_folder = new QLineEdit;
    name_widget(txt_root_folder, QStringLiteral("txt_root_folder"));
    txt_root_folder->setPlaceholderText(QStringLiteral("Chọn hoặc dán đường dẫn thư mục gốc..."));
    txt_root_folder->setMinimumWidth(240);
    row->addWidget(txt_root_folder, 2);
    btn_browse_root = button(QStringLiteral("btn_browse_root"), QStringLiteral("📁 Chọn Thư Mục..."), palette::BLUE);
    row->addWidget(btn_browse_root);
    row->addWidget(plain_label(QStringLiteral(" | ")));
    row->addWidget(plain_label(QStringLiteral("Mô hình:")));
    rb_dangbo = new QRadioButton(QStringLiteral("🏢 Đảng bộ (3 cấp)"));
    rb_chibo = new QRadioButton(QStringLiteral("🏠 Chi bộ cơ sở (2 cấp)"));
    rb_dangvien = new QRadioButton(QStringLiteral("👤 Từng Đảng viên (1 cấp)"));
    auto *models = new QButtonGroup(grp_stage1);
    const QList<std::pair<QRadioButton *, QString>> model_buttons{
        {rb_dangbo, QStringLiteral("rb_dangbo")}, {rb_chibo, QStringLiteral("rb_chibo")},
        {rb_dangvien, QStringLiteral("rb_dangvien")}};
    for (const auto &[radio, name] : model_buttons) {
        name_widget(radio, name, false);
        models->addButton(radio);
        row->addWidget(radio);
    }
    rb_dangbo->setChecked(true);
    lbl_stage1 = new QLabel(QStringLiteral("Vui lòng chọn thư mục..."));
    lbl_stage1->setObjectName(QStringLiteral("lbl_stage1"));
    lbl_stage1->setTextFormat(Qt::RichText);
    // Wraps rather than squeezing the folder field on a narrow screen.
    lbl_stage1->setWordWrap(true);
    row->addWidget(lbl_stage1, 3);
    rows->addLayout(row);

    lbl_syntax = plain_label({}, QStringLiteral("lbl_syntax"));
    lbl_syntax->setWordWrap(true);
    lbl_syntax->hide();
    rows->addWidget(lbl_syntax);

    auto *dup_row = new QHBoxLayout;
    lbl_duplicate_warning = plain_label({}, QStringLiteral("lbl_duplicate_warning"));
    lbl_duplicate_warning->setWordWrap(true);
    lbl_duplicate_warning->setStyleSheet(QStringLiteral("color: #EA580C; ") + font_css(9.5, true));
    lbl_duplicate_warning->hide();
    dup_row->addWidget(lbl_duplicate_warning, 1);
    btn_duplicates = new QPushButton(literal_label(QStringLiteral("🔀 PHÁT HIỆN & GỘP HỒ SƠ TRÙNG")));
    name_widget(btn_duplicates, QStringLiteral("btn_duplicates"), false);
    btn_duplicates->setStyleSheet(duplicates_button_css("#EA580C"));
    btn_duplicates->setEnabled(false);
    dup_row->addWidget(btn_duplicates);
    rows->addLayout(dup_row);

    connect(txt_root_folder, &QLineEdit::textEdited, this, &OverviewAuditDialog::on_folder_edited);
    connect(txt_root_folder, &QLineEdit::textChanged, this, &OverviewAuditDialog::on_choice_changed);
    connect(btn_browse_root, &QPushButton::clicked, this, &OverviewAuditDialog::browse_root_folder);
    connect(models, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool on) {
        if (!on)
            return;
        on_choice_changed();
        _run_stage1_discovery();
    });
    connect(btn_duplicates, &QPushButton::clicked, this, &OverviewAuditDialog::open_duplicate_list);
    return grp_stage1;
}

QGroupBox *OverviewAuditDialog::build_settings_group()
{
    grp_settings = new QGroupBox(QStringLiteral("3. Cấu hình Hạng mục rà soát All-in-One"));
    grp_settings->setObjectName(QStringLiteral("grp_settings"));
    auto *rows = new QVBoxLayout(grp_settings);

    auto *first = new QHBoxLayout;
    btn_default_codes = button(QStringLiteral("btn_default_codes"), QStringLiteral("↺ Mặc Định (18 Mã)"), palette::INDIGO);
    btn_default_codes->setToolTip(
        QStringLiteral("Tick chọn 18 mã mặc định theo Công văn 7402 (cho phép tùy chỉnh tắt/mở tự do)"));
    btn_select_all_codes = button(QStringLiteral("btn_select_all_codes"), QStringLiteral("☑ Chọn Tất Cả"), palette::SLATE);
    btn_clear_codes = button(QStringLiteral("btn_clear_codes"), QStringLiteral("☐ Bỏ Chọn"), palette::SLATE);
    chk_require_jpg = option_box(QStringLiteral("chk_require_jpg"), QStringLiteral("📷 Lọc ảnh .jpg"), false,
                                 QStringLiteral("Kiểm tra sự hiện diện của file ảnh chân dung chuẩn .jpg."));
    chk_naming = option_box(QStringLiteral("chk_naming"), QStringLiteral("🏷️ Chuẩn tên 7402"), true,
                            QStringLiteral("Kiểm tra xem các file PDF đã đổi theo tên mẫu chuẩn 7402 hay chưa."));
    btn_exclusions = button(QStringLiteral("btn_exclusions"), QStringLiteral("⚙️ Mã loại trừ chuẩn tên..."), palette::SLATE);
    btn_exclusions->setToolTip(QStringLiteral("Bấm vào để chọn danh sách các Mã tài liệu LOẠI TRỪ (không rà soát / "
                                              "không đổi tên chuẩn 7402)."));
    for (QWidget *w : std::initializer_list<QWidget *>{btn_default_codes, btn_select_all_codes, btn_clear_codes,
                                                       chk_require_jpg, chk_naming, btn_exclusions})
        first->addWidget(w);
    first->addStretch();
    rows->addLayout(first);

    auto *second = new QHBoxLayout;
    chk_max_size = option_box(QStringLiteral("chk_max_size"), QStringLiteral("⚡ Cảnh báo PDF > 20MB"), true,
                              QStringLiteral("Cảnh báo các file PDF dung lượng lớn hơn 20MB (tiêu chuẩn CSDL 4.0) để nén "
                                             "giảm dung lượng."));
    second->addWidget(chk_max_size);
    second->addStretch();
    second->addWidget(plain_label(QStringLiteral("🔍 Tìm:")));
    txt_code_filter = new QLineEdit;
    name_widget(txt_code_filter, QStringLiteral("txt_code_filter"));
    txt_code_filter->setPlaceholderText(QStringLiteral("Số/Mã..."));
    txt_code_filter->setFixedWidth(85);
    second->addWidget(txt_code_filter);
    btn_toggle_grid = button(QStringLiteral("btn_toggle_grid"), QStringLiteral("▲ Ẩn Cấu Hình"), palette::SLATE);
    btn_toggle_grid->setToolTip(QStringLiteral("Thu gọn hoặc mở rộng danh sách 104 hạng mục rà soát"));
    second->addWidget(btn_toggle_grid);
    rows->addLayout(second);
    rows->addWidget(build_code_grid());

    connect(btn_default_codes, &QPushButton::clicked, this, &OverviewAuditDialog::set_default_codes);
    connect(btn_select_all_codes, &QPushButton::clicked, this, [this] { set_all_codes(true); });
    connect(btn_clear_codes, &QPushButton::clicked, this, [this] { set_all_codes(false); });
    connect(btn_exclusions, &QPushButton::clicked, this, &OverviewAuditDialog::open_exclusion_dialog);
    connect(txt_code_filter, &QLineEdit::textChanged, this, &OverviewAuditDialog::filter_code_grid);
    connect(btn_toggle_grid, &QPushButton::clicked, this, &OverviewAuditDialog::toggle_code_grid);
    return grp_settings;
}

QWidget *OverviewAuditDialog::build_code_grid()
{
    scroll_codes = new QScrollArea;
    scroll_codes->setObjectName(QStringLiteral("scroll_codes"));
    scroll_codes->setWidgetResizable(true);
    scroll_codes->setMaximumHeight(90);
    auto *grid_host = new QWidget;
    auto *grid = new QGridLayout(grid_host);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    const QStringList &codes = exclusion_list_codes();
    for (int k = 0; k < codes.size(); ++k) {
        const QString &code = codes[k];
        const bool is_default = DEFAULT_AUDIT_CODES.contains(code);
        auto *box = new QCheckBox(literal_label(code_label(*rules_dict, code, is_default)));
        name_widget(box, QStringLiteral("chk_code_") + code, false);
        box->setProperty("code", code);
        box->setStyleSheet(is_default ? QStringLiteral("color: #1E3A8A; font-weight: bold;")
                                      : QStringLiteral("color: #64748B;"));
        grid->addWidget(box, k / 2, k % 2);
        checkboxes.insert(code, box);
        code_boxes << box;
    }
    scroll_codes->setWidget(grid_host);
    return scroll_codes;
}

QLayout *OverviewAuditDialog::build_footer()
{
    auto *row = new QHBoxLayout;
    btn_copy_report = button(QStringLiteral("btn_copy_report"), QStringLiteral("📋 Sao Chép Báo Cáo"), palette::BLUE, 9.5);
    btn_export_report =
        button(QStringLiteral("btn_export_report"), QStringLiteral("📥 Xuất Báo Cáo TXT"), palette::EMERALD, 9.5);
    btn_close = button(QStringLiteral("btn_close"), QStringLiteral("Đóng"), palette::SLATE, 9.5);
    row->addWidget(btn_copy_report);
    row->addWidget(btn_export_report);
    row->addStretch();
    row->addWidget(btn_close);
    connect(btn_copy_report, &QPushButton::clicked, this, &OverviewAuditDialog::_copy_report_to_clipboard);
    connect(btn_export_report, &QPushButton::clicked, this, &OverviewAuditDialog::_export_report_txt);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
    return row;
}

// ---------------------------------------------------------------------------
// Settings

UnitModel OverviewAuditDialog::_get_unit_type() const
{
    if (rb_chibo->isChecked())
        return UnitModel::CHIBO;
    return rb_dangvien->isChecked() ? UnitModel::DANGVIEN : UnitModel::DANGBO;
}

QStringList OverviewAuditDialog::_get_checked_codes() const { return checked_box_codes(code_boxes); }

AuditOptions OverviewAuditDialog::current_options() const
{
    AuditOptions options;
    options.checked_codes = _get_checked_codes();
    options.rules_dict = rules_dict;
    options.ignore_missing_61 = false;
    options.require_jpg_check = chk_require_jpg->isChecked();
    options.check_naming_compliance = chk_naming->isChecked();
    options.max_pdf_size_mb = chk_max_size->isChecked() ? 20.0 : 0.0;
    options.excluded_naming_codes = excluded_naming_codes;
    return options;
}

void OverviewAuditDialog::set_default_codes()
{
    for (QCheckBox *box : code_boxes)
        box->setChecked(DEFAULT_AUDIT_CODES.contains(box->property("code").toString()));
    if (scroll_codes->isHidden())
        toggle_code_grid();
}

void OverviewAuditDialog::set_all_codes(bool checked)
{
    for (QCheckBox *box : code_boxes)
        box->setChecked(checked);
    if (scroll_codes->isHidden())
        toggle_code_grid();
}

void OverviewAuditDialog::toggle_code_grid()
{
    const bool show = scroll_codes->isHidden();
    scroll_codes->setVisible(show);
    btn_toggle_grid->setText(show ? QStringLiteral("▲ Ẩn Cấu Hình") : QStringLiteral("▼ Hiện Cấu Hình (104 mã)"));
}

void OverviewAuditDialog::filter_code_grid(const QString &text) { filter_code_boxes(code_boxes, text); }

void OverviewAuditDialog::open_exclusion_dialog()
{
    NamingExclusionDialog dialog(rules_dict, excluded_naming_codes, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    excluded_naming_codes = dialog.get_excluded_codes();
    const int n = static_cast<int>(excluded_naming_codes.size());
    if (n == 0) {
        lbl_status->setText(QStringLiteral("⚙️ Không có mã nào bị loại trừ khỏi chuẩn tên 7402."));
        return;
    }
    lbl_status->setText(QStringLiteral("⚙️ Đã chọn %1 mã loại trừ chuẩn tên 7402 (%2%3)")
                            .arg(n)
                            .arg(excluded_naming_codes.mid(0, kListedExclusions).join(QStringLiteral(", ")),
                                 n > kListedExclusions ? QStringLiteral("...") : QString()));
}

// ---------------------------------------------------------------------------
// Stage 1

void OverviewAuditDialog::browse_root_folder()
{
    const UnitModel model = _get_unit_type();
    const QString title = model == UnitModel::DANGBO  ? QStringLiteral("Chọn thư mục gốc Đảng bộ")
                          : model == UnitModel::CHIBO ? QStringLiteral("Chọn thư mục Chi bộ cơ sở")
                                           : QStringLiteral("Chọn thư mục Đảng viên cần kiểm tra");
    const QString typed = txt_root_folder->text().trimmed();
    const QString chosen =
        prompts::existing_directory(this, title, typed.isEmpty() ? QDir::currentPath() : typed);
    if (chosen.isEmpty())
        return;
    txt_root_folder->setText(chosen);
    _run_stage1_discovery();
}

QString OverviewAuditDialog::existing_root_folder() const
{
    const QString folder = txt_root_folder->text().trimmed();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void OverviewAuditDialog::on_folder_edited() { stage1_timer_->start(); }

bool OverviewAuditDialog::stage1_pending() const { return stage1_timer_->isActive(); }

void OverviewAuditDialog::flush_stage1()
{
    if (stage1_pending())
        _run_stage1_discovery();
}

void OverviewAuditDialog::_run_stage1_discovery()
{
    stage1_timer_->stop();
    const QString folder = txt_root_folder->text().trimmed();
    if (folder.isEmpty() || !QFileInfo::exists(folder)) {
        lbl_stage1->setText(escaped(kNoFolder));
        lbl_syntax->hide();
        lbl_duplicate_warning->hide();
        discovered_info.reset();
        duplicate_groups.clear();
        btn_duplicates->setEnabled(false);
        update_actions();
        return;
    }
    const UnitModel model = _get_unit_type();
    discovered_info = audit_engine_.discover_member_folders_hierarchy(folder, model);
    show_stage1_lines(*discovered_info);
    show_duplicates(*discovered_info);
    update_actions();
}

void OverviewAuditDialog::show_stage1_lines(const MemberFolderDiscovery &found)
{
    const UnitModel model = found.unit_type;
    if (model == UnitModel::DANGBO)
        lbl_stage1->setText(QStringLiteral("🏢 Mô hình <b>Đảng bộ</b>: Phát hiện <b style='color:#2563EB;'>%1</b> thư "
                                           "mục Chi bộ & <b style='color:#16A34A;'>%2</b> thư mục Đảng viên.")
                                .arg(found.chibo_folders_count)
                                .arg(found.total_member_folders));
    else if (model == UnitModel::CHIBO)
        lbl_stage1->setText(QStringLiteral("🏠 Mô hình <b>Chi bộ cơ sở</b>: Phát hiện <b style='color:#16A34A;'>%1</b> "
                                           "thư mục Đảng viên trực tiếp.")
                                .arg(found.total_member_folders));
    else
        lbl_stage1->setText(QStringLiteral("👤 Mô hình <b>Từng Đảng viên</b>: Đã chọn thư mục <b "
                                           "style='color:#7C3AED;'>%1</b> (1 hồ sơ Đảng viên cá nhân).")
                                .arg(escaped(QFileInfo(txt_root_folder->text().trimmed()).fileName())));

    const auto &invalid = found.invalid_syntax_folders;
    if (invalid.empty()) {
        lbl_syntax->setText(QStringLiteral("✅ Tất cả các thư mục Đảng viên đều đúng cú pháp CCCD_Hovaten (12 chữ số)."));
        lbl_syntax->setStyleSheet(QStringLiteral("color: #16A34A; ") + font_css(9, true));
    } else {
        QStringList lines{QStringLiteral("❌ CẢNH BÁO: Có %1 thư mục Đảng viên SAI CÚ PHÁP CCCD (Bắt buộc 12 số "
                                         "CCCD_Hovaten):")
                              .arg(invalid.size())};
        const int n = static_cast<int>(invalid.size());
        for (int i = 0; i < std::min(n, kListedInvalidFolders); ++i)
            lines << QStringLiteral(" • %1 (%2)").arg(invalid[static_cast<std::size_t>(i)].folder_name,
                                                     invalid[static_cast<std::size_t>(i)].syntax_error);
        if (n > kListedInvalidFolders)
            lines << QStringLiteral("   ... và %1 thư mục khác").arg(n - kListedInvalidFolders);
        lbl_syntax->setText(lines.join(u'\n'));
        lbl_syntax->setStyleSheet(QStringLiteral("color: #DC2626; ") + font_css(9, true));
    }
    lbl_syntax->show();
}

void OverviewAuditDialog::show_duplicates(const MemberFolderDiscovery &found)
{
    if (found.unit_type == UnitModel::DANGVIEN || found.total_member_folders <= 1) {
        duplicate_groups.clear();
        lbl_duplicate_warning->hide();
        btn_duplicates->hide();
        btn_duplicates->setEnabled(false);
        return;
    }
    duplicate_groups = detect_duplicate_member_folders(found.member_folders);
    const int n = static_cast<int>(duplicate_groups.size());
    btn_duplicates->show();
    btn_duplicates->setEnabled(true);
    btn_duplicates->setText(QStringLiteral("🔍 DANH SÁCH HỒ SƠ TRÙNG (%1)").arg(n));
    btn_duplicates->setStyleSheet(duplicates_button_css(n > 0 ? "#DC2626" : "#16A34A"));
    lbl_duplicate_warning->setText(
        QStringLiteral("⚠️ CẢNH BÁO: Phát hiện %1 nhóm thư mục Đảng viên BỊ TRÙNG LẶP giữa các Chi bộ!").arg(n));
    lbl_duplicate_warning->setVisible(n > 0);
}

void OverviewAuditDialog::open_duplicate_list()
{
    if (existing_root_folder().isEmpty()) {
        const QString chosen = prompts::existing_directory(
            this, QStringLiteral("Chọn thư mục gốc Hồ sơ Đảng viên để rà soát trùng lặp"), QDir::currentPath());
        if (chosen.isEmpty())
            return;
        txt_root_folder->setText(chosen);
    }
    _run_stage1_discovery();
    if (duplicate_groups.empty()) {
        prompts::information(this, QStringLiteral("Kết quả kiểm tra gộp hồ sơ trùng"),
                             QStringLiteral("✅ Hệ thống đã rà soát toàn bộ Đảng bộ và KHÔNG phát hiện thư mục Đảng "
                                            "viên nào bị trùng lặp 12 số CCCD!"));
        return;
    }
    GLOBAL_LOGGER.log(QStringLiteral("🔍 Mở cửa sổ Danh sách %1 nhóm thư mục Đảng viên bị trùng lặp.")
                          .arg(duplicate_groups.size()),
                      QStringLiteral("INFO"));
    DuplicateMemberListDialog dialog(duplicate_groups, this);
    dialog.exec();
}

// ---------------------------------------------------------------------------
// Closing

void OverviewAuditDialog::done(int result)
{
    // Nothing a worker still sends is shown any more.
    if (audit_worker_) {
        audit_cancelled_ = true;
        audit_worker_->request_cancel();
    }
    if (fix_worker_) {
        fix_cancelled_ = true;
        fix_worker_->request_cancel();
    }
    if (!worker_running()) {
        QDialog::done(result);
        return;
    }
    // A folder in hand is always finished; the dialog closes once the worker ends.
    pending_close_ = result;
    lbl_status->setText(QStringLiteral("⏳ Đang hoàn tất thư mục đang xử lý, cửa sổ sẽ tự đóng..."));
}
