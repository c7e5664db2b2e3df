/*
 * Shows a dialog that scans a folder for files stuck under temporary rename names, proposes a real
 * name for each and renames them back. scan_folder fills items from scan_for_temp_renames, runs
 * _detect on each record to set its suggested name and method, and _fill_table writes one row per
 * record in the same order, so row i is items[i]. The user can edit the name cell
 * (_on_item_changed normalises it into the record), fill blank names by scan order, and preview
 * page 1 of the selected row. _start_recovery takes the names from the table, renames the files
 * and rescans. Leftover records are listed but never named or renamed. A StrandedBackupsPanel
 * below is refreshed whenever Scan is pressed.
 */
#include "ui/services/temp_recovery_tool.h"

#include "base/diagnostics.h"
#include "ui/services/prompts.h"
#include "ui/services/stranded_backups_panel.h"
#include "ui/services/temp_recovery_preview.h"
#include "widgets/breakable_text_delegate.h"
#include "widgets/table_setup.h"
#include "widgets/widget_style.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>

namespace {

// The order must match the header labels and the width table in _build_table_side.
enum Column { COL_STT, COL_FOLDER, COL_FILENAME, COL_SIZE, COL_NAME, COL_METHOD, COLUMN_COUNT };

// Detected and typed names use kName, while names filled in by scan order use kFilledName so they
// stand out as guesses.
const QString kName = QStringLiteral("#059669");
const QString kFilledName = QStringLiteral("#2563EB");
// _set_scan_busy(false) puts this text back after each scan.
const QString kScanButtonText = QStringLiteral("🔍 Quét Tìm File Tên Tạm");

const QString kDialogQss = QStringLiteral(
    "TempRenameRecoveryDialog { background-color: #F8FAFC; }"
    " QTableWidget { background-color: #FFFFFF; alternate-background-color: #F8FAFC; gridline-color: #E2E8F0;"
    " border: 1px solid #CBD5E1; border-radius: 6px; font-size: 8.5pt; color: #0F172A;"
    " selection-background-color: #DBEAFE; selection-color: #1E3A8A; }"
    " QHeaderView::section { background-color: #1E293B; color: #F8FAFC; font-weight: bold; padding: 6px 4px;"
    " border: 1px solid #334155; font-size: 8.5pt; }");

QFont cell_font(double point_size)
{
    QFont font = ui_font();
    font.setPointSizeF(point_size);
    font.setBold(true);
    return font;
}

// A proposed name wraps after its '_' rather than ending in "…"; its row
// grows to hold it, with room for the ink of its last line.
class ProposalDelegate : public BreakableTextDelegate {
public:
    using BreakableTextDelegate::BreakableTextDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return BreakableTextDelegate::sizeHint(option, index) + QSize(0, 4);
    }
};

// Each column at least as wide as its header, the fixed one too.
void widen_columns_to_headers(QTableWidget *table)
{
    // COL_SIZE has a Fixed resize mode, so it is widened here by hand to its header's size hint as
    // well.
    widen_to_headers(table);
    const int header_width = table->horizontalHeader()->sectionSizeHint(COL_SIZE);
    table->setColumnWidth(COL_SIZE, std::max(table->columnWidth(COL_SIZE), header_width));
}

// The table side's least width: every column at its width but the proposals',
// whose header shows whole, with the frame and a vertical scroll bar.
int table_side_least(const QTableWidget *table)
{
    // The count starts with both frame edges and the width of a vertical scroll bar.
    int width = 2 * table->frameWidth() + table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    for (int c = 0; c < COLUMN_COUNT; ++c)
        width += c == COL_NAME ? table->horizontalHeader()->sectionSizeHint(c) : table->columnWidth(c);
    return width;
}

QString label_css(double point_size, bool bold, const QString &color)
{
    return font_css(point_size, bold) + QStringLiteral(" color: %1;").arg(color);
}

