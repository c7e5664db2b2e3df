/*
 * Builds the modal confirmation shown before a batch rename: a header with the ready count, a mode
 * box (rename all, or keep the files of ticked codes, plus the unaccent flag), the code list and a
 * live summary. Every choice is read from the exclusion settings at construction and written back
 * on each tick or flag change and on start, so ticks survive a cancel. get_filtered_items hands
 * the unchanged ready items, the mode, the ticked codes and the flag to split_ready_items, and the
 * summary and the caller both use that same split.
 */
#include "ui/main/batch_rename_confirm_dialog.h"

#include "engine/ruleset_manager.h"
#include "ui/services/theme.h"
#include "ui/main/exclusion_code_list.h"
#include "ui/main/naming_exclusions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Keys and values of the exclusion settings; the mode is stored as one of the two strings, and
// load_settings treats anything but kModeAll as exclude mode.
const QString kModeKey = QStringLiteral("mode");
const QString kUnaccentKey = QStringLiteral("unaccent_no_spaces");
const QString kModeAll = QStringLiteral("ALL");
const QString kModeExclude = QStringLiteral("EXCLUDE");

const char kDialogStyle[] = R"(
QFrame#header_card { background: #EFF6FF; border: 1.5px solid #93C5FD; border-radius: 8px; }
QFrame#header_card QLabel { background: transparent; border: none; }
QGroupBox#group_mode { font-weight: bold; }
QGroupBox#group_mode::title { color: #1E3A8A; }
QRadioButton#rb_all { font-weight: bold; color: #0F172A; }
QRadioButton#rb_exclude { font-weight: bold; color: #DC2626; }
QCheckBox#chk_unaccent { font-weight: bold; color: #2563EB; }
QPushButton#btn_select_all, QPushButton#btn_clear_all {
    background: #FFFFFF; color: #0F172A; border: 1px solid #CBD5E1; border-radius: 5px;
    padding: 4px 10px; font-size: 8.5pt; }
QLabel#lbl_summary { font-weight: bold; font-size: 10pt; color: #1E3A8A; }
QPushButton#btn_cancel { background: #F1F5F9; color: #475569; border: 1px solid #CBD5E1;
    border-radius: 6px; padding: 7px 16px; font-weight: bold; }
QPushButton#btn_start { background: #2563EB; color: #FFFFFF; border: none; border-radius: 6px;
    padding: 7px 16px; font-weight: bold; }
QPushButton#btn_start:hover { background: #1D4ED8; }
)";

// Swapped onto group_exclusions by apply_mode: this red frame when exclude mode enables the list,
// the grey one below when rename-all disables it.
const char kExclusionBoxEnabled[] = R"(
QGroupBox#group_exclusions { font-weight: bold; border: 1.5px solid #FCA5A5; background: #FEF2F2;
    border-radius: 8px; margin-top: 10px; padding-top: 14px; }
QGroupBox#group_exclusions::title { subcontrol-origin: margin; subcontrol-position: top left;
    padding: 2px 10px; color: #B91C1C; }
)";

const char kExclusionBoxDisabled[] = R"(
QGroupBox#group_exclusions { font-weight: bold; border: 1px solid #E2E8F0; background: #F8FAFC;
    border-radius: 8px; margin-top: 10px; padding-top: 14px; }
QGroupBox#group_exclusions::title { subcontrol-origin: margin; subcontrol-position: top left;
    padding: 2px 10px; color: #94A3B8; }
)";

