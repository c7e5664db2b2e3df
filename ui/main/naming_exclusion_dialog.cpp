// The audit centre's editor of the codes exempt from the standard names.

#include "ui/main/exclusion_code_list.h"
#include "ui/main/naming_exclusions.h"
#include "widgets/mark_room.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <memory>

namespace {

// Chooses the codes ticked when the dialog opens. An empty list from the caller means the stored
// settings are read instead. A given list equal, as a set, to LEGACY_EXCLUDED_CODES is replaced by
// DEFAULT_EXCLUDED_CODES. Any other list is used as it stands, and the set merges duplicates.
QSet<QString> initial_exclusions(const QStringList &current_exclusions)
{
    if (current_exclusions.isEmpty()) {
        // The unique_ptr owns the settings object, so it is deleted when the function returns.
        const std::unique_ptr<QSettings> settings(open_exclusion_settings());
        return read_stored_exclusions(*settings);
    }
    const QSet<QString> given(current_exclusions.begin(), current_exclusions.end());
    // The sets are compared, so the order and repeats of the given list do not matter.
    if (given == LEGACY_EXCLUDED_CODES)
        return QSet<QString>(DEFAULT_EXCLUDED_CODES.begin(), DEFAULT_EXCLUDED_CODES.end());
    return given;
}

// Sorts as plain text, not by number: {"9", "10", "A1"} comes out as "10", "9", "A1".
QStringList sorted_as_text(const QSet<QString> &codes)
{
    QStringList list(codes.begin(), codes.end());
    list.sort();
    return list;
}

QLabel *title_label()
{
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("lbl_title"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size: 10pt; color: #1E3A8A;"));
    QFont font = label->font();
    font.setPointSizeF(10);
    // The marks over its capitals ("Ặ") need room above the first line.
    label->setText(with_mark_room(
        QStringLiteral("<b>CÀI ĐẶT CÁC MÃ TÀI LIỆU LOẠI TRỪ (KHÔNG ÉP ĐỔI TÊN CHUẨN 7402)</b><br>"
                       "<span style='font-size:8.5pt; color:#475569;'>Tick chọn vào các mã bạn KHÔNG muốn hệ thống "
                       "cảnh báo hoặc tự động đổi tên chuẩn 7402 (Hiển thị 1 cột).</span>"),
        font));
    return label;
}

}  // namespace

NamingExclusionDialog::NamingExclusionDialog(RuleMapPtr rules_dict, const QStringList &current_exclusions,
                                             QWidget *parent)
    : QDialog(parent)
{
    // Used when rules_dict is null, so the code list is built from an empty map. It lives until
    // the constructor returns.
    const RuleMap no_rules;
    const QSet<QString> excluded = initial_exclusions(current_exclusions);
    // excluded_ keeps the opening choice until a save. A cancelled dialog still reports this
    // choice through get_excluded_codes.
    excluded_ = sorted_as_text(excluded);

    setWindowTitle(QStringLiteral("⚙️ SETTING CÁC MÃ LOẠI TRỪ KHÔNG CHUẨN HÓA TÊN 7402"));
    setFixedSize(620, 560);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    apply_dialog_font(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(title_label());

    code_list_ = new ExclusionCodeList(
        rules_dict ? *rules_dict : no_rules, {QStringLiteral("☑ Chọn Tất Cả Loại Trừ"), QStringLiteral("☐ Bỏ Chọn Tất Cả"),
                       QStringLiteral("Số/Mã..."), 110});
    code_list_->select_all_button()->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // The boxes must be ticked before the loop below, because the loop styles each box by
    // isChecked.
    code_list_->set_checked_codes(excluded);
    // The look marks what was excluded at opening; it does not follow later ticks.
    for (QCheckBox *box : code_list_->boxes())
        box->setStyleSheet(box->isChecked() ? QStringLiteral("font-weight: bold; color: #DC2626; font-size: 8.5pt;")
                                            : QStringLiteral("color: #334155; font-size: 8.5pt;"));
    layout->addWidget(code_list_, 1);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Hủy Bỏ"));
    cancel->setObjectName(QStringLiteral("btn_cancel"));
    auto *save = new QPushButton(QStringLiteral("💾 LƯU CÀI ĐẶT LOẠI TRỪ"));
    save->setObjectName(QStringLiteral("btn_save"));
    save->setStyleSheet(QStringLiteral("QPushButton { background: #2563EB; color: #FFFFFF; border: none; "
                                       "border-radius: 6px; padding: 7px 16px; font-weight: bold; }"
                                       "QPushButton:hover { background: #1D4ED8; }"));
    save->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Cancel only rejects and stores nothing. Save goes through save_and_accept, which writes the
    // settings before accepting.
    connect(save, &QPushButton::clicked, this, &NamingExclusionDialog::save_and_accept);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
}

// Reads the ticked codes, merges duplicates, sorts them into excluded_, writes and syncs the
// settings, and only then accepts. A caller that reads the settings after exec returns therefore
// sees the new list.
void NamingExclusionDialog::save_and_accept()
{
    const QStringList ticked = code_list_->checked_codes();
    excluded_ = sorted_as_text(QSet<QString>(ticked.begin(), ticked.end()));
    const std::unique_ptr<QSettings> settings(open_exclusion_settings());
    write_excluded_codes(*settings, excluded_);
    sync_exclusion_settings(*settings);
    accept();
}

// After a cancel this is still the list computed at opening; after a save it is the saved list.
QStringList NamingExclusionDialog::get_excluded_codes() const { return excluded_; }
