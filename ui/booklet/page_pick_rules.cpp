/*
 * Holds the page picker's rules without any widgets. A CardSelection keeps the selected card
 * indices, a current card and a Shift anchor; arrow_target moves the current card; CardNumbering
 * and card_texts label every card relative to a chosen start card. facing_partner pairs single
 * pages into booklet spreads: card_pages uses it to list the single pages each card shows, and
 * export_plan uses it to join selected facing pages back into one output spread. The remaining
 * helpers build the header, count and card label texts. Every index here is zero-based; only the
 * shown labels add one.
 */
#include "ui/booklet/page_pick_rules.h"

#include <algorithm>

// Clears everything first. With n of zero or less the selection stays empty and there is no
// current card or anchor; otherwise card 0 is selected and becomes both.
void CardSelection::reset_pages(int n)
{
    selected_pages.clear();
    last_clicked_idx.reset();
    start_anchor_idx.reset();
    if (n > 0) {
        selected_pages.insert(0);
        last_clicked_idx = 0;
        start_anchor_idx = 0;
    }
}

void CardSelection::click(int i, bool shift, bool ctrl)
{
    if (shift) {
        // The fixed end of the range is the anchor, else the last clicked card, else card 0.
        const int from = start_anchor_idx.value_or(last_clicked_idx.value_or(0));
        // Plain Shift replaces the selection with the range; Ctrl+Shift adds the range to what is
        // already selected.
        if (!ctrl)
            selected_pages.clear();
        // The range is inclusive and may run either way: with anchor 2, a click on 5 selects 2..5
        // and a click on 0 selects 0..2.
        for (int c = std::min(from, i); c <= std::max(from, i); ++c)
            selected_pages.insert(c);
        // Only the current card moves. The anchor stays, so repeated Shift clicks all measure from
        // the same card.
        last_clicked_idx = i;
        return;
    }
    if (ctrl) {
        // erase returns how many it removed, so a card that was not selected is inserted instead;
        // Ctrl therefore toggles one card.
        if (!selected_pages.erase(i))
            selected_pages.insert(i);
    } else {
        selected_pages = {i};
    }
    // Every click without Shift makes i both the current card and the new anchor.
    last_clicked_idx = i;
    start_anchor_idx = i;
}

void CardSelection::select_all(int n)
{
    selected_pages.clear();
    for (int i = 0; i < n; ++i)
        selected_pages.insert(i);
    // The anchor is kept, so a Shift click after this still ranges from the old anchor.
    last_clicked_idx.reset();
}

void CardSelection::select_none()
{
    selected_pages.clear();
    last_clicked_idx.reset();
}

std::optional<int> arrow_target(const std::optional<int> &current, int step, int n)
{
    if (n <= 0)
        return std::nullopt;
    // A missing current card counts as card 0, and the result is clamped to 0..n-1. With n 5,
    // current 4 and step 1 it stays 4; with no current card and step 1 it is 1.
    return std::clamp(current.value_or(0) + step, 0, n - 1);
}

void CardNumbering::toggle_at(int i)
{
    // Comparing the optional with i is true only when a start is set and equals i. Clicking the
    // start card again turns numbering off; any other card starts numbering there at 1.
    if (start_page_index == i)
        start_page_index.reset();
    else
        start_at(i, 1);
}

void CardNumbering::start_at(int i, int number)
{
    start_page_index = i;
    start_page_num = number;
}

void CardNumbering::reset_numbering()
{
    start_page_index.reset();
    start_page_num = 1;
}

CardTexts card_texts(const CardNumbering &numbering, int i)
{
    CardTexts t;
    // Without a start every card keeps look Off and an empty label_part, and shows only the top
    // bar's invitation.
    if (!numbering.start_page_index) {
        t.top_bar = QStringLiteral("📍 Đặt đây là Trang 1");
        return t;
    }
    const int s = *numbering.start_page_index, m = numbering.start_page_num;
    if (i == s) {
        t.look = CardTexts::Start;
        t.label_part = QStringLiteral("TRANG %1").arg(m);
        t.top_bar = QStringLiteral("🚩 TRANG %1").arg(m);
    } else if (i > s) {
        t.look = CardTexts::After;
        t.label_part = QStringLiteral("TRANG %1").arg(m + i - s);
        t.top_bar = QStringLiteral("Trang %1").arg(m + i - s);
    } else {
        t.look = CardTexts::Before;
        t.label_part = QStringLiteral("Bìa %1").arg(i + 1);
        t.top_bar = t.label_part;
    }
    return t;
}

