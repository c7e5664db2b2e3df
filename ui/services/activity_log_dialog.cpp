/*
 * Builds the journal window from UserActivityLogger. A card of totals is read from get_stats()
 * once, when the window is built. A search line follows, and under it a table that is refilled
 * from logger_.logs on every change of the search text. The free functions shape single pieces:
 * the type name, the totals' rich text and the filter test. The dialog puts these together, and
 * its recovery button opens TempRenameRecoveryDialog modally over itself.
 */
#include "ui/services/activity_log_dialog.h"

#include "ui/services/temp_recovery_tool.h"
#include "services/user_prefs_activity.h"
#include "widgets/mark_room.h"
#include "widgets/screen_sizing.h"
#include "widgets/table_setup.h"
#include "widgets/widget_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <vector>

namespace {

// Indexes in the order of the headers given to make_table; COL_COUNT is the fifth, the quantity
// column, not a number of columns.
enum Column { COL_NO, COL_TIME, COL_TYPE, COL_DESCRIPTION, COL_COUNT };

constexpr double kStatsPointSize = 9.2;
constexpr ButtonColours RECOVERY_RED{"#B91C1C", "#991B1B", "#991B1B"};
constexpr ButtonColours CLOSE_GREY{"#94A3B8", "#64748B", "#64748B"};

struct StatSegment {
    const char *key;
    const char *caption;
    const char *unit;
    const char *colour;
};

// The card's segments in display order; each key names a total from get_stats().
const std::array<StatSegment, 6> &stat_segments()
{
    static const std::array<StatSegment, 6> segments{{
        {"total_renamed", "🏷️ Chuẩn hóa:", "file", "#10B981"},
        {"total_booklets", "✂️ Sổ Lý Lịch:", "lượt", "#7C3AED"},
        {"total_a3", "📰 Ghép A3:", "bộ", "#0891B2"},
        {"total_page_mgr", "📄 Quản lý trang:", "lượt", "#D97706"},
        {"total_passport_photos", "📸 Ảnh thẻ 3x4:", "tấm", "#E11D48"},
        {"total_img_pdf", "📷 Ảnh <-> PDF:", "bộ", "#2563EB"},
    }};
    return segments;
}

// Linear search by name: the first pair with the key wins, and a key absent from stats gives 0, so
// its segment shows 0.
long long stat_value(const std::vector<std::pair<QString, long long>> &stats, const char *key)
{
    for (const auto &[name, value] : stats)
        if (name == QLatin1String(key))
            return value;
    return 0;
}

QFont bold_cell_font()
{
    QFont font;
    font.setFamilies(ui_font_families());
    font.setPointSize(9);
    font.setBold(true);
    return font;
}

QTableWidgetItem *bold_centred_item(const QString &text)
{
    QTableWidgetItem *item = text_item(text, true);
    item->setFont(bold_cell_font());
    return item;
}

}  // namespace

QString activity_type_name(const ActivityRecord &record)
{
    const ActivityWord *word = activity_word(record.event_type);
    // Falls back to the record's code when the type has no word, or its word has no shown text.
    return word && word->shown ? QString::fromUtf8(word->shown) : record.event_code();
}

QString activity_stats_html(const std::vector<std::pair<QString, long long>> &stats)
{
    QStringList parts;
    for (const StatSegment &s : stat_segments()) {
        // The caption is HTML-escaped because the label shows rich text. The first arg fills %1
        // and %2, the next fills %3 with the total, and the last fills %4 with the unit.
        parts << QStringLiteral("%1 <b style=\"color: %2;\">%3 %4</b>")
                     .arg(QString::fromUtf8(s.caption).toHtmlEscaped(), QLatin1String(s.colour))
                     .arg(stat_value(stats, s.key))
                     .arg(QString::fromUtf8(s.unit));
    }
    return QStringLiteral("📊 <b>THỐNG KÊ TỔNG QUAN:</b> ") + parts.join(QStringLiteral(" | "));
}

bool activity_matches(const ActivityRecord &record, const QString &filter)
{
    // The filter is not lowered here; callers pass it already trimmed and lowered, as _fill_table
    // does, and an empty filter keeps every record.
    return filter.isEmpty() || record.description.toLower().contains(filter) ||
           record.event_code().toLower().contains(filter) || record.time.toLower().contains(filter);
}

