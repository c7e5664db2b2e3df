#pragma once
// The page picker's rules without widgets: selecting cards, numbering them,
// and which selected cards are joined again into a spread on export.

#include "pdf/booklet/booklet_options.h"
#include "pdf/booklet/booklet_selection.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

// Selected cards, the current card and the fixed end of a Shift range.
struct CardSelection {
    std::set<int> selected_pages;
    std::optional<int> last_clicked_idx;
    std::optional<int> start_anchor_idx;

    // After loading n cards: card 0 alone, current and anchor; nothing for none.
    void reset_pages(int n);
    // A click on card i with the modifiers held.
    void click(int i, bool shift, bool ctrl);
    // Every card or none; no current card, the anchor kept.
    void select_all(int n);
    void select_none();
};

// The card an arrow key moves to by step from the current card (card 0 when
// there is none), within the n cards; none without cards.
std::optional<int> arrow_target(const std::optional<int> &current, int step, int n);

// Numbering from a chosen card, for the user's orientation only.
struct CardNumbering {
    std::optional<int> start_page_index;
    int start_page_num = 1;

    // The top bar of card i: off when i is the start, else i becomes the start with 1.
    void toggle_at(int i);
    void start_at(int i, int number);
    void reset_numbering();
};

// How a card's top bar and number label read.
struct CardTexts {
    enum Look { Off, Start, After, Before };
    Look look = Off;
    QString label_part;   // "TRANG 5", "Bìa 2"; empty while numbering is off
    QString top_bar;
};
CardTexts card_texts(const CardNumbering &numbering, int i);
// "Trang đơn 4  •  [TRANG 2] • [Lưu 1 lần]" and the like.
QString card_number_text(const QString &kind_word, int i, const CardNumbering &numbering, int saved_count);

// The views of the picker.
inline constexpr booklet::OutputMode PICK_SINGLE = booklet::OutputMode::SinglePages;
inline constexpr booklet::OutputMode PICK_SPREADS = booklet::OutputMode::PairedSpreads;

// "Trang đơn" or "Trang đôi".
QString card_kind_word(booklet::OutputMode view);
QString picker_header_text(int pages, booklet::OutputMode view);
QString selection_count_text(int selected, int pages);

// The card facing card i in the booklet's spreads (single-page view), or -1:
// with the cover 1-2, 3-4, ... (card 0 alone), without it 0-1, 2-3, ...
int facing_partner(int card, bool cover_first);

// The booklet pages (the cards of the single-page view, from 0) each of the
// cards of view shows: one each in the single-page view; in the spread view
// the two that face each other, the cover alone with cover_first.
std::vector<std::vector<int>> card_pages(int cards, booklet::OutputMode view, bool cover_first);

// The pages an export writes, in order, for the selected cards of `cards`:
// in the single-page view a selected card and its selected partner make one spread.
std::vector<booklet::SelectionPage> export_plan(const std::set<int> &selected, int cards, booklet::OutputMode view,
                                                bool cover_first);
