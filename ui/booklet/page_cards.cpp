// The page picker's cards: building them, their looks, clicks and numbering.
#include "ui/booklet/page_selection_dialog.h"

#include "ui/booklet/guarded_slot.h"
#include "widgets/page_picture.h"
#include "widgets/pixmap_painters.h"
#include "widgets/widget_style.h"

#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Tip for a card's frame, thumbnail and number label; kTopBarTip is for the numbering bar.
const QString kCardTip = QStringLiteral("Nhấp chuột để chọn/bỏ chọn. Giữ phím Shift + nhấp chuột để chọn hàng loạt.");
const QString kTopBarTip =
    QStringLiteral("Nhấp chuột để đặt trang này làm Trang 1 (Tự động đánh số 1 đến N về phía sau)");

// No padding of its own would let the window's button padding squeeze the
// bar's 24 pixels below its text.
QString top_bar_css(CardTexts::Look look)
{
    // Each numbering look has its own colours; Off leaves the switch for the dashed style with a
    // hover highlight.
    switch (look) {
    case CardTexts::Start:
        return QStringLiteral("QPushButton { color: #FFFFFF; background-color: #059669; border: none; border-radius: 4px; padding: 0px 4px; %1 }")
            .arg(font_css(8.5, true));
    case CardTexts::After:
        return QStringLiteral("QPushButton { color: #065F46; background-color: #D1FAE5; border: none; border-radius: 4px; padding: 0px 4px; %1 }")
            .arg(font_css(8.5, true));
    case CardTexts::Before:
        return QStringLiteral("QPushButton { color: #64748B; background-color: #E2E8F0; border: none; border-radius: 4px; padding: 0px 4px; %1 }")
            .arg(font_css(8, false));
    case CardTexts::Off:
        break;
    }
    return QStringLiteral("QPushButton { color: #64748B; background-color: #F1F5F9; border: 1px dashed #CBD5E1;"
                          " border-radius: 4px; padding: 0px 4px; %1 }"
                          " QPushButton:hover { color: #1D4ED8; background-color: #DBEAFE; border-color: #3B82F6; }")
        .arg(font_css(8, false));
}

// Selected and current, selected only, and the plain dashed look for anything unselected, whether
// current or not.
QString frame_css(bool selected, bool current)
{
    if (selected && current)
        return QStringLiteral("QFrame#PageCard { background-color: #DBEAFE; border: 3px solid #1D4ED8; border-radius: 8px; }");
    if (selected)
        return QStringLiteral("QFrame#PageCard { background-color: #EFF6FF; border: 3px solid #3B82F6; border-radius: 8px; }");
    return QStringLiteral("QFrame#PageCard { background-color: #FFFFFF; border: 2px dashed #CBD5E1; border-radius: 8px; }");
}

}  // namespace

