#pragma once
// The page picker's cards in a scrolled grid of five columns: their looks,
// selection by mouse (Ctrl, Shift) and arrow keys, numbering from a chosen
// card, and how often each was saved.

#include "mupdf/mupdf_core.h"
#include "ui/booklet/page_pick_rules.h"
#include "widgets/smooth_scroll_area.h"

#include <QPixmap>

#include <map>
#include <set>
#include <vector>

class QFrame;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QPushButton;

class PageCardGrid : public SmoothScrollArea {
    Q_OBJECT
public:
    explicit PageCardGrid(QWidget *parent = nullptr);
    ~PageCardGrid() override;

    // A card per page of document (thumbnails drawn now), seen as view; card 0
    // selected. pages: the booklet pages each card shows (card_pages), by which
    // saves are counted across views.
    void load(const mu::Document &document, booklet::OutputMode view, std::vector<std::vector<int>> pages);
    // The pages are gone (a reload failed): the cards stay on show, keys move nothing.
    void forget_pages() { total_pages_ = 0; }

    const std::set<int> &selected() const { return selection_.selected_pages; }
    void select_all();
    void select_none();
    void reset_numbering();
    // The selected cards were saved once more; none stays selected.
    void mark_saved();
    // Times the card was saved: as often as the least saved of its booklet pages.
    int saved_count(int card) const;

    // Takes the window's keys (arrows, Space, +, Enter) until end_key_handling().
    void take_keys();
    void end_key_handling();

signals:
    void selection_changed(int selected, int total);
    // Enter or Return.
    void export_asked();
    void zoom_asked(int card);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class PageSelectionProbe;   // tests

    // One card's widgets.
    struct PageCard {
        QFrame *frame = nullptr;
        QLabel *thumbnail = nullptr;
        QLabel *number = nullptr;
        QPushButton *top_bar = nullptr;
        QPushButton *zoom = nullptr;
        int index = 0;
        QPixmap plain_thumbnail;
    };

    PageCard build_card(const mu::Document &document, int i);
    void clear_cards();
    void update_visuals();
    // What a screen reader hears for a card: its number text, and its tick while selected.
    static void set_card_reading(QFrame *frame, const QString &name, bool selected);
    void handle_card_click(int i, Qt::KeyboardModifiers modifiers);
    void on_top_bar_clicked(int i);
    void show_numbering_menu(int i, const QPoint &global_pos);
    // typing: the key goes to a text field, which keeps arrows and Space.
    bool handle_key(QKeyEvent *event, bool typing);
    // An arrow key's move by step with the modifiers held.
    void move_current(int step, Qt::KeyboardModifiers modifiers);
    void zoom_current();

    booklet::OutputMode view_ = booklet::OutputMode::SinglePages;
    CardSelection selection_;
    CardNumbering numbering_;
    std::map<int, int> exported_counts_;   // by booklet page
    std::vector<std::vector<int>> card_pages_;
    std::vector<PageCard> cards_;
    int total_pages_ = 0;
    QWidget *grid_host_ = nullptr;
    QGridLayout *grid_ = nullptr;
    bool keys_taken_ = false;
};