// ".pdf" added unless present; a swap name's file keeps its own extension.
QString with_ext(const QString &name, const TempRenameRecord &record)
{
    // For example, "05.QD" becomes "05.QD.pdf", while "a.PDF" is left as it is because the check
    // ignores case.
    const QString ext = record.swap_name ? record.ext : QStringLiteral(".pdf");
    return name.endsWith(ext, Qt::CaseInsensitive) ? name : name + ext;
}

bool named_for_sure(const QString &method_type)
{
    // Only content and journal matches get the green, bold method cell; every other method type is
    // styled as uncertain.
    return method_type == METHOD_CONTENT_MATCH || method_type == METHOD_JOURNAL_MATCH;
}

QTableWidgetItem *read_only_item(const QString &text, bool centred = false)
{
    auto *item = new QTableWidgetItem(text);
    // The cell keeps every flag except editing, so it can still be selected.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (centred)
        item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QPushButton *make_button(const QString &text, const QString &object_name, const QString &css)
{
    auto *button = new QPushButton(text);
    button->setObjectName(object_name);
    button->setStyleSheet(css);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// Positions 1 to 18 map onto the fixed list in scan order. Any other position, 0 and negatives
// included, gets a generic name, for example 19 gives "19.Tai_lieu_so_19.pdf".
QString scan_order_name(int position)
{
    static const QStringList names = {
        "01.Ly_lich_nguoi_xin_vao_Dang.pdf",
        "37.Don_xin_vao_Dang.pdf",
        "38.GCN_hoc_lop_nhan_thuc_ve_Dang.pdf",
        "39.GGT_nguoi_vao_Dang.pdf",
        "40.NQ_gioi_thieu_doan_vien_uu_tu_vao_Dang.pdf",
        "41.NQ_gioi_thieu_doan_vien_cong_doan_vao_Dang.pdf",
        "42.Tong_hop_y_kien_nhan_xet_cac_doan_the_CTXH_doi_voi_nguoi_vao_Dang.pdf",
        "43.NQ_de_nghi_ket_nap_dang_vien_chi_bo.pdf",
        "05.QD_ket_nap_dang_vien.pdf",
        "46.GCN_hoc_lop_dang_vien_moi.pdf",
        "47.Ban_tu_kiem_diem_dang_vien_du_bi_de_nghi_cong_nhan_dang_vien_chinh_thuc.pdf",
        "48.Ban_nhan_xet_dang_vien_du_bi_dang_vien_duoc_phan_cong_giup_do.pdf",
        "49.Tong_hop_y_kien_nhan_xet_cac_doan_the_CTXH_doi_voi_dang_vien_du_bi.pdf",
        "50.NQ_de_nghi_cong_nhan_dang_vien_chinh_thuc_chi_bo.pdf",
        "07.QD_cong_nhan_dang_vien_chinh_thuc.pdf",
        "02.Ly_lich_dang_vien.pdf",
        "03.Phieu_dang_vien.pdf",
        "04.Phieu_bo_sung_ho_so_dang_vien.pdf",
    };
    if (position >= 1 && position <= names.size())
        return names[position - 1];
    return QStringLiteral("%1.Tai_lieu_so_%1.pdf").arg(position);
}

TempRenameRecoveryDialog::TempRenameRecoveryDialog(const QString &initial_folder, RuleMapPtr rules_dict,
                                                   QWidget *parent)
    : QDialog(parent), rules_dict_(std::move(rules_dict))
{
    setWindowTitle(QStringLiteral("🚑 CÔNG CỤ CỨU HỘ & KHÔI PHỤC TỆP TÊN TẠM (__TEMP_RENAME...)"));
    setModal(true);
    resize(1120, 640);
    setMinimumSize(960, 520);
    setStyleSheet(kDialogQss);
    // _setup_ui must run first, because scan_folder uses txt_folder and table, which it creates.
    _setup_ui();
    // A scan starts at once only when the initial folder names an existing directory.
    if (!initial_folder.isEmpty() && QFileInfo(initial_folder).isDir()) {
        txt_folder->setText(initial_folder);
        scan_folder();
    }
}

void TempRenameRecoveryDialog::_setup_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    layout->addWidget(_build_header());

    auto *folder_row = new QHBoxLayout();
    folder_row->setSpacing(8);
    auto *lbl_folder = new QLabel(QStringLiteral("Thư mục chứa file:"));
    lbl_folder->setStyleSheet(label_css(9, true, "#1E293B"));
    txt_folder = new QLineEdit();
    txt_folder->setObjectName("txt_folder");
    txt_folder->setPlaceholderText(QStringLiteral("Chọn thư mục Đảng bộ / Chi bộ chứa các file __temp_rename..."));
    txt_folder->setStyleSheet("QLineEdit { background-color: #FFFFFF; color: #0F172A; border: 1px solid #CBD5E1;"
                              " border-radius: 5px; padding: 6px 10px; font-size: 9pt; }");
    btn_browse = make_button(QStringLiteral("📂 Chọn Thư Mục..."), "btn_browse",
                             solid_button_css("#2563EB", "#1D4ED8", 9, 6, 14, 5));
    btn_scan = make_button(kScanButtonText, "btn_scan", solid_button_css("#D97706", "#B45309", 9, 6, 16, 5));
    folder_row->addWidget(lbl_folder);
    folder_row->addWidget(txt_folder, 1);
    folder_row->addWidget(btn_browse);
    folder_row->addWidget(btn_scan);
    layout->addLayout(folder_row);

    splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName("splitter");
    splitter->addWidget(_build_table_side());
    preview_ = new RecoveryPreviewPanel;
    splitter->addWidget(preview_);
    // The 3:1 stretch governs later resizes; the first split is set in showEvent.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    // The panel reads its own backup folder, not the folder typed in txt_folder.
    backups_panel = new StrandedBackupsPanel(backup_folder_path(), this);
    layout->addWidget(backups_panel);

    progress_bar = new QProgressBar();
    progress_bar->setObjectName("progress_bar");
    progress_bar->setFixedHeight(14);
    // The bar stays hidden except while _start_recovery is running.
    progress_bar->hide();
    layout->addWidget(progress_bar);

    auto *bottom = new QHBoxLayout();
    bottom->setSpacing(10);
    btn_auto_fill = make_button(QStringLiteral("🔢 Gợi Ý Theo Thứ Tự Scan (Khi Không Nhận Diện Được)"), "btn_auto_fill",
                                solid_button_css("#475569", "#334155", 9, 7, 14, 5));
    btn_recover = make_button(QStringLiteral("🚀 BẮT ĐẦU KHÔI PHỤC TOÀN BỘ"), "btn_recover",
                              solid_button_css("#059669", "#047857", 10, 8, 22, 6));
    btn_close = make_button(QStringLiteral("Đóng"), "btn_close", solid_button_css("#94A3B8", "#64748B", 9.5, 8, 18, 6));
    bottom->addWidget(btn_auto_fill);
    bottom->addStretch();
    bottom->addWidget(btn_recover);
    bottom->addWidget(btn_close);
    layout->addLayout(bottom);

    connect(btn_browse, &QPushButton::clicked, this, &TempRenameRecoveryDialog::_browse_folder);
    connect(btn_scan, &QPushButton::clicked, this, &TempRenameRecoveryDialog::scan_folder);
    // Qt runs slots in connection order, so the scan finishes before the backups panel refreshes.
    connect(btn_scan, &QPushButton::clicked, backups_panel, &StrandedBackupsPanel::refresh);
    connect(btn_auto_fill, &QPushButton::clicked, this, &TempRenameRecoveryDialog::_auto_fill_sequence_order);
    connect(btn_recover, &QPushButton::clicked, this, &TempRenameRecoveryDialog::_start_recovery);
    // Close rejects the dialog.
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget *TempRenameRecoveryDialog::_build_header()
{
    auto *header = new QFrame();
    header->setObjectName("header_frame");
    header->setStyleSheet("QFrame#header_frame { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                          " stop:0 #1E3A8A, stop:0.6 #0F172A, stop:1 #B91C1C); border-radius: 8px; padding: 10px 16px; }");
    auto *box = new QVBoxLayout(header);
    box->setContentsMargins(12, 8, 12, 8);
    box->setSpacing(3);
    auto *title = new QLabel(QStringLiteral("🚑 CÔNG CỤ CỨU HỘ & KHÔI PHỤC FILE TÊN TẠM (__temp_rename...)"));
    title->setStyleSheet(label_css(11.5, true, "#FFFFFF") + " background: transparent;");
    auto *subtitle = new QLabel(QStringLiteral(
        "Tự động nhận diện nội dung văn bản và khôi phục lại tên file chuẩn khi máy tính bị tắt đột ngột"));
    subtitle->setStyleSheet(label_css(8.5, false, "#F1F5F9") + " background: transparent;");
    box->addWidget(title);
    box->addWidget(subtitle);
    return header;
}

QWidget *TempRenameRecoveryDialog::_build_table_side()
{
    auto *side = new QWidget();
    auto *box = new QVBoxLayout(side);
    box->setContentsMargins(0, 0, 0, 0);
    lbl_info = new QLabel(QStringLiteral("Chưa quét thư mục nào."));
    lbl_info->setObjectName("lbl_info");
    lbl_info->setWordWrap(true);   // the counts line may outgrow the table's width
    // This applies the label's colour styling to its initial text.
    _set_info(lbl_info->text(), "#0F172A");
    box->addWidget(lbl_info);

    table = new QTableWidget(0, COLUMN_COUNT);
    table->setObjectName("table");
    table->setHorizontalHeaderLabels({"STT", "Thư Mục (Đảng viên)", "Tên Tạm Hiện Tại", "Dung Lượng",
                                      "Tên Đề Xuất Khôi Phục", "Phương Pháp Nhận Diện"});
    table->verticalHeader()->setVisible(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With single selection, the preview always follows exactly one row.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    QHeaderView *h = table->horizontalHeader();
    // A width of 0 means no starting width is set, leaving the Stretch column to take the
    // remaining space.
    const std::pair<QHeaderView::ResizeMode, int> columns[COLUMN_COUNT] = {
        {QHeaderView::Fixed, 45},       {QHeaderView::Interactive, 160}, {QHeaderView::Interactive, 175},
        {QHeaderView::Fixed, 80},       {QHeaderView::Stretch, 0},       {QHeaderView::Interactive, 160},
    };
    for (int c = 0; c < COLUMN_COUNT; ++c) {
        h->setSectionResizeMode(c, columns[c].first);
        if (columns[c].second > 0)
            table->setColumnWidth(c, columns[c].second);
    }
    table->setItemDelegateForColumn(COL_NAME, new ProposalDelegate(table));
    // Rows follow their contents, so a proposal that wraps in ProposalDelegate makes its row
    // taller.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    box->addWidget(table, 1);

    connect(table, &QTableWidget::itemSelectionChanged, this, &TempRenameRecoveryDialog::_on_selection_changed);
    // Programmatic edits in _fill_table, _set_name_cell and _start_recovery block signals, so only
    // the user's own edits reach _on_item_changed.
    connect(table, &QTableWidget::itemChanged, this, &TempRenameRecoveryDialog::_on_item_changed);
    return side;
}

void TempRenameRecoveryDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Columns are widened before table_side_least measures them.
    widen_columns_to_headers(table);
    // 800 : 320, unless the table needs more and the preview can spare it.
    const int total = splitter->width() - splitter->handleWidth();
    // Example with total 1114: usual is 1114 * 800 / 1120 = 795. A preview minimum of 300 makes
    // spare max(795, 814) = 814, so a table needing 900 is clamped to 814 and the preview gets
    // 300. Because spare is never below usual, std::clamp always gets a valid range.
    const int usual = total * 800 / 1120;
    const int spare = std::max(usual, total - preview_->minimumSizeHint().width());
    const int table_width = std::clamp(table_side_least(table), usual, spare);
    splitter->setSizes({table_width, total - table_width});
}

void TempRenameRecoveryDialog::_set_info(const QString &text, const QString &color)
{
    lbl_info->setText(text);
    // The colour is applied through the stylesheet together with the 9 pt bold font.
    lbl_info->setStyleSheet(label_css(9, true, color));
}

void TempRenameRecoveryDialog::_browse_folder()
{
    const QString folder = prompts::existing_directory(
        this, QStringLiteral("Chọn thư mục chứa các file __temp_rename..."), txt_folder->text());
    // A cancelled folder dialog returns an empty string and changes nothing.
    if (folder.isEmpty())
        return;
    txt_folder->setText(folder);
    scan_folder();
}

void TempRenameRecoveryDialog::_set_scan_busy(bool busy)
{
    btn_scan->setEnabled(!busy);
    btn_scan->setText(busy ? QStringLiteral("⏳ Đang quét...") : kScanButtonText);
}

void TempRenameRecoveryDialog::scan_folder()
{
    const QString folder = txt_folder->text().trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        prompts::warning(this, QStringLiteral("Thông báo"), QStringLiteral("Vui lòng chọn thư mục hợp lệ để quét."));
        return;
    }
    _set_scan_busy(true);
    // The busy button text is painted before the scan, which blocks the event loop.
    QApplication::processEvents();

    // items is replaced and the table emptied before any branch below, so old rows never remain.
    items = scan_for_temp_renames(folder);
    table->setRowCount(0);
    const int leftovers = static_cast<int>(
        std::count_if(items.begin(), items.end(), [](const TempRenameRecord &r) { return r.leftover; }));
    // n counts only stuck files needing a name; leftovers are reported separately.
    const int n = static_cast<int>(items.size()) - leftovers;
    const QString leftover_info =
        leftovers > 0 ? QStringLiteral(" | 🧹 Tệp tạm của lần ghi bị dừng: %1 file").arg(leftovers) : QString();
    // When only leftovers are found, they are still detected and listed so the user can see them,
    // with an amber all-clear message.
    if (n == 0 && leftovers > 0) {
        for (TempRenameRecord &record : items)
            static_cast<void>(_detect(record));
        _fill_table();
        _set_info(QStringLiteral("✅ Không phát hiện file nào bị kẹt ở tên tạm (__temp_rename...)") + leftover_info,
                  "#B45309");
        _set_scan_busy(false);
        return;
    }
    // Nothing at all was found, so the table stays empty.
    if (n == 0) {
        _set_info(QStringLiteral("✅ Tuyệt vời! Không phát hiện file nào bị kẹt ở tên tạm (__temp_rename...) trong "
                                 "thư mục này."),
                  "#059669");
        _set_scan_busy(false);
        return;
    }
    _set_info(QStringLiteral("⚠️ Phát hiện %1 file bị kẹt ở tên tạm __temp_rename... Đang phân tích nội dung...").arg(n),
              "#DC2626");
    // The "analysing" message is painted before the detection loop, which blocks the event loop.
    QApplication::processEvents();

    int matched = 0, journaled = 0;
    for (TempRenameRecord &record : items) {
        const QString type = _detect(record);
        if (type == METHOD_CONTENT_MATCH)
            ++matched;
        else if (type == METHOD_JOURNAL_MATCH)
            ++journaled;
    }
    _fill_table();
    QString info = QStringLiteral("⚠️ Tìm thấy %1 file cần khôi phục | 🎯 Tự động nhận diện nội dung: %2 file").arg(n).arg(matched);
    if (journaled > 0)
        info += QStringLiteral(" | 📒 Theo nhật ký đổi tên: %1 file").arg(journaled);
    // The scan-order count is what remains of n once content and journal matches are taken away.
    info += QStringLiteral(" | ⏱️ Theo thứ tự scan: %1 file").arg(n - matched - journaled);
    _set_info(info + leftover_info, "#DC2626");
    _set_scan_busy(false);
}

QString TempRenameRecoveryDialog::_detect(TempRenameRecord &record)
{
    // The rule map is borrowed as a raw pointer only for this call.
    const TempDetection d = analyze_and_detect_temp_file(record, rules_dict_.get());
    record.suggested_name = d.suggested_name;
    record.detection_method = d.detection_method;
    record.method_type = d.method_type;
    return d.method_type;
}

void TempRenameRecoveryDialog::_fill_table()
{
    // Blocking signals stops every setItem below from triggering _on_item_changed.
    table->blockSignals(true);
    table->setRowCount(static_cast<int>(items.size()));
    for (int row = 0; row < static_cast<int>(items.size()); ++row) {
        const TempRenameRecord &r = items[static_cast<size_t>(row)];
        table->setItem(row, COL_STT, read_only_item(QString::number(row + 1), true));
        table->setItem(row, COL_FOLDER, read_only_item(r.folder));
        QTableWidgetItem *temp_name = read_only_item(r.filename);
        temp_name->setForeground(QColor("#B91C1C"));
        table->setItem(row, COL_FILENAME, temp_name);
        table->setItem(row, COL_SIZE, read_only_item(r.size_str + u'\n' + r.mtime_str, true));
        auto *name = new QTableWidgetItem(r.suggested_name);
        // Leftover name cells are made read-only; other empty names keep a tooltip telling the
        // user how to fill them.
        if (r.leftover) {
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            name->setToolTip(QStringLiteral("Tệp tạm của một lần ghi bị dừng giữa chừng: không khôi phục tên"));
        } else if (r.suggested_name.isEmpty()) {
            name->setToolTip(
                QStringLiteral("Nhấp đúp chuột để nhập tên hoặc bấm nút 'Gợi ý theo thứ tự scan'"));
        }
        table->setItem(row, COL_NAME, name);
        // Signals are still blocked here, and _set_name_cell leaves them blocked.
        if (!r.suggested_name.isEmpty())
            _set_name_cell(row, r.suggested_name, kName);
        QTableWidgetItem *method = read_only_item(r.detection_method, true);
        if (named_for_sure(r.method_type)) {
            method->setForeground(QColor("#047857"));
            method->setFont(cell_font(8.5));
        } else {
            method->setForeground(QColor("#B45309"));
        }
        table->setItem(row, COL_METHOD, method);
    }
    table->resizeRowsToContents();
    // Signals are unblocked before the row is selected, so _on_selection_changed runs and the
    // preview shows row 0.
    table->blockSignals(false);
    if (table->rowCount() > 0)
        table->selectRow(0);
}

void TempRenameRecoveryDialog::_set_name_cell(int row, const QString &name, const QString &color)
{
    // The earlier blocked state is restored afterwards rather than cleared, so a call made from
    // inside _fill_table keeps signals blocked.
    const bool was_blocked = table->blockSignals(true);
    QTableWidgetItem *cell = table->item(row, COL_NAME);
    cell->setText(name);
    cell->setForeground(QColor(color));
    cell->setFont(cell_font(9));
    table->blockSignals(was_blocked);
}

void TempRenameRecoveryDialog::_on_selection_changed()
{
    const QList<QTableWidgetItem *> selected = table->selectedItems();
    if (selected.isEmpty())
        return;
    // With single selection, the first selected item's row is the selected row.
    const int row = selected.first()->row();
    if (row >= 0 && row < static_cast<int>(items.size()))
        preview_->show_record(items[static_cast<size_t>(row)]);
}

void TempRenameRecoveryDialog::_on_item_changed(QTableWidgetItem *item)
{
    if (item->column() != COL_NAME)
        return;
    const QString text = item->text().trimmed();
    // Clearing the cell leaves record.suggested_name unchanged.
    if (text.isEmpty())
        return;
    // A row with no matching record is ignored.
    if (item->row() >= static_cast<int>(items.size()))
        return;
    TempRenameRecord &record = items[static_cast<size_t>(item->row())];
    // For example, typing "02.Ly_lich" stores and shows "02.Ly_lich.pdf". The cell is rewritten
    // with signals blocked, so this slot does not run again on its own change.
    const QString name = with_ext(text, record);
    _set_name_cell(item->row(), name, kName);
    record.suggested_name = name;
}

void TempRenameRecoveryDialog::_auto_fill_sequence_order()
{
    // Positions are counted per parent folder.
    std::map<QString, int> positions;
    for (int row = 0; row < table->rowCount() && row < static_cast<int>(items.size()); ++row) {
        TempRenameRecord &record = items[static_cast<size_t>(row)];
        if (record.leftover)
            continue;
        // Every non-leftover row takes the next position in its folder, even one that is already
        // named. For example, in a folder with three rows whose first is named, the second gets
        // position 2, "37.Don_xin_vao_Dang.pdf", and the third gets
        // "38.GCN_hoc_lop_nhan_thuc_ve_Dang.pdf".
        const int position = ++positions[record.parent_dir];
        // A row that already has a name, detected or typed, keeps it.
        if (!table->item(row, COL_NAME)->text().trimmed().isEmpty())
            continue;
        record.suggested_name = scan_order_name(position);
        _set_name_cell(row, record.suggested_name, kFilledName);
    }
    prompts::information(this, QStringLiteral("Thông báo"),
                         QStringLiteral("Đã tự động điền gợi ý tên theo thứ tự thời gian scan hồ sơ Đảng viên!\n"
                                        "Bạn có thể click vào từng dòng để soi trước trang bìa và chỉnh sửa lại tên "
                                        "nếu cần trước khi bấm Khôi phục."));
}

void TempRenameRecoveryDialog::_start_recovery()
{
    struct Pair {
        QString source;
        QString parent_dir;
        QString name;
    };
    std::vector<Pair> pairs;
    for (int row = 0; row < table->rowCount() && row < static_cast<int>(items.size()); ++row) {
        // Names are read from the table cells, so whatever the cell shows is what gets used.
        const QString text = table->item(row, COL_NAME)->text().trimmed();
        const TempRenameRecord &record = items[static_cast<size_t>(row)];
        if (text.isEmpty() || record.leftover)
            continue;
        const QString name = with_ext(text, record);
        // The completed name is written back to the cell with signals blocked, which keeps
        // _on_item_changed from running.
        const bool was_blocked = table->blockSignals(true);
        table->item(row, COL_NAME)->setText(name);
        table->blockSignals(was_blocked);
        pairs.push_back({record.file_path, record.parent_dir, name});
    }
    // If every name is blank or every row is a leftover, nothing is renamed.
    if (pairs.empty()) {
        prompts::warning(this, QStringLiteral("Thông báo"), QStringLiteral("Chưa có tên khôi phục nào được thiết lập."));
        return;
    }
    const int n = static_cast<int>(pairs.size());
    if (prompts::question(this, QStringLiteral("Xác nhận khôi phục"),
                          QStringLiteral("Bạn có chắc chắn muốn khôi phục %1 file tên tạm này không?").arg(n)) !=
        QMessageBox::Yes)
        return;

    progress_bar->setRange(0, n);
    progress_bar->show();
    int succeeded = 0, failed = 0;
    for (int k = 0; k < n; ++k) {
        progress_bar->setValue(k + 1);
        // Each rename blocks the event loop, so events are processed first to repaint the bar.
        QApplication::processEvents();
        const Pair &p = pairs[static_cast<size_t>(k)];
        const RecoverResult result = recover_temp_file(p.source, p.parent_dir, p.name);
        if (result) {
            ++succeeded;
            continue;
        }
        // Every failed rename is counted in the summary, but only errors other than a taken name
        // are also logged.
        ++failed;
        if (result.code != ErrorCode::NameTaken)   // a taken name is skipped without a line
            print_diagnostic(QStringLiteral("Lỗi khôi phục %1 -> %2: %3")
                                 .arg(p.source, recovery_target(p.parent_dir, p.name), result.error));
    }
    progress_bar->hide();
    prompts::information(this, QStringLiteral("Hoàn tất khôi phục"),
                         QStringLiteral("🎉 Đã hoàn tất cứu hộ & khôi phục!\n- Khôi phục thành công: %1 file\n"
                                        "- Lỗi/Bỏ qua: %2 file")
                             .arg(succeeded)
                             .arg(failed));
    // The folder is rescanned so renamed files drop out of the list and the remaining ones are
    // analysed again.
    scan_folder();
}
