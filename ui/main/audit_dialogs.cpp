/*
 * Two modal dialogs of the audit centre. QuickFixConfirmDialog flattens every fixable item of the
 * audit results into rows_, stamping each with its result's chibo_name and folder_name. It shows
 * one table row per item with a tick, recounts the ticked rows as they change, and on confirm
 * copies the ticked items into selected_ before accepting. Table row i always shows rows_[i], and
 * ticked and confirm depend on that. DuplicateMemberListDialog renders the duplicate groups once
 * as plain text through duplicate_groups_text. It shows that text read-only and puts the same text
 * on the clipboard on request.
 */
#include "ui/main/audit_dialogs.h"

#include "base/native_names.h"
#include "ui/services/prompts.h"
#include "ui/services/theme.h"
#include "widgets/heading_label.h"
#include "widgets/name_elide_delegate.h"
#include "widgets/screen_sizing.h"
#include "widgets/table_setup.h"
#include "widgets/widget_style.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The shape and grey used by these dialogs' own buttons.
constexpr ButtonShape kShape{7, 16, 6};
constexpr ButtonColours kGrey{"#64748B", "#475569", "#334155"};

enum ConfirmColumn { COL_TICK, COL_STT, COL_FOLDER, COL_FILE, COL_DETAIL };

// Each fix type has its own detail colour in the table. A value outside the three cases falls
// through to the dark default.
const char *item_colour(FixableType type)
{
    switch (type) {
    case FixableType::IMAGE_CONVERT: return "#D97706";
    case FixableType::PDF_RENAME: return "#2563EB";
    case FixableType::PDF_COMPRESS: return "#7C3AED";
    }
    return "#0F172A";
}

// A tick of the table itself, so a screen reader hears it as checkable and
// ticked, named with the file it fixes: it can be ticked, not edited or selected.
QTableWidgetItem *tick_item(const FixableItem &item)
{
    // Starts ticked, so every item will be fixed unless the user unticks it.
    auto *tick = new QTableWidgetItem;
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    tick->setCheckState(Qt::Checked);
    tick->setData(Qt::AccessibleTextRole, QStringLiteral("Chọn: %1").arg(item.file_name));
    return tick;
}

// Names the button and hands the same pointer back, so it can be built and named in a single
// expression.
QPushButton *named_button(const QString &name, QPushButton *button)
{
    name_widget(button, name);
    return button;
}

}  // namespace

// ---------------------------------------------------------------------------
// QuickFixConfirmDialog

QuickFixConfirmDialog::QuickFixConfirmDialog(const std::vector<AuditResult> &audit_results, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QuickFixConfirmDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("⚡ XÁC NHẬN & CHI TIẾT DANH SÁCH LỖI SẼ SỬA (1-CLICK)"));
    setFont(ui_font());
    size_to_primary_screen(this, 0.78, 0.75, {780, 500}, {1050, 720}, {920, 600});
    // Each item is copied before stamping, so the chi bo and folder names are added to the
    // dialog's rows without touching the audit results.
    for (const AuditResult &res : audit_results)
        for (FixableItem item : res.fixable_items) {
            item.chibo_name = res.chibo_name;
            item.folder_name = res.folder_name;
            rows_.push_back(std::move(item));
        }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    layout->addWidget(build_header());

    auto *counter_row = new QHBoxLayout;
    lbl_counter_ = new QLabel;
    lbl_counter_->setObjectName(QStringLiteral("lbl_counter"));
    lbl_counter_->setStyleSheet(QStringLiteral("color: #EA580C; ") + font_css(10, true));
    counter_row->addWidget(lbl_counter_);
    counter_row->addStretch();
    QPushButton *all = named_button(QStringLiteral("btn_select_all"), new QPushButton(QStringLiteral("☑ Chọn Tất Cả")));
    QPushButton *none =
        named_button(QStringLiteral("btn_clear_all"), new QPushButton(QStringLiteral("☐ Bỏ Chọn Tất Cả")));
    connect(all, &QPushButton::clicked, this, [this] { set_all_checked(true); });
    connect(none, &QPushButton::clicked, this, [this] { set_all_checked(false); });
    counter_row->addWidget(all);
    counter_row->addWidget(none);
    layout->addLayout(counter_row);

    table_ = make_table(QStringLiteral("table_fix_items"),
                        {QStringLiteral("Chọn"), QStringLiteral("STT"), QStringLiteral("Chi Bộ / Thư Mục Đảng Viên"),
                         QStringLiteral("Tên File Gốc"), QStringLiteral("Chi Tiết Lỗi & Hành Động Sửa Tự Động")},
                        {{ColumnWidth::Fit},
                         {ColumnWidth::Fit},
                         {ColumnWidth::Pixels, 220},
                         {ColumnWidth::Pixels, 200},
                         {ColumnWidth::Stretch}});
    // One line a row; a name too long is cut before its end: the member's name and the file name stay.
    table_->setWordWrap(false);
    table_->setItemDelegateForColumn(COL_FOLDER, new NameElideDelegate(table_, QStringLiteral("] "), Qt::ElideLeft));
    table_->setItemDelegateForColumn(COL_FILE, new NameElideDelegate(table_));
    // Filled before itemChanged is connected and before btn_confirm_ is made. Setting the initial
    // ticks would otherwise call update_counter with no button to update.
    fill_table();
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Only tick changes alter the count; other columns are not editable in any case.
        if (item->column() == COL_TICK)
            update_counter();
    });
    layout->addWidget(table_, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *cancel = named_button(QStringLiteral("btn_cancel"),
                                       make_button(QStringLiteral("Hủy Bỏ"), kGrey, 9.5, kShape));
    // Built without text; update_counter writes the count into it.
    btn_confirm_ = named_button(QStringLiteral("btn_confirm"), make_button({}, palette::GREEN, 10, kShape));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_confirm_, &QPushButton::clicked, this, &QuickFixConfirmDialog::confirm);
    buttons->addWidget(cancel);
    buttons->addWidget(btn_confirm_);
    layout->addLayout(buttons);
    // The first count runs once both the label and the button exist. With every row ticked it
    // equals rows_.size(), and an empty list leaves confirm disabled.
    update_counter();
}

