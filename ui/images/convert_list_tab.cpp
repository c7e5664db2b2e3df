/*
 * Builds the tab's widgets and keeps entries_ and the table in step. Every edit changes entries_
 * and then calls show_entries, which rebuilds all rows from entries_, selects one row and
 * refreshes the preview. Otherwise, update_preview runs only from the table's selection signal,
 * which fill_table and select_row block so that a rebuild refreshes the preview once. The preview
 * shows a confirmed crop in place of the kind's picture, and either one is turned by the entry's
 * angle. Adding entries and running on them are only passed on to the dialog as the add_requested
 * and run_requested signals.
 */
#include "ui/images/convert_list_tab.h"

#include "ui/images/convert_lists.h"
#include "ui/images/scaled_image_thumb_label.h"
#include "widgets/elided_label.h"
#include "widgets/heading_label.h"
#include "widgets/table_setup.h"
#include "widgets/toast_notification.h"
#include "widgets/widget_style.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace convert_lists;

namespace {

// The add and crop buttons share the tool shape; the run button alone takes the larger shape.
const ButtonShape kToolShape{6, 12, 6};
const ButtonShape kRunShape{11, 16, 8};

// The list's neutral buttons: named, in the UI font and with a hand cursor, but without the
// palette colour that make_named_button gives add, crop and run.
QPushButton *plain_button(const QString &name, const QString &text)
{
    auto *button = new QPushButton(text);
    name_widget(button, name);
    button->setFont(ui_font());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

ConvertListTab::ConvertListTab(ConvertTabKind kind, QWidget *parent) : QWidget(parent), kind_(std::move(kind))
{
    setObjectName(kind_.object_name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *heading = new HeadingLabel(kind_.title);
    heading->setFont(ui_font());
    heading->setStyleSheet(QStringLiteral("color: #1E3A8A; ") + font_css(11.5, true));
    header->addWidget(heading);
    header->addStretch();
    btn_add_ = make_named_button(QStringLiteral("btn_add"), kind_.add_text, palette::BLUE, 10, kToolShape);
    header->addWidget(btn_add_);
    layout->addLayout(header);

    // build_list creates info_ through build_side, so the text under the preview can only be set
    // after this call.
    build_list(layout);
    info_->set_full_text(kind_.nothing_chosen);
    connect_buttons();
}

void ConvertListTab::build_list(QVBoxLayout *layout)
{
    auto *body = new QHBoxLayout;
    body->setSpacing(8);
    auto *list_group = new QGroupBox(kind_.list_title);
    auto *list_layout = new QVBoxLayout(list_group);
    // Five columns matching the rows show_entries builds: the number, the name, the two detail
    // cells and the turn; only the name column stretches.
    table_ = make_table(kind_.table_name, kind_.headers,
                        {{ColumnWidth::Fit}, {ColumnWidth::Stretch}, {ColumnWidth::Fit}, {ColumnWidth::Fit},
                         {ColumnWidth::Fit}});
    // Extended selection lets turn and remove act on several rows at once, while move and crop
    // take only the lowest selected row.
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_layout->addWidget(table_, 1);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(6);
    btn_up_ = plain_button(QStringLiteral("btn_up"), QStringLiteral("⬆️ Lên"));
    btn_down_ = plain_button(QStringLiteral("btn_down"), QStringLiteral("⬇️ Xuống"));
    btn_rotate_ = plain_button(QStringLiteral("btn_rotate"), QStringLiteral("↷ Xoay 90°"));
    btn_crop_ = make_named_button(QStringLiteral("btn_crop"), QStringLiteral("✂️ Crop Ảnh"), palette::GREEN, 10,
                                  kToolShape);
    btn_delete_ = plain_button(QStringLiteral("btn_delete"), QStringLiteral("✖ Xóa"));
    btn_clear_ = plain_button(QStringLiteral("btn_clear"), QStringLiteral("🧹 Clear All"));
    for (QPushButton *b : {btn_up_, btn_down_, btn_rotate_, btn_crop_})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(btn_delete_);
    bar->addWidget(btn_clear_);
    list_layout->addLayout(bar);
    // Stretch factors 7 and 3 share the width, so the list gets about 700 and the side panel about
    // 300 of every 1000 spare pixels.
    body->addWidget(list_group, 7);
    body->addWidget(build_side(), 3);
    layout->addLayout(body, 1);
}

QWidget *ConvertListTab::build_side()
{
    auto *side = new QGroupBox(literal_label(QStringLiteral("Xem trước & Tùy chọn")));
    auto *side_layout = new QVBoxLayout(side);
    side_layout->setSpacing(6);
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("preview_frame"));
    // 340 pixels tall where the screen has room; shorter rather than over the options below.
    frame->setMaximumHeight(340);
    frame->setMinimumHeight(160);
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    frame->setStyleSheet(QStringLiteral(
        "QFrame#preview_frame { background-color: #FFFFFF; border: 1px dashed #CBD5E1; border-radius: 8px; }"));
    auto *frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(4, 4, 4, 4);
    preview_ = new ScaledImageThumbLabel;
    preview_->setObjectName(QStringLiteral("preview"));
    frame_layout->addWidget(preview_);
    side_layout->addWidget(frame, 1);
    info_ = new ElidedLabel;   // one line: a long name is cut in the middle
    info_->setFont(ui_font());
    info_->setStyleSheet(QStringLiteral("color: #64748B; ") + font_css(8.5, true));
    info_->setObjectName(QStringLiteral("info"));
    info_->setAlignment(Qt::AlignCenter);
    side_layout->addWidget(info_);
    // Stays empty until add_option fills it, which puts each tab's options between the info line
    // and the run button.
    options_ = new QVBoxLayout;
    options_->setSpacing(4);
    side_layout->addLayout(options_);
    side_layout->addStretch(0);   // what the preview, at its full height, leaves
    btn_run_ = make_named_button(QStringLiteral("btn_run"), kind_.run_text, palette::GREEN, 10.5, kRunShape);
    side_layout->addWidget(btn_run_);
    return side;
}

void ConvertListTab::connect_buttons()
{
    // Add and run are only re-emitted as the tab's own signals; the dialog does the adding and the
    // running.
    connect(btn_add_, &QPushButton::clicked, this, &ConvertListTab::add_requested);
    connect(btn_up_, &QPushButton::clicked, this, [this] { move_selected(-1); });
    connect(btn_down_, &QPushButton::clicked, this, [this] { move_selected(+1); });
    connect(btn_rotate_, &QPushButton::clicked, this, [this] { turn_selected(90); });
    connect(btn_crop_, &QPushButton::clicked, this, &ConvertListTab::crop_selected);
    connect(btn_delete_, &QPushButton::clicked, this, &ConvertListTab::remove_selected);
    connect(btn_clear_, &QPushButton::clicked, this, &ConvertListTab::clear_entries);
    connect(btn_run_, &QPushButton::clicked, this, &ConvertListTab::run_requested);
    // Only user selection changes reach update_preview through this signal, because rebuilds block
    // it and then call update_preview themselves.
    connect(table_, &QTableWidget::itemSelectionChanged, this, &ConvertListTab::update_preview);
}

void ConvertListTab::add_option(QWidget *option) { options_->addWidget(option); }

// Each entry is moved in; show_entries(-1) then keeps the first-row selection that fill_table
// made.
void ConvertListTab::append_entries(std::vector<ConvertEntry> entries)
{
    for (ConvertEntry &entry : entries)
        entries_.push_back(std::move(entry));
    show_entries();
}

// Every row is rebuilt from entries_, so row i of the table is always entries_[i]. Numbering
// starts at 1, so entries_[0] shows as "1", and every column except the name is centred.
void ConvertListTab::show_entries(int row)
{
    std::vector<QStringList> rows;
    rows.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const ConvertEntry &entry = entries_[i];
        rows.push_back(QStringList{QString::number(i + 1), entry.name} + entry.details +
                       QStringList{turn_text(entry.angle, !entry.cropped_pm.isNull())});
    }
    fill_table(table_, rows, {0, 2, 3, 4});
    // With -1, or with a row past the end that select_row ignores, the row 0 selection made by
    // fill_table stays.
    if (row >= 0)
        select_row(table_, row);
    // Called directly, because the rebuild blocked the selection signal that would otherwise have
    // refreshed the preview.
    update_preview();
}

int ConvertListTab::chosen_row() const
{
    const int row = first_selected_row(table_);
    // A selected row past the end of entries_ counts as no choice: with 3 entries, a selected row
    // 3 gives -1.
    return row >= 0 && row < static_cast<int>(entries_.size()) ? row : -1;
}

void ConvertListTab::update_preview()
{
    const int row = chosen_row();
    if (row < 0) {
        preview_->set_preview_pixmap();
        info_->set_full_text(kind_.nothing_chosen);
        return;
    }
    const ConvertEntry &entry = entries_[static_cast<std::size_t>(row)];
    // A confirmed crop takes the place of the kind's picture. The crop was cut from the unturned
    // picture, so the entry's angle is still applied on top.
    if (!entry.cropped_pm.isNull()) {
        preview_->set_preview_pixmap(turned(entry.cropped_pm, entry.angle));
        info_->set_full_text(QStringLiteral("📄 %1 (Đã Crop) - Xoay: %2°").arg(entry.name).arg(entry.angle));
        return;
    }
    const EntryPicture picture = kind_.picture(entry, PictureUse::Preview);
    // When preview_failed is empty, a null picture falls through: turned returns it unchanged, the
    // preview is emptied, and the entry's own line is shown.
    if (picture.pixmap.isNull() && !kind_.preview_failed.isEmpty()) {
        preview_->set_preview_pixmap();
        info_->set_full_text(kind_.preview_failed.arg(picture.why));
        return;
    }
    preview_->set_preview_pixmap(turned(picture.pixmap, entry.angle));
    info_->set_full_text(QStringLiteral("📄 %1 (%2) - Xoay: %3°").arg(entry.name, entry.size_str).arg(entry.angle));
}

void ConvertListTab::move_selected(int step)
{
    // Moves only the lowest selected row one place; at either end move_entry returns -1 and
    // nothing is redrawn.
    convert_lists::move_selected(entries_, table_, step, [this](int row) { show_entries(row); });
}

void ConvertListTab::turn_selected(int angle)
{
    // Turns every selected row, then redraws with only the lowest of them selected. For example,
    // rows 1 and 3 at 270° both become 0°, and row 1 stays chosen.
    convert_lists::turn_selected(entries_, table_, angle, [this](int row) { show_entries(row); });
}

void ConvertListTab::crop_selected()
{
    const int row = chosen_row();
    if (row < 0) {
        show_toast(window(), kind_.crop_nothing_chosen, {}, 2500);
        return;
    }
    const ConvertEntry &entry = entries_[static_cast<std::size_t>(row)];
    // A second crop works on the first crop, so crops nest; only a crop made when none exists yet
    // asks the kind for its Crop picture.
    const QPixmap picture = entry.cropped_pm.isNull() ? kind_.picture(entry, PictureUse::Crop).pixmap : entry.cropped_pm;
    if (picture.isNull()) {
        show_toast(window(), kind_.crop_unreadable, {}, 2500);
        return;
    }
    // A cancel, or an empty crop, returns nothing, and the entry is left as it was.
    const std::optional<QPixmap> crop = crop_picture(window(), picture, kind_.crop_title.arg(entry.name));
    if (!crop)
        return;
    const QString name = entry.name;
    // Storing the crop keeps the angle, makes the turn cell show the cropped mark, and makes the
    // preview use the crop from now on.
    entries_[static_cast<std::size_t>(row)].cropped_pm = *crop;
    show_entries(row);
    show_toast(window(), kind_.cropped.arg(name), {}, 2200);
}

void ConvertListTab::remove_selected()
{
    // Rows are removed from the highest down; show(-1) then leaves the first remaining row chosen
    // by fill_table.
    convert_lists::remove_selected(entries_, table_, [this](int row) { show_entries(row); });
}

void ConvertListTab::clear_entries()
{
    // On an empty list, fill_table selects nothing, so update_preview falls back to the
    // nothing_chosen text.
    entries_.clear();
    show_entries();
}