ActivityLogDialog::ActivityLogDialog(UserActivityLogger &logger, QWidget *parent) : QDialog(parent), logger_(logger)
{
    setObjectName(QStringLiteral("ActivityLogDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("📜 NHẬT KÝ THAO TÁC HỆ THỐNG — VELMORAN"));
    size_to_primary_screen(this, 0.88, 0.80, QSize(1240, 560), QSize(1380, 760), QSize(1280, 640));
    setMinimumSize(1180, 480);
    _setup_ui();
    // Needs txt_search_ and table_ from _setup_ui; the search text is still empty, so every record
    // is listed.
    _fill_table();
}

void ActivityLogDialog::_setup_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    // Built once, so journal entries added while the dialog is open do not change the totals.
    layout->addWidget(_build_stats_card());

    auto *search_row = new QHBoxLayout;
    auto *search_label = new QLabel(QStringLiteral("🔍 Tìm kiếm nhật ký:"));
    search_label->setTextFormat(Qt::PlainText);
    txt_search_ = new QLineEdit;
    name_widget(txt_search_, QStringLiteral("txt_search"));
    txt_search_->setPlaceholderText(QStringLiteral("Gõ tên file, đường dẫn thư mục hoặc loại thao tác..."));
    // Each change of the text rebuilds the whole table from the journal.
    connect(txt_search_, &QLineEdit::textChanged, this, &ActivityLogDialog::_fill_table);
    search_row->addWidget(search_label);
    search_row->addWidget(txt_search_, 1);
    layout->addLayout(search_row);

    table_ = make_table(QStringLiteral("table_logs"),
                        {QStringLiteral("STT"), QStringLiteral("Thời Gian"), QStringLiteral("Loại Thao Tác"),
                         QStringLiteral("Mô Tả Chi Tiết Thao Tác"), QStringLiteral("Số Lượng")},
                        {{ColumnWidth::Fit}, {ColumnWidth::Fit}, {ColumnWidth::Fit}, {ColumnWidth::Stretch},
                         {ColumnWidth::Fit}});
    layout->addWidget(table_, 1);

    auto *buttons = new QHBoxLayout;
    QPushButton *btn_recovery = make_button(QStringLiteral("🚑 Cứu Hộ / Khôi Phục File Tên Tạm (__temp_rename...)"),
                                            RECOVERY_RED, 8.5, {6, 14, 5});
    name_widget(btn_recovery, QStringLiteral("btn_recovery"));
    connect(btn_recovery, &QPushButton::clicked, this, &ActivityLogDialog::_open_recovery_tool);
    QPushButton *btn_close = make_button(QStringLiteral("Đóng"), CLOSE_GREY, 9.5, {6, 16, 5});
    name_widget(btn_close, QStringLiteral("btn_close"));
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(btn_recovery);
    buttons->addStretch();
    buttons->addWidget(btn_close);
    layout->addLayout(buttons);
}

QWidget *ActivityLogDialog::_build_stats_card()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("stats_card"));
    card->setStyleSheet(QStringLiteral("QFrame#stats_card { background-color: #FFFFFF; border: 1px solid #CBD5E1;"
                                       " border-radius: 8px; padding: 10px 14px; }"));
    auto *card_layout = new QHBoxLayout(card);
    card_layout->setContentsMargins(4, 2, 4, 2);

    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("lbl_stats"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(false);
    QFont font = label->font();
    font.setPointSizeF(kStatsPointSize);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #1E3A8A; background: transparent;"));
    // The capitals' stacked marks ("THỐNG KÊ TỔNG") rise above the line: room inside the text.
    label->setText(with_mark_room(activity_stats_html(logger_.get_stats()), font));
    card_layout->addWidget(label);
    return card;
}

void ActivityLogDialog::_fill_table()
{
    // Trimmed and lowered once here, as activity_matches expects.
    const QString filter = txt_search_->text().trimmed().toLower();
    std::vector<const ActivityRecord *> shown;
    // Pointers into logger_.logs rather than copies; they are used only within this call.
    for (const ActivityRecord &record : logger_.logs)
        if (activity_matches(record, filter))
            shown.push_back(&record);

    table_->clearSelection();
    table_->setRowCount(static_cast<int>(shown.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const ActivityRecord &record = *shown[static_cast<size_t>(row)];
        // The number counts the filtered rows, so it restarts at 1 with each search rather than
        // following a record's place in the journal.
        table_->setItem(row, COL_NO, text_item(QString::number(row + 1), true));
        table_->setItem(row, COL_TIME, text_item(record.time, true));
        table_->setItem(row, COL_TYPE, bold_centred_item(activity_type_name(record)));
        table_->setItem(row, COL_DESCRIPTION, text_item(record.description));
        table_->setItem(row, COL_COUNT, bold_centred_item(QString::number(activity_count(record))));
    }
}

void ActivityLogDialog::_open_recovery_tool()
{
    // A stack object: exec() blocks until the tool is closed, and the dialog is destroyed on
    // return.
    TempRenameRecoveryDialog dialog(QString(), nullptr, this);
    dialog.exec();
}
