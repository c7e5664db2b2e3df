/*
 * Builds the audit settings group: one check box per code in a two-column grid, option boxes, a
 * code filter and a button that hides or shows the grid. current_options gathers the checked
 * codes, the shared rules, the option boxes and the naming exclusions into one AuditOptions. The
 * exclusions are read sorted at construction and replaced only when the exclusion dialog is
 * accepted. The defaults, all and none buttons reveal a hidden grid, so their change is never made
 * out of sight.
 */
#include "ui/main/audit_settings_pane.h"

#include "ui/main/audit_centre_parts.h"
#include "ui/main/exclusion_code_list.h"
#include "ui/main/naming_exclusions.h"
#include "ui/services/theme.h"
#include "widgets/wrapping_check_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <memory>

using namespace auditcentre;

namespace {

// How many excluded codes the status line names before it ends with "...".
constexpr int kListedExclusions = 5;

// A box's label is the rule's text for the code, or a generic text naming the code when the rules
// lack it. Default codes get a star, and two of them get texts of their own.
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

}  // namespace

// rules_ is shared with every AuditOptions made here and with the exclusion dialog.
AuditSettingsPane::AuditSettingsPane(RuleMapPtr rules, QWidget *parent)
    : QGroupBox(QStringLiteral("3. Cấu hình Hạng mục rà soát All-in-One"), parent),
      rules_(std::move(rules)),
      excluded_naming_codes_(read_sorted_exclusions())
{
    setObjectName(QStringLiteral("grp_settings"));
    auto *rows = new QVBoxLayout(this);

    auto *first = new QHBoxLayout;
    QPushButton *defaults =
        button(QStringLiteral("btn_default_codes"), QStringLiteral("↺ Mặc Định (18 Mã)"), palette::INDIGO);
    defaults->setToolTip(QStringLiteral("Tick chọn 18 mã mặc định theo Công văn 7402 (cho phép tùy chỉnh tắt/mở tự do)"));
    QPushButton *all = button(QStringLiteral("btn_select_all_codes"), QStringLiteral("☑ Chọn Tất Cả"), palette::SLATE);
    QPushButton *none = button(QStringLiteral("btn_clear_codes"), QStringLiteral("☐ Bỏ Chọn"), palette::SLATE);
    chk_require_jpg_ = option_box(QStringLiteral("chk_require_jpg"), QStringLiteral("📷 Lọc ảnh .jpg"), false,
                                  QStringLiteral("Kiểm tra sự hiện diện của file ảnh chân dung chuẩn .jpg."));
    chk_naming_ = option_box(QStringLiteral("chk_naming"), QStringLiteral("🏷️ Chuẩn tên 7402"), true,
                             QStringLiteral("Kiểm tra xem các file PDF đã đổi theo tên mẫu chuẩn 7402 hay chưa."));
    QPushButton *exclusions =
        button(QStringLiteral("btn_exclusions"), QStringLiteral("⚙️ Mã loại trừ chuẩn tên..."), palette::SLATE);
    exclusions->setToolTip(QStringLiteral("Bấm vào để chọn danh sách các Mã tài liệu LOẠI TRỪ (không rà soát / "
                                          "không đổi tên chuẩn 7402)."));
    // The first row in this order, then a stretch that keeps the widgets to the left.
    for (QWidget *w : std::initializer_list<QWidget *>{defaults, all, none, chk_require_jpg_, chk_naming_, exclusions})
        first->addWidget(w);
    first->addStretch();
    rows->addLayout(first);

    auto *second = new QHBoxLayout;
    chk_max_size_ = option_box(QStringLiteral("chk_max_size"), QStringLiteral("⚡ Cảnh báo PDF > 20MB"), true,
                               QStringLiteral("Cảnh báo các file PDF dung lượng lớn hơn 20MB (tiêu chuẩn CSDL 4.0) để "
                                              "nén giảm dung lượng."));
    second->addWidget(chk_max_size_);
    second->addStretch();
    second->addWidget(plain_label(QStringLiteral("🔍 Tìm:")));
    auto *filter = new QLineEdit;
    name_widget(filter, QStringLiteral("txt_code_filter"));
    filter->setPlaceholderText(QStringLiteral("Số/Mã..."));
    filter->setFixedWidth(85);
    second->addWidget(filter);
    btn_toggle_grid_ = button(QStringLiteral("btn_toggle_grid"), QStringLiteral("▲ Ẩn Cấu Hình"), palette::SLATE);
    btn_toggle_grid_->setToolTip(QStringLiteral("Thu gọn hoặc mở rộng danh sách 104 hạng mục rà soát"));
    second->addWidget(btn_toggle_grid_);
    rows->addLayout(second);
    // The grid has to exist before set_default_codes below, which reads grid_codes_ and
    // code_boxes_.
    rows->addWidget(build_code_grid());

    connect(defaults, &QPushButton::clicked, this, &AuditSettingsPane::set_default_codes);
    connect(all, &QPushButton::clicked, this, [this] { set_all_codes(true); });
    connect(none, &QPushButton::clicked, this, [this] { set_all_codes(false); });
    connect(exclusions, &QPushButton::clicked, this, &AuditSettingsPane::open_exclusion_dialog);
    // The filter works on the boxes built by build_code_grid.
    connect(filter, &QLineEdit::textChanged, this, [this](const QString &text) { filter_code_boxes(code_boxes_, text); });
    connect(btn_toggle_grid_, &QPushButton::clicked, this, &AuditSettingsPane::toggle_code_grid);
    set_default_codes();
}