QString card_number_text(const QString &kind_word, int i, const CardNumbering &numbering, int saved_count)
{
    // The card's own one-based position always comes first: kind word "Trang đơn" and i 3 give
    // "Trang đơn 4".
    QString text = QStringLiteral("%1 %2").arg(kind_word).arg(i + 1);
    // The numbering label is appended only while a start is set, and the save count only when it
    // is positive.
    if (numbering.start_page_index)
        text += QStringLiteral("  •  [%1]").arg(card_texts(numbering, i).label_part);
    if (saved_count > 0)
        text += QStringLiteral(" • [Lưu %1 lần]").arg(saved_count);
    return text;
}

QString card_kind_word(booklet::OutputMode view)
{
    return view == PICK_SINGLE ? QStringLiteral("Trang đơn") : QStringLiteral("Trang đôi");
}

QString picker_header_text(int pages, booklet::OutputMode view)
{
    // The kind is lower-cased before it joins the header.
    const QString kind = view == PICK_SINGLE ? QStringLiteral("Trang Đơn (1 Bên)") : QStringLiteral("Trang Đôi Ghép");
    return QStringLiteral("📋 CHỌN TRANG CHỈ ĐỊNH — Tổng cộng %1 %2").arg(pages).arg(kind.toLower());
}

QString selection_count_text(int selected, int pages)
{
    return QStringLiteral("Đã chọn: %1 / %2 trang").arg(selected).arg(pages);
}

// With the cover, card 0 has no partner and each odd card pairs with the next even one (3 with 4,
// and 4 with 3). Without the cover, each even card pairs with the next odd one (2 with 3). A
// partner past the last card is not checked here.
int facing_partner(int card, bool cover_first)
{
    if (cover_first)
        return card == 0 ? -1 : (card % 2 == 1 ? card + 1 : card - 1);
    return card % 2 == 0 ? card + 1 : card - 1;
}

std::vector<std::vector<int>> card_pages(int cards, booklet::OutputMode view, bool cover_first)
{
    std::vector<std::vector<int>> out;
    for (int card = 0; card < cards; ++card) {
        if (view == PICK_SINGLE) {
            out.push_back({card});
            continue;
        }
        // First single page of the spread card. With the cover, card 0 is page 0 and card k ≥ 1
        // starts at 2k−1 (card 2 shows pages 3 and 4). Without the cover, card k starts at 2k
        // (card 2 shows pages 4 and 5).
        const int first = cover_first ? std::max(0, 2 * card - 1) : 2 * card;
        const int partner = facing_partner(first, cover_first);
        // facing_partner returns -1 only for the cover, so that card gets one page and every other
        // spread card gets two.
        out.push_back(partner > first ? std::vector<int>{first, partner} : std::vector<int>{first});
    }
    return out;
}

std::vector<booklet::SelectionPage> export_plan(const std::set<int> &selected, int cards, booklet::OutputMode view,
                                                bool cover_first)
{
    std::vector<booklet::SelectionPage> plan;
    // used keeps a page already written as a partner from being written again when the loop
    // reaches it.
    std::set<int> used;
    // std::set iterates in ascending order, so each pair is met at its lower page first; that is
    // why only partner > i is tried.
    for (const int i : selected) {
        // Indices outside 0..cards-1 are skipped.
        if (i < 0 || i >= cards || used.count(i))
            continue;
        used.insert(i);
        // Pages are joined again only in the single-page view; in the spread view each selected
        // card is written on its own.
        const int partner = view == PICK_SINGLE ? facing_partner(i, cover_first) : -1;
        // Both halves must be selected. With the cover, selecting 3 and 4 writes one spread {3,4};
        // selecting 3 alone writes {3}.
        if (partner > i && partner < cards && selected.count(partner)) {
            used.insert(partner);
            plan.push_back({i, partner});
        } else {
            plan.push_back({i});
        }
    }
    return plan;
}
