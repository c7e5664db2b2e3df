/*
 * Builds one card per page of a document in a five-column grid inside a scroll area. It redraws
 * every card's thumbnail, numbering bar, number text, frame and screen-reader state from three
 * pieces of state: the selection, the numbering and the per-booklet-page save counts. Every
 * change, whether by mouse, key, menu or caller, updates that state and then calls
 * update_visuals(), which also emits selection_changed. Key presses, and mouse presses on widgets
 * carrying a card_index property, are handled in eventFilter, which take_keys() installs on the
 * whole application until end_key_handling() or the destructor removes it. Cards present
 * themselves to screen readers as check boxes through a factory installed once per process.
 */
#include "ui/booklet/page_card_grid.h"

#include "ui/booklet/guarded_slot.h"
#include "widgets/page_picture.h"
#include "widgets/pixmap_painters.h"
#include "widgets/widget_style.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Tip shown on a card's frame, thumbnail and number label; kTopBarTip goes on the numbering bar.
const QString kCardTip = QStringLiteral("Nhấp chuột để chọn/bỏ chọn. Giữ phím Shift + nhấp chuột để chọn hàng loạt.");
const QString kTopBarTip =
    QStringLiteral("Nhấp chuột để đặt trang này làm Trang 1 (Tự động đánh số 1 đến N về phía sau)");

// No padding of its own would let the window's button padding squeeze the
// bar's 24 pixels below its text.
QString top_bar_css(CardTexts::Look look)
{
    // Each look of the numbering bar gets its own colours and font; Off leaves the switch and
    // falls to the dashed, hover-highlighted style below.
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

// Three looks: selected and current (the last clicked card), selected only, and unselected, which
// also covers a current card that is no longer selected.
QString frame_css(bool selected, bool current)
{
    if (selected && current)
        return QStringLiteral("QFrame#PageCard { background-color: #DBEAFE; border: 3px solid #1D4ED8; border-radius: 8px; }");
    if (selected)
        return QStringLiteral("QFrame#PageCard { background-color: #EFF6FF; border: 3px solid #3B82F6; border-radius: 8px; }");
    return QStringLiteral("QFrame#PageCard { background-color: #FFFFFF; border: 2px dashed #CBD5E1; border-radius: 8px; }");
}

// Widgets that keep arrow keys and Space for themselves; handle_key leaves those keys alone while
// one of them is the target or has focus.
bool is_text_field(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w);
}

// Dynamic property on a card frame holding whether it is selected; AccessibleCard reads it for its
// tick, and set_card_reading compares against it so a change is announced only when the tick
// flips.
const char *const kCardSelected = "card_selected";

// A card reads as a check box: its page, numbering and saves as its name,
// ticked while it is selected; its toggle is a Ctrl-click on it.
class AccessibleCard : public QAccessibleWidget {
public:
    explicit AccessibleCard(QWidget *card) : QAccessibleWidget(card, QAccessible::CheckBox) {}

    QAccessible::State state() const override
    {
        // Starts from the widget's ordinary state so focus, visibility and the other flags stay as
        // Qt reports them.
        QAccessible::State st = QAccessibleWidget::state();
        st.checkable = true;
        st.checked = widget()->property(kCardSelected).toBool();
        return st;
    }
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &name) override
    {
        if (name != toggleAction())
            return;
        // The toggle is done by posting a Ctrl+left press at the card's centre; eventFilter
        // catches it because the frame carries card_index, and it is handled like a Ctrl-click.
        // Any other action name is ignored.
        const QPointF centre = QRectF(widget()->rect()).center();
        // Posted rather than sent, so the press is handled after doAction returns; Qt takes
        // ownership of the posted event and deletes it.
        QCoreApplication::postEvent(widget(), new QMouseEvent(QEvent::MouseButtonPress, centre,
                                                              widget()->mapToGlobal(centre), Qt::LeftButton,
                                                              Qt::LeftButton, Qt::ControlModifier));
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

// Gives a card interface only to a QFrame named PageCard that already has its card_index property;
// every other object gets nullptr, so Qt falls back to its usual interfaces.
QAccessibleInterface *card_factory(const QString &, QObject *object)
{
    auto *frame = qobject_cast<QFrame *>(object);
    return frame && frame->objectName() == QLatin1String("PageCard") && frame->property("card_index").isValid()
               ? new AccessibleCard(frame)
               : nullptr;
}

}  // namespace