// Rules for the code boxes; the indicator pictures only where they exist.
QString code_box_style(const QString &icon_folder)
{
    QString style = QStringLiteral("QCheckBox { font-size: 9.5pt; color: #0F172A; font-weight: 600; spacing: 8px; }"
                                   "QCheckBox::indicator { width: 19px; height: 19px; }");
    const QString unchecked = QDir(icon_folder).filePath(QStringLiteral("chk_unchecked.png"));
    const QString checked = QDir(icon_folder).filePath(QStringLiteral("chk_checked_red_tick.png"));
    // Both pictures must exist; otherwise only the size rules are kept and Qt's own indicator
    // shows, so checked and unchecked never mix a custom and a default picture.
    if (!icon_folder.isEmpty() && QFile::exists(unchecked) && QFile::exists(checked)) {
        style += QStringLiteral("QCheckBox::indicator:unchecked { image: %1; }"
                                "QCheckBox::indicator:checked { image: %2; }")
                     .arg(stylesheet_url(unchecked), stylesheet_url(checked));
    }
    return style;
}

bool stored_flag_is_true(const QVariant &value)
{
    // Reads what save_settings writes ("true" or "false") and also a stored bool; anything else,
    // such as an int 1, the string "yes" or a missing key, counts as false.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        return text == u"true" || text == u"True" || text == u"1";
    }
    return false;
}

QString coloured_count(qsizetype n, const char *colour)
{
    // E.g. n = 3 with "#16A34A" gives "<b style='color:#16A34A'>3 file</b>".
    return QStringLiteral("<b style='color:%1'>%2 file</b>").arg(QLatin1String(colour)).arg(n);
}

}  // namespace

BatchRenameConfirmDialog::BatchRenameConfirmDialog(std::vector<PreviewItem> ready_items, QWidget *parent,
                                                   RuleMapPtr rules_dict)
    : QDialog(parent), ready_items_(std::move(ready_items)),
      rules_dict_(rules_dict && !rules_dict->empty() ? std::move(rules_dict) : RulesetManager::get_builtin_rules())
{
    setWindowTitle(QStringLiteral("Xác Nhận Đổi Tên Hàng Loạt"));
    setMinimumSize(640, 560);
    setModal(true);
    apply_dialog_font(this);
    setStyleSheet(QLatin1String(kDialogStyle));

    // Opened before any widget exists, since load_settings and every later save go through
    // settings_.
    settings_ = open_exclusion_settings(this);
    const QString icon_folder = ensure_checkbox_icons();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);
    layout->addWidget(build_header());
    layout->addWidget(build_mode_box());
    layout->addWidget(build_exclusion_box(), 1);
    lbl_summary_ = new QLabel;
    lbl_summary_->setObjectName(QStringLiteral("lbl_summary"));
    lbl_summary_->setTextFormat(Qt::RichText);
    lbl_summary_->setWordWrap(true);
    layout->addWidget(lbl_summary_);
    layout->addLayout(build_buttons());

    // Runs only after every widget is built, because it sets the radio buttons, the flag and the
    // code list; the code-box style is applied to the container afterwards.
    load_settings();
    code_list_->codes_container()->setStyleSheet(code_box_style(icon_folder));
    update_summary();
}

QWidget *BatchRenameConfirmDialog::build_header()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("header_card"));
    auto *row = new QHBoxLayout(card);
    auto *symbol = new QLabel(QStringLiteral("🏷️"));
    symbol->setStyleSheet(QStringLiteral("font-size: 20pt;"));
    row->addWidget(symbol);

    auto *lines = new QVBoxLayout;
    auto *total = new QLabel(QStringLiteral("<b>Tổng số file sẵn sàng đổi tên: <span style='color:#2563EB'>%1 file</span></b>")
                                 .arg(ready_items_.size()));
    total->setObjectName(QStringLiteral("lbl_total"));
    total->setTextFormat(Qt::RichText);
    auto *hint = new QLabel(
        QStringLiteral("Chọn đổi tất cả hoặc tick chọn các loại tài liệu cần loại trừ (giữ nguyên tên gốc)."));
    hint->setStyleSheet(QStringLiteral("font-size: 8.5pt; color: #475569;"));
    hint->setWordWrap(true);
    lines->addWidget(total);
    lines->addWidget(hint);
    row->addLayout(lines, 1);
    return card;
}