QWidget *AuditSettingsPane::build_code_grid()
{
    // Laid out whole, its labels too: the settings pane around it is the one that scrolls.
    grid_codes_ = new QWidget;
    grid_codes_->setObjectName(QStringLiteral("grid_codes"));
    auto *grid = new QGridLayout(grid_codes_);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    const QStringList &codes = exclusion_list_codes();
    // Codes fill the grid row by row, two to a row: for k = 5 the box goes to row 2, column 1.
    for (int k = 0; k < codes.size(); ++k) {
        const QString &code = codes[k];
        const bool is_default = DEFAULT_AUDIT_CODES.contains(code);
        auto *box = new WrappingCheckBox(literal_label(code_label(*rules_, code, is_default)));
        name_widget(box, QStringLiteral("chk_code_") + code);
        // "code" is what set_default_codes and the checked-codes list read. "default_code" is what
        // the style_rules selectors match.
        box->setProperty("code", code);
        box->setProperty("default_code", is_default);
        grid->addWidget(box, k / 2, k % 2);
        code_boxes_ << box;
    }
    // Equal stretch keeps both columns the same width, so long labels wrap instead of widening one
    // side.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return grid_codes_;
}

// In the window's sheet, the boxes are styled with the window: a sheet of their
// own (or of their grid) was applied again each time they were put in place.
QString AuditSettingsPane::style_rules()
{
    return QStringLiteral("QCheckBox[default_code=\"true\"] { color: #1E3A8A; font-weight: bold; }"
                          " QCheckBox[default_code=\"false\"] { color: #64748B; }");
}

QStringList AuditSettingsPane::checked_codes() const { return checked_box_codes(code_boxes_); }

AuditOptions AuditSettingsPane::current_options() const
{
    AuditOptions options;
    options.checked_codes = checked_codes();
    options.rules_dict = rules_;
    // Always false from this pane.
    options.ignore_missing_61 = false;
    options.require_jpg_check = chk_require_jpg_->isChecked();
    options.check_naming_compliance = chk_naming_->isChecked();
    // The limit is 20 when the box is checked and 0 otherwise.
    options.max_pdf_size_mb = chk_max_size_->isChecked() ? 20.0 : 0.0;
    options.excluded_naming_codes = excluded_naming_codes_;
    return options;
}

void AuditSettingsPane::set_default_codes()
{
    // Each box is checked exactly when its code is a default one, so boxes checked by hand are
    // cleared too.
    for (QCheckBox *box : code_boxes_)
        box->setChecked(DEFAULT_AUDIT_CODES.contains(box->property("code").toString()));
    if (grid_codes_->isHidden())
        toggle_code_grid();
}

void AuditSettingsPane::set_all_codes(bool checked)
{
    for (QCheckBox *box : code_boxes_)
        box->setChecked(checked);
    if (grid_codes_->isHidden())
        toggle_code_grid();
}

void AuditSettingsPane::toggle_code_grid()
{
    // The grid's own visibility is the state, so the button text always follows it.
    const bool show = grid_codes_->isHidden();
    grid_codes_->setVisible(show);
    btn_toggle_grid_->setText(show ? QStringLiteral("▲ Ẩn Cấu Hình") : QStringLiteral("▼ Hiện Cấu Hình (104 mã)"));
}

void AuditSettingsPane::open_exclusion_dialog()
{
    NamingExclusionDialog dialog(rules_, excluded_naming_codes_, this);
    // A cancelled dialog leaves the earlier exclusions and the status line as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    excluded_naming_codes_ = dialog.get_excluded_codes();
    const int n = static_cast<int>(excluded_naming_codes_.size());
    if (n == 0) {
        emit status(QStringLiteral("⚙️ Không có mã nào bị loại trừ khỏi chuẩn tên 7402."));
        return;
    }
    // With 7 exclusions the first 5 are joined with commas and "..." follows. With 5 or fewer all
    // are listed and the third argument is empty.
    emit status(QStringLiteral("⚙️ Đã chọn %1 mã loại trừ chuẩn tên 7402 (%2%3)")
                    .arg(n)
                    .arg(excluded_naming_codes_.mid(0, kListedExclusions).join(QStringLiteral(", ")),
                         n > kListedExclusions ? QStringLiteral("...") : QString()));
}