PageCardGrid::PageCardGrid(QWidget *parent) : SmoothScrollArea(parent)
{
    // A function-local static runs the lambda once per process, so the factory is installed once
    // however many grids are made.
    static const bool cards_readable = [] {
        QAccessible::installFactory(card_factory);
        return true;
    }();
    (void)cards_readable;
    // The host holds the grid layout and becomes the scrolled widget; with widgetResizable on it
    // is stretched to the viewport, and the top-left alignment keeps the cards packed instead of
    // spread out.
    grid_host_ = new QWidget;
    grid_host_->setAccessibleName(QStringLiteral("Các trang của file"));
    grid_host_->setStyleSheet(QStringLiteral("background-color: #F8FAFC;"));
    grid_ = new QGridLayout(grid_host_);
    grid_->setSpacing(10);
    grid_->setContentsMargins(10, 10, 10, 10);
    grid_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    name_widget(this, QStringLiteral("scroll_area"));
    setAccessibleName(QStringLiteral("Danh sách trang để chọn"));
    setWidgetResizable(true);
    setWidget(grid_host_);
    setStyleSheet(QStringLiteral("QScrollArea { border: 1px solid #CBD5E1; background-color: #F8FAFC; }"));
    // One scroll step moves 35 pixels.
    verticalScrollBar()->setSingleStep(35);
}

// Takes the application-wide filter away so it does not outlive the grid.
PageCardGrid::~PageCardGrid() { end_key_handling(); }

// Replaces every card. The numbering and the save counts are not reset, so saves made under one
// view still show after loading another view whose cards map to the same booklet pages.
void PageCardGrid::load(const mu::Document &document, booklet::OutputMode view, std::vector<std::vector<int>> pages)
{
    view_ = view;
    card_pages_ = std::move(pages);
    total_pages_ = document.page_count();
    selection_.reset_pages(total_pages_);
    // Old frames leave the grid now and are deleted later, so the new cards can take their cells
    // at once.
    clear_cards();
    for (int i = 0; i < total_pages_; ++i) {
        cards_.push_back(build_card(document, i));
        // Five cards per row: card 12 goes to row 12 / 5 = 2, column 12 % 5 = 2.
        grid_->addWidget(cards_.back().frame, i / 5, i % 5);
    }
    update_visuals();
}

void PageCardGrid::mark_saved()
{
    // Each selected card adds one save to every booklet page it shows; selected indexes with no
    // entry in card_pages_ are skipped, and a page shown by two selected cards is counted twice.
    for (const int i : selection_.selected_pages)
        if (i < static_cast<int>(card_pages_.size()))
            for (const int page : card_pages_[static_cast<std::size_t>(i)])
                ++exported_counts_[page];
    selection_.select_none();
    update_visuals();
}

int PageCardGrid::saved_count(int card) const
{
    // Out-of-range cards and cards showing no booklet page count as never saved.
    if (card < 0 || card >= static_cast<int>(card_pages_.size()) || card_pages_[static_cast<std::size_t>(card)].empty())
        return 0;
    // The least count among the card's pages: pages {3, 4} with counts {3: 2} and none for page 4
    // give min(2, 0) = 0.
    int least = std::numeric_limits<int>::max();
    for (const int page : card_pages_[static_cast<std::size_t>(card)]) {
        const auto found = exported_counts_.find(page);
        least = std::min(least, found == exported_counts_.end() ? 0 : found->second);
    }
    return least;
}