QGroupBox *BatchRenameConfirmDialog::build_mode_box()
{
    auto *box = new QGroupBox(QStringLiteral("Chế độ đổi tên"));
    box->setObjectName(QStringLiteral("group_mode"));
    auto *column = new QVBoxLayout(box);

    rb_all_ = new QRadioButton(QStringLiteral("Đổi tất cả (Đổi toàn bộ danh sách tệp sẵn sàng)"));
    rb_all_->setObjectName(QStringLiteral("rb_all"));
    rb_exclude_ = new QRadioButton(QStringLiteral("Đổi loại trừ (Chừa các số được tick bên dưới)"));
    rb_exclude_->setObjectName(QStringLiteral("rb_exclude"));
    auto *group = new QButtonGroup(box);
    group->setExclusive(true);
    group->addButton(rb_all_);
    group->addButton(rb_exclude_);
    // The two buttons are exclusive, so any mode change toggles rb_exclude_ and this one
    // connection covers both. It refreshes the look and the summary but does not save; the mode is
    // written at the next save_settings.
    connect(rb_exclude_, &QRadioButton::toggled, this, [this] { apply_mode(); });

    chk_unaccent_ = new QCheckBox(QStringLiteral("🔤 Chuẩn hóa tên không dấu, không khoảng trắng"));
    chk_unaccent_->setObjectName(QStringLiteral("chk_unaccent"));
    chk_unaccent_->setToolTip(QStringLiteral(
        "Nếu tick chọn: tự động chuyển tên thành tiếng Việt không dấu, thay khoảng trắng bằng dấu _, rút gọn dấu _ "
        "trùng lặp và không để khoảng trắng sau dấu chấm mã tài liệu (VD: 86.Bang_khen_cua_chu_tich_UBND_tinh)"));
    // The flag is saved at once, so it persists even if the dialog is then cancelled.
    connect(chk_unaccent_, &QCheckBox::toggled, this, [this] {
        save_settings();
        update_summary();
    });

    column->addWidget(rb_all_);
    column->addWidget(rb_exclude_);
    column->addWidget(chk_unaccent_);
    return box;
}

QGroupBox *BatchRenameConfirmDialog::build_exclusion_box()
{
    group_exclusions_ = new QGroupBox;
    group_exclusions_->setObjectName(QStringLiteral("group_exclusions"));
    auto *column = new QVBoxLayout(group_exclusions_);
    // Texts in order: select-all button, clear-all button, filter placeholder, and a filter width
    // of 120 px.
    code_list_ = new ExclusionCodeList(
        *rules_dict_, {QStringLiteral("☑ Chọn Tất Cả"), QStringLiteral("☐ Bỏ Chọn Tất Cả"),
                       QStringLiteral("Mã / Tên..."), 120});
    column->addWidget(code_list_);
    // Each tick saves every setting immediately, not only the ticked codes.
    connect(code_list_, &ExclusionCodeList::ticks_changed, this, [this] {
        save_settings();
        update_summary();
    });
    return group_exclusions_;
}

QLayout *BatchRenameConfirmDialog::build_buttons()
{
    auto *row = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("❌ Hủy bỏ"));
    cancel->setObjectName(QStringLiteral("btn_cancel"));
    auto *start = new QPushButton(QStringLiteral("🚀 Bắt Đầu Đổi Tên"));
    start->setObjectName(QStringLiteral("btn_start"));
    start->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Saving before accept stores the final state even when only the mode changed, which no other
    // handler saves.
    connect(start, &QPushButton::clicked, this, [this] {
        save_settings();
        accept();
    });
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(start);
    return row;
}