// Builds the widgets of card i at a fixed 195×255 pixels and draws its thumbnail from document_;
// placing the frame in the grid and keeping the card in page_widgets are left to the caller.
PageSelectionDialog::PageCard PageSelectionDialog::_build_card(int i)
{
    PageCard card;
    card.index = i;
    card.frame = new QFrame;
    card.frame->setObjectName(QStringLiteral("PageCard"));
    card.frame->setFixedSize(195, 255);
    auto *layout = new QVBoxLayout(card.frame);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(3);

    card.top_bar = new QPushButton;
    card.top_bar->setFixedHeight(24);
    card.top_bar->setToolTip(kTopBarTip);
    card.thumbnail = new QLabel;
    card.thumbnail->setFixedSize(185, 185);
    card.thumbnail->setAlignment(Qt::AlignCenter);
    card.number = new QLabel;
    card.number->setAlignment(Qt::AlignCenter);
    card.number->setTextFormat(Qt::PlainText);
    card.number->setStyleSheet(font_css(8.5, true) + QStringLiteral(" color: #1E3A8A; border: none; background: transparent;"));
    for (QWidget *w : std::initializer_list<QWidget *>{card.frame, card.thumbnail, card.number}) {
        w->setToolTip(kCardTip);
        // card_index marks the frame, thumbnail and number label as parts of card i; the top bar
        // and zoom button carry none, so they behave as ordinary buttons.
        w->setProperty("card_index", i);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{card.frame, card.thumbnail, card.number, card.top_bar})
        w->setCursor(Qt::PointingHandCursor);
    layout->addWidget(card.top_bar);
    layout->addWidget(card.thumbnail, 0, Qt::AlignHCenter);
    layout->addWidget(card.number);

    // Rendered once at 72 dpi and scaled into 180×180 keeping the aspect ratio; _update_visuals
    // only lays the save overlay over it.
    card.plain_thumbnail = QPixmap::fromImage(
        render_page_image(document_, i, 72).scaled(180, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    // A child of the thumbnail at its bottom-right: 134 + 44 = 178 of the label's 185 pixels.
    card.zoom = new QPushButton(card.thumbnail);
    card.zoom->setFlat(true);
    card.zoom->setGeometry(134, 134, 44, 44);
    card.zoom->setIcon(QIcon(create_zoom_icon_pixmap(44)));
    card.zoom->setIconSize(QSize(44, 44));
    card.zoom->setCursor(Qt::PointingHandCursor);
    card.zoom->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    card.zoom->setToolTip(QStringLiteral("Phóng to xem hình ảnh bản đẹp kích thước lớn (Click bất kỳ đâu để đóng)"));
    // Both handlers capture i by value; an exception goes to the exception hook under the given
    // name.
    connect_guarded(card.zoom, &QPushButton::clicked, this, "PageSelectionDialog::_zoom_page",
                    [this, i] { _zoom_page(i); });
    connect_guarded(card.top_bar, &QPushButton::clicked, this, "PageSelectionDialog: numbering",
                    [this, i] { _on_top_bar_clicked(i); });
    return card;
}

void PageSelectionDialog::_clear_cards()
{
    for (PageCard &card : page_widgets) {
        grid_->removeWidget(card.frame);
        // Frames leave the grid at once and are deleted when control returns to the event loop,
        // taking their child widgets with them.
        card.frame->deleteLater();
    }
    page_widgets.clear();
}

// Redraws every card from the selection, the numbering and the save counts, then updates the count
// label.
void PageSelectionDialog::_update_visuals()
{
    const QString kind = card_kind_word(view());
    for (PageCard &card : page_widgets) {
        const int i = card.index;
        // Save counts are looked up here by card index; a card with no entry counts as never
        // saved.
        const auto found = exported_counts.find(i);
        const int saved = found == exported_counts.end() ? 0 : found->second;
        card.thumbnail->setPixmap(saved > 0 ? create_exported_overlay_pixmap(card.plain_thumbnail, saved)
                                            : card.plain_thumbnail);
        const CardTexts texts = card_texts(numbering, i);
        card.top_bar->setText(texts.top_bar);
        card.top_bar->setStyleSheet(top_bar_css(texts.look));
        card.number->setText(card_number_text(kind, i, numbering, saved));
        const bool selected = selection.selected_pages.count(i) > 0;
        // A card looks current only while it is also selected.
        card.frame->setStyleSheet(frame_css(selected, selection.last_clicked_idx == i));
    }
    lbl_count->setText(selection_count_text(static_cast<int>(selection.selected_pages.size()), total_pages));
}

void PageSelectionDialog::_handle_card_click(int i, Qt::KeyboardModifiers modifiers)
{
    // Shift and Ctrl go to the selection as two separate flags.
    selection.click(i, modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
    _update_visuals();
}

void PageSelectionDialog::_select_all()
{
    selection.select_all(total_pages);
    _update_visuals();
}

void PageSelectionDialog::_select_none()
{
    selection.select_none();
    _update_visuals();
}

void PageSelectionDialog::_on_top_bar_clicked(int i)
{
    numbering.toggle_at(i);
    _update_visuals();
}

void PageSelectionDialog::_reset_numbering()
{
    numbering.reset();
    _update_visuals();
}

void PageSelectionDialog::_show_numbering_menu(int i, const QPoint &global_pos)
{
    QMenu menu(this);
    QAction *first = menu.addAction(QStringLiteral("🚩 Đặt đây là Trang 1 (Đánh số 1 ➔ N từ đây)"));
    QAction *custom = menu.addAction(QStringLiteral("✏️ Nhập số trang bắt đầu tùy chỉnh cho trang này..."));
    QAction *reset = nullptr;
    // The reset entry appears only while a start card is set.
    if (numbering.start_page_index) {
        menu.addSeparator();
        reset = menu.addAction(QStringLiteral("🔄 Reset đánh số trang"));
    }
    // Returns nullptr when the menu is dismissed.
    QAction *chosen = menu.exec(global_pos);
    if (chosen == first) {
        numbering.start_at(i, 1);
    } else if (chosen == custom) {
        bool ok = false;
        // Range 1 to 9999, default 1; cancelling returns before any change or redraw.
        const int number = QInputDialog::getInt(this, QStringLiteral("Nhập số trang tùy chỉnh"),
                                                QStringLiteral("Nhập số trang bắt đầu cho vị trí này:"), 1, 1, 9999, 1, &ok);
        if (!ok)
            return;
        numbering.start_at(i, number);
    } else if (chosen && chosen == reset) {
        numbering.reset();
    } else {
        return;
    }
    _update_visuals();
}