PageCardGrid::PageCard PageCardGrid::build_card(const mu::Document &document, int i)
{
    PageCard card;
    card.index = i;
    card.frame = new QFrame;
    card.frame->setObjectName(QStringLiteral("PageCard"));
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
    // A number, its numbering and its saves take two lines: the card has room for both.
    card.number->setWordWrap(true);
    // Polishing applies the label's style sheet now, so fontMetrics below measures the bold
    // 8.5-point font rather than the default one.
    card.number->ensurePolished();
    // The 255 pixels hold the bar, the thumbnail and one number line; one more line spacing leaves
    // room for the wrapped second line.
    card.frame->setFixedSize(195, 255 + card.number->fontMetrics().lineSpacing());
    for (QWidget *w : std::initializer_list<QWidget *>{card.frame, card.thumbnail, card.number}) {
        w->setToolTip(kCardTip);
        // card_index on the frame, thumbnail and number label marks them for eventFilter and
        // card_factory; the top bar and zoom button lack it, so their presses reach them as
        // ordinary button clicks.
        w->setProperty("card_index", i);
    }
    // With a screen reader on, Qt made the frame's interface as the frame was made: it is made again as a card's.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(card.frame);
        made && !dynamic_cast<AccessibleCard *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    for (QWidget *w : std::initializer_list<QWidget *>{card.frame, card.thumbnail, card.number, card.top_bar})
        w->setCursor(Qt::PointingHandCursor);
    layout->addWidget(card.top_bar);
    layout->addWidget(card.thumbnail, 0, Qt::AlignHCenter);
    layout->addWidget(card.number);

    // Drawn once at 72 dpi and scaled to fit 180×180 while keeping its aspect ratio;
    // update_visuals reuses it and only adds the save overlay.
    card.plain_thumbnail = QPixmap::fromImage(
        render_page_image(document, i, 72).scaled(180, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    // Child of the thumbnail, placed in its bottom-right corner: 134 + 44 = 178 of the label's 185
    // pixels.
    card.zoom = new QPushButton(card.thumbnail);
    card.zoom->setFlat(true);
    card.zoom->setGeometry(134, 134, 44, 44);
    card.zoom->setIcon(QIcon(create_zoom_icon_pixmap(44)));
    card.zoom->setIconSize(QSize(44, 44));
    card.zoom->setCursor(Qt::PointingHandCursor);
    card.zoom->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    card.zoom->setToolTip(QStringLiteral("Phóng to xem hình ảnh bản đẹp kích thước lớn (Click bất kỳ đâu để đóng)"));
    // Both handlers capture the card index by value; a throw inside one goes to the exception hook
    // under the given name.
    connect_guarded(card.zoom, &QPushButton::clicked, this, "PageCardGrid: zoom",
                    [this, i] { emit zoom_asked(i); });
    connect_guarded(card.top_bar, &QPushButton::clicked, this, "PageCardGrid: numbering",
                    [this, i] { on_top_bar_clicked(i); });
    return card;
}

void PageCardGrid::clear_cards()
{
    for (PageCard &card : cards_) {
        grid_->removeWidget(card.frame);
        card.frame->deleteLater();
    }
    cards_.clear();
}

// Recomputes every card's looks from the current state, so each call touches all cards.
void PageCardGrid::update_visuals()
{
    const QString kind = card_kind_word(view_);
    for (PageCard &card : cards_) {
        const int i = card.index;
        // One saved count drives both the overlay on the thumbnail and the text under it.
        const int saved = saved_count(i);
        card.thumbnail->setPixmap(saved > 0 ? create_exported_overlay_pixmap(card.plain_thumbnail, saved)
                                            : card.plain_thumbnail);
        const CardTexts texts = card_texts(numbering_, i);
        // Shown numbers start at 1: card 0 reads as the kind word followed by 1.
        const QString page = QStringLiteral("%1 %2").arg(kind).arg(i + 1);
        card.top_bar->setText(texts.top_bar);
        card.top_bar->setAccessibleName(texts.top_bar + QStringLiteral(": ") + page);
        card.top_bar->setStyleSheet(top_bar_css(texts.look));
        card.zoom->setAccessibleName(QStringLiteral("🔍 Phóng to ") + page);
        const QString number = card_number_text(kind, i, numbering_, saved);
        card.number->setText(number);
        const bool selected = selection_.selected_pages.count(i) > 0;
        // Current is the last clicked card; it only looks different while it is also selected.
        card.frame->setStyleSheet(frame_css(selected, selection_.last_clicked_idx == i));
        set_card_reading(card.frame, number, selected);
    }
    // Emitted on every redraw, even when the selection did not change.
    emit selection_changed(static_cast<int>(selection_.selected_pages.size()), total_pages_);
}

void PageCardGrid::set_card_reading(QFrame *frame, const QString &name, bool selected)
{
    if (frame->accessibleName() != name)
        frame->setAccessibleName(name);
    // No event while the tick is unchanged, so redraws that keep the selection stay silent.
    if (frame->property(kCardSelected).toBool() == selected)
        return;
    frame->setProperty(kCardSelected, selected);
    QAccessible::State changed;
    // The changed-state mask flags only checked, which tells screen readers to re-read the tick.
    changed.checked = true;
    QAccessibleStateChangeEvent event(frame, changed);
    QAccessible::updateAccessibility(&event);
}

void PageCardGrid::handle_card_click(int i, Qt::KeyboardModifiers modifiers)
{
    // Shift and Ctrl go to the selection as two separate flags, and both may be held at once.
    selection_.click(i, modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
    update_visuals();
}

void PageCardGrid::select_all()
{
    selection_.select_all(total_pages_);
    update_visuals();
}

void PageCardGrid::select_none()
{
    selection_.select_none();
    update_visuals();
}

void PageCardGrid::on_top_bar_clicked(int i)
{
    numbering_.toggle_at(i);
    update_visuals();
}

void PageCardGrid::reset_numbering()
{
    numbering_.reset_numbering();
    update_visuals();
}

void PageCardGrid::show_numbering_menu(int i, const QPoint &global_pos)
{
    QMenu menu(this);
    QAction *first = menu.addAction(QStringLiteral("🚩 Đặt đây là Trang 1 (Đánh số 1 ➔ N từ đây)"));
    QAction *custom = menu.addAction(QStringLiteral("✏️ Nhập số trang bắt đầu tùy chỉnh cho trang này..."));
    QAction *reset = nullptr;
    // The reset entry is offered only while a start card is set.
    if (numbering_.start_page_index) {
        menu.addSeparator();
        reset = menu.addAction(QStringLiteral("🔄 Reset đánh số trang"));
    }
    // exec blocks in a nested event loop and returns nullptr when the menu is dismissed.
    QAction *chosen = menu.exec(global_pos);
    if (chosen == first) {
        numbering_.start_at(i, 1);
    } else if (chosen == custom) {
        bool ok = false;
        // Accepts 1 to 9999, starting at 1; Cancel leaves the numbering untouched and skips the
        // redraw.
        const int number = QInputDialog::getInt(this, QStringLiteral("Nhập số trang tùy chỉnh"),
                                                QStringLiteral("Nhập số trang bắt đầu cho vị trí này:"), 1, 1, 9999, 1, &ok);
        if (!ok)
            return;
        numbering_.start_at(i, number);
    } else if (chosen && chosen == reset) {
        numbering_.reset_numbering();
    } else {
        return;
    }
    update_visuals();
}

void PageCardGrid::zoom_current()
{
    // Nothing to zoom with no pages, which is also the state after forget_pages.
    if (total_pages_ <= 0)
        return;
    // Picks the last clicked card if it is still in range, else the lowest selected card (a
    // std::set begins with its smallest), else card 0.
    int target = 0;
    if (selection_.last_clicked_idx && *selection_.last_clicked_idx < total_pages_)
        target = *selection_.last_clicked_idx;
    else if (!selection_.selected_pages.empty())
        target = *selection_.selected_pages.begin();
    emit zoom_asked(target);
}

void PageCardGrid::move_current(int step, Qt::KeyboardModifiers modifiers)
{
    // arrow_target picks the card step places away from the current one; with no target nothing
    // moves.
    const std::optional<int> target = arrow_target(selection_.last_clicked_idx, step, total_pages_);
    if (!target)
        return;
    // The move acts as a click on the target, so held modifiers work as they do with the mouse;
    // the view then scrolls until the card sits 20 pixels inside the viewport.
    handle_card_click(*target, modifiers);
    ensureWidgetVisible(cards_[static_cast<size_t>(*target)].frame, 20, 20);
}

void PageCardGrid::take_keys()
{
    // The flag keeps the filter from being installed twice or removed when it was never installed;
    // an application filter sees events for every object.
    if (!keys_taken_) {
        qApp->installEventFilter(this);
        keys_taken_ = true;
    }
}

void PageCardGrid::end_key_handling()
{
    if (keys_taken_) {
        qApp->removeEventFilter(this);
        keys_taken_ = false;
    }
}

bool PageCardGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only keys aimed at this window, not at a box or dialog it opened.
        if (widget && widget->window() == window()) {
            bool handled = false;
            // Counts as typing if either the target or the focused widget is a text field.
            const bool typing = is_text_field(widget) || is_text_field(QApplication::focusWidget());
            run_guarded([&] { handled = handle_key(static_cast<QKeyEvent *>(event), typing); });
            return handled;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // Only card frames, thumbnails and number labels carry card_index; the press is consumed,
        // so it goes no further.
        const QVariant index = watched->property("card_index");
        if (index.isValid()) {
            // Any button selects; the right one then opens the numbering menu.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const int i = index.toInt();
            run_guarded([&] {
                handle_card_click(i, mouse->modifiers());
                if (mouse->button() == Qt::RightButton)
                    show_numbering_menu(i, mouse->globalPosition().toPoint());
            });
            return true;
        }
    }
    // Every other event goes to the scroll area's own filtering.
    return SmoothScrollArea::eventFilter(watched, event);
}

bool PageCardGrid::handle_key(QKeyEvent *event, bool typing)
{
    const int key = event->key();
    // Enter and Return ask for an export even while a text field is being typed in.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit export_asked();
        return true;
    }
    if (typing)
        return false;
    switch (key) {
    case Qt::Key_Right: move_current(1, event->modifiers()); return true;
    case Qt::Key_Left: move_current(-1, event->modifiers()); return true;
    // Up and Down step five cards, which is one grid row.
    case Qt::Key_Down: move_current(5, event->modifiers()); return true;
    case Qt::Key_Up: move_current(-5, event->modifiers()); return true;
    // Space, + and = all zoom the current card.
    case Qt::Key_Space:
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoom_current(); return true;
    default: return false;
    }
}