void BatchRenameConfirmDialog::load_settings()
{
    const QVariant mode = settings_->value(kModeKey);
    // A missing key gives an invalid QVariant, so a first run opens in exclude mode; only the
    // exact string "ALL" selects rename-all.
    const bool all = mode.typeId() == QMetaType::QString && mode.toString() == kModeAll;
    {
        // The blockers keep the radio toggle from running apply_mode in the middle of the load; it
        // runs once at the end.
        const QSignalBlocker block_all(rb_all_);
        const QSignalBlocker block_exclude(rb_exclude_);
        (all ? rb_all_ : rb_exclude_)->setChecked(true);
    }

    bool legacy_replaced = false;
    const QSet<QString> excluded = read_stored_exclusions(*settings_, legacy_replaced);
    // When read_stored_exclusions reports a replaced legacy value, the store is rewritten at once
    // with the sorted default codes and synced; the ticks still come from the set it returned.
    if (legacy_replaced) {
        QStringList codes = DEFAULT_EXCLUDED_CODES;
        codes.sort();
        write_excluded_codes(*settings_, codes);
        sync_exclusion_settings(*settings_);
    }
    // set_checked_codes blocks each box's signals, so loading emits no ticks_changed and triggers
    // no save.
    code_list_->set_checked_codes(excluded);

    {
        // Blocked so that setting the stored flag does not call save_settings and write the
        // settings back during the load.
        const QSignalBlocker block(chk_unaccent_);
        chk_unaccent_->setChecked(stored_flag_is_true(settings_->value(kUnaccentKey)));
    }
    apply_mode();
}

// Anything but an explicit rename-all counts as exclude mode.
bool BatchRenameConfirmDialog::exclude_mode() const { return !rb_all_->isChecked(); }

void BatchRenameConfirmDialog::apply_mode()
{
    const bool enabled = exclude_mode();
    group_exclusions_->setEnabled(enabled);
    group_exclusions_->setStyleSheet(QLatin1String(enabled ? kExclusionBoxEnabled : kExclusionBoxDisabled));
    update_summary();
}

void BatchRenameConfirmDialog::save_settings()
{
    // Writes exactly the strings load_settings and stored_flag_is_true read back: "EXCLUDE"/"ALL"
    // and "true"/"false".
    settings_->setValue(kModeKey, exclude_mode() ? kModeExclude : kModeAll);
    write_excluded_codes(*settings_, code_list_->checked_codes());
    settings_->setValue(kUnaccentKey, chk_unaccent_->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
    sync_exclusion_settings(*settings_);
}

void BatchRenameConfirmDialog::update_summary()
{
    const int total = code_list_->code_count();
    // E.g. with 104 codes and 5 ticked, the title ends in "(104 mã - Đã chọn: 5/104 mã)".
    group_exclusions_->setTitle(QStringLiteral("Danh sách các mã tài liệu LOẠI TRỪ (%1 mã - Đã chọn: %2/%1 mã)")
                                    .arg(total)
                                    .arg(code_list_->checked_count()));

    // The split is recomputed on every change, so the counts always match what accepting would
    // return.
    const auto [to_rename, kept] = get_filtered_items();
    QString text = QStringLiteral("✨ Sẽ đổi tên: ") + coloured_count(to_rename.size(), "#16A34A");
    if (exclude_mode())
        text += QStringLiteral("&nbsp;|&nbsp;🚫 Loại trừ chừa lại: ") + coloured_count(kept.size(), "#DC2626");
    else
        text += QStringLiteral(" (Không loại trừ file nào)");
    if (chk_unaccent_->isChecked())
        text += QStringLiteral("&nbsp;|&nbsp; 🔤 <b style='color:#2563EB'>Không dấu, không khoảng trắng</b>");
    lbl_summary_->setText(text);
}

std::pair<std::vector<PreviewItem>, std::vector<PreviewItem>> BatchRenameConfirmDialog::get_filtered_items() const
{
    // Built fresh on each call from ready_items_, which nothing in the dialog modifies.
    return split_ready_items(ready_items_, exclude_mode(), get_excluded_codes(), chk_unaccent_->isChecked());
}

QSet<QString> BatchRenameConfirmDialog::get_excluded_codes() const
{
    // In rename-all mode no codes are returned, even if boxes are still ticked; the ticks stay
    // stored for a later exclude run.
    if (!exclude_mode())
        return {};
    const QStringList codes = code_list_->checked_codes();
    return QSet<QString>(codes.begin(), codes.end());
}