QWidget *QuickFixConfirmDialog::build_header()
{
    auto *band = new QFrame;
    band->setObjectName(QStringLiteral("FixHeader"));
    band->setStyleSheet(QStringLiteral(
        "#FixHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #7C2D12, stop:1 #EA580C);"
        " border-radius: 8px; } #FixHeader QLabel { background: transparent; color: #FFFFFF; }"));
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(14, 8, 14, 8);
    auto *mark = new QLabel(QStringLiteral("⚡"));
    mark->setStyleSheet(font_css(20, false));
    row->addWidget(mark);
    auto *text = new HeadingLabel(QStringLiteral(
        "<b>DANH SÁCH CHI TIẾT CÁC TỆP TIN & LỖI SẼ ĐƯỢC TỰ ĐỘNG XỬ LÝ 1-CLICK</b><br>"
        "<span style='font-size:9pt;'>Vui lòng kiểm tra kỹ danh sách dưới đây. Bạn có thể bỏ chọn các tệp tin không "
        "muốn sửa đổi trước khi ấn Xác nhận thực thi.</span>"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setStyleSheet(font_css(11, false));
    row->addWidget(text, 1);
    return band;
}

void QuickFixConfirmDialog::fill_table()
{
    // Rows are filled in rows_ order, so table row i and rows_[i] name the same item.
    table_->setRowCount(static_cast<int>(rows_.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const FixableItem &item = rows_[static_cast<std::size_t>(row)];
        table_->setItem(row, COL_TICK, tick_item(item));
        table_->setItem(row, COL_STT, text_item(QString::number(row + 1), true));
        // Cut short with "…" in a narrow column, the folder and the description show whole in their tool tips.
        const QString folder = QStringLiteral("[%1] %2").arg(item.chibo_name, item.folder_name);
        table_->setItem(row, COL_FOLDER, emphasise(text_item(folder, false, folder), true));
        // The cell shows the bare file name, and the tool tip shows the full path as native::shown
        // formats it.
        table_->setItem(row, COL_FILE, text_item(item.file_name, false, native::shown(item.file_path)));
        table_->setItem(row, COL_DETAIL, emphasise(text_item(item.description, false, item.description), true,
                                                   QLatin1String(item_colour(item.type))));
    }
}

QTableWidgetItem *QuickFixConfirmDialog::row_check(int row) const { return table_->item(row, COL_TICK); }

// Reads the tick item that fill_table set in column COL_TICK of this row.
bool QuickFixConfirmDialog::ticked(int row) const { return row_check(row)->checkState() == Qt::Checked; }

void QuickFixConfirmDialog::set_all_checked(bool checked)
{
    {
        // Inside this scope, setting the ticks emits no itemChanged, so the counter is not
        // recomputed once per row. It is recomputed a single time after the blocker ends.
        const QSignalBlocker quiet(table_);
        for (int row = 0; row < table_->rowCount(); ++row)
            row_check(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    table_->viewport()->update();
    update_counter();
}

void QuickFixConfirmDialog::update_counter()
{
    int count = 0;
    for (int row = 0; row < table_->rowCount(); ++row)
        count += ticked(row) ? 1 : 0;
    // Reads, for example, "Đã chọn: 3 / 5 tệp tin", with the total taken from rows_.
    lbl_counter_->setText(QStringLiteral("Đã chọn: %1 / %2 tệp tin").arg(count).arg(rows_.size()));
    btn_confirm_->setText(QStringLiteral("🟢 XÁC NHẬN THỰC THI SỬA %1 LỖI ĐÃ CHỌN").arg(count));
    // Disabled at zero, so an accepted dialog always carries at least one item.
    btn_confirm_->setEnabled(count > 0);
}

void QuickFixConfirmDialog::confirm()
{
    // Cleared first, so confirming twice cannot list an item twice.
    selected_.clear();
    // Index i serves both the table row and rows_, relying on the order fill_table kept.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (ticked(static_cast<int>(i)))
            selected_.push_back(rows_[i]);
    accept();
}

// ---------------------------------------------------------------------------
// DuplicateMemberListDialog

QString duplicate_groups_text(const std::vector<DuplicateGroup> &groups)
{
    // Groups are numbered from 1, folder lines are indented under their group, and a blank line
    // closes each group. One group with two folders gives four lines, and the joined text ends
    // with a newline.
    QStringList lines;
    int index = 0;
    for (const DuplicateGroup &group : groups) {
        lines << QStringLiteral("📌 NHÓM %1: [Trùng theo 12 Số CCCD: %2]").arg(++index).arg(group.cccd);
        for (const MemberFolderInfo &folder : group.folders)
            lines << QStringLiteral("   • Chi bộ: %1 | Thư mục: %2 (%3)")
                         .arg(folder.chibo_name, folder.folder_name, native::shown(folder.folder_path));
        lines << QString();
    }
    return lines.join(u'\n');
}

DuplicateMemberListDialog::DuplicateMemberListDialog(const std::vector<DuplicateGroup> &duplicate_groups,
                                                     QWidget *parent)
    : QDialog(parent)
{
    // The group count appears in both the window title and the red heading.
    const int n = static_cast<int>(duplicate_groups.size());
    setObjectName(QStringLiteral("DuplicateMemberListDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("🔍 DANH SÁCH %1 NHÓM HỒ SƠ ĐẢNG VIÊN BỊ TRÙNG LẶP").arg(n));
    resize(820, 520);
    setFont(ui_font());
    setStyleSheet(STYLE_SHEET());
    // Kept as a member, so the copy button copies exactly what the box shows.
    text_ = duplicate_groups_text(duplicate_groups);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto *header = new HeadingLabel(
        QStringLiteral("<span style='color:#DC2626; font-size:11pt;'><b>⚠️ PHÁT HIỆN %1 NHÓM THƯ MỤC ĐẢNG VIÊN BỊ "
                       "TRÙNG LẶP 12 SỐ CCCD GIỮA CÁC CHI BỘ</b></span><br>"
                       "<span style='color:#64748B; font-size:8.5pt;'>Dưới đây là danh sách chi tiết các thư mục Đảng "
                       "viên bị trùng lặp 12 số CCCD giữa các Chi bộ.<br>Bạn có thể xem trực tiếp hoặc bấm nút "
                       "<b>'Sao Chép Danh Sách Trùng'</b> để lưu vết và rà soát thủ công khi cần.</span>")
            .arg(n));
    header->setObjectName(QStringLiteral("lbl_header"));
    header->setTextFormat(Qt::RichText);
    header->setWordWrap(true);
    layout->addWidget(header);

    txt_list_ = new QTextEdit;
    name_widget(txt_list_, QStringLiteral("txt_duplicates"));
    txt_list_->setReadOnly(true);
    // No wrapping, so each folder stays on one line and the monospace columns line up.
    txt_list_->setLineWrapMode(QTextEdit::NoWrap);
    txt_list_->setStyleSheet(QStringLiteral("QTextEdit { font-family: Consolas, \"Courier New\", \"DejaVu Sans Mono\", "
                                            "\"Noto Color Emoji\", monospace; font-size: 9.5pt; }"));
    txt_list_->setPlainText(text_);
    layout->addWidget(txt_list_, 1);

    auto *buttons = new QHBoxLayout;
    QPushButton *copy = named_button(QStringLiteral("btn_copy_duplicates"),
                                     new QPushButton(QStringLiteral("📋 Sao Chép Danh Sách Trùng")));
    QPushButton *close = named_button(QStringLiteral("btn_close"), make_button(QStringLiteral("Đóng"), kGrey, 9.5, kShape));
    connect(copy, &QPushButton::clicked, this, &DuplicateMemberListDialog::copy_list);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(copy);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

void DuplicateMemberListDialog::copy_list()
{
    // Copies the stored text rather than reading the box back; since the box is read-only, the two
    // are the same.
    QApplication::clipboard()->setText(text_);
    prompts::information(this, QStringLiteral("Thông báo"),
                         QStringLiteral("📋 Đã sao chép danh sách hồ sơ trùng lặp vào Bộ nhớ tạm (Clipboard)!"));
}
