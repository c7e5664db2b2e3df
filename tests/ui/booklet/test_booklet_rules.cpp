// What the booklet dialog and the page picker derive from their controls.
#include "ui/booklet/booklet_choices.h"
#include "ui/booklet/page_pick_rules.h"
#include "support/helpers.h"

#include <QLine>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace bk = booklet;

// Builds a PdfInfo whose only set field is suggested_split_mode, the one field these tests vary;
// every other field keeps its default.
bk::PdfInfo info_suggesting(bk::ResolvedSplitMode split)
{
    bk::PdfInfo info;
    info.suggested_split_mode = split;
    return info;
}

// portrait is read input that suggests a top/bottom cut, and landscape is read input that suggests
// a left/right cut; both feed build_processing_options and input_summary below.
const std::optional<bk::PdfInfo> portrait = info_suggesting(bk::ResolvedSplitMode::TopBottom);
const std::optional<bk::PdfInfo> landscape = info_suggesting(bk::ResolvedSplitMode::LeftRight);

}  // namespace

TEST(BookletOptions, ControlsMapToTheEngine)
{
    // Each row is one control change. change edits default BookletControls, info is what was read
    // from the input (or nothing), and expect edits a default ProcessingOptions into the wanted
    // result; an empty change or expect means the defaults.
    struct Case {
        const char *name;
        std::function<void(BookletControls &)> change;
        std::optional<bk::PdfInfo> info;
        std::function<void(bk::ProcessingOptions &)> expect;   // from the defaults below
    };
    // The rows show that the cover turn follows the effective top/bottom cut. A portrait
    // suggestion under auto, or an explicit TopBottom even with nothing read, brings
    // Rotate90Counterclockwise. A left/right cut, chosen or suggested, and unread input under auto
    // keep the default.
    const std::vector<Case> cases = {
        {"portrait auto", {}, portrait,
         [](bk::ProcessingOptions &o) { o.cover_rotation_mode = bk::CoverRotationMode::Rotate90Counterclockwise; }},
        {"landscape auto", {}, landscape, {}},
        {"no input read", {}, std::nullopt, {}},
        {"left/right on portrait", [](BookletControls &c) { c.split_mode = bk::SplitMode::LeftRight; }, portrait,
         [](bk::ProcessingOptions &o) { o.split_mode = bk::SplitMode::LeftRight; }},
        {"top/bottom unread", [](BookletControls &c) { c.split_mode = bk::SplitMode::TopBottom; }, std::nullopt,
         [](bk::ProcessingOptions &o) {
             o.split_mode = bk::SplitMode::TopBottom;
             o.cover_rotation_mode = bk::CoverRotationMode::Rotate90Counterclockwise;
         }},
        {"no cover, right first, single, ADF off",
         [](BookletControls &c) {
             c.keep_first_intact = false, c.half_order = bk::HalfOrder::RightFirst;
             c.output_mode = bk::OutputMode::SinglePages;
             c.auto_rotate_back = false;
         },
         landscape,
         [](bk::ProcessingOptions &o) {
             // Keeping the first sheet whole, the half order and the output mode each map one to
             // one onto the engine field of the same meaning.
             o.keep_first_source_page_intact = false, o.half_order = bk::HalfOrder::RightFirst;
             o.output_mode = bk::OutputMode::SinglePages;
             // Turning the ADF option off reaches the engine as rotation_mode None, not as a flag
             // of its own.
             o.rotation_mode = bk::RotationMode::None;
         }},
        // A right turn is the engine's 270 ("counterclockwise"), a left turn its 90.
        {"turn 90", [](BookletControls &c) { c.rotation_degree = 90; }, landscape,
         [](bk::ProcessingOptions &o) { o.post_rotation_mode = bk::PostRotationMode::Counterclockwise; }},
        {"turn 180", [](BookletControls &c) { c.rotation_degree = 180; }, landscape,
         [](bk::ProcessingOptions &o) { o.post_rotation_mode = bk::PostRotationMode::Rotate180; }},
        {"turn 270", [](BookletControls &c) { c.rotation_degree = 270; }, landscape,
         [](bk::ProcessingOptions &o) { o.post_rotation_mode = bk::PostRotationMode::Clockwise; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BookletControls controls;
        if (c.change)
            c.change(controls);
        // The expectation starts from the engine's defaults plus allow_nonstandard_page_count,
        // which every row must see set; a row's expect then overwrites only the fields it changes.
        bk::ProcessingOptions expected;
        expected.allow_nonstandard_page_count = true;
        if (c.expect)
            c.expect(expected);
        const bk::ProcessingOptions o = build_processing_options(controls, c.info);
        // The seven fields a row can change are compared one by one, and the checks after them
        // hold for every row.
        EXPECT_EQ(o.split_mode, expected.split_mode);
        EXPECT_EQ(o.keep_first_source_page_intact, expected.keep_first_source_page_intact);
        EXPECT_EQ(o.cover_rotation_mode, expected.cover_rotation_mode);
        EXPECT_EQ(o.half_order, expected.half_order);
        EXPECT_EQ(o.output_mode, expected.output_mode);
        EXPECT_EQ(o.rotation_mode, expected.rotation_mode);
        EXPECT_EQ(o.post_rotation_mode, expected.post_rotation_mode);
        EXPECT_TRUE(o.allow_nonstandard_page_count);
        // Fields that no control reaches keep fixed values: the cut at 50 percent, the last source
        // page not kept whole, and no content page range.
        EXPECT_EQ(o.cut_percent, 50.0);
        EXPECT_FALSE(o.keep_last_source_page_intact);
        EXPECT_FALSE(o.content_page_start || o.content_page_end);
        // Every mapping must also pass the engine's own validate, so no control combination
        // produces options the engine refuses.
        EXPECT_NO_THROW(o.validate());
    }
}

TEST(BookletOptions, TurnsWrapAround)
{
    // add_turn adds degrees and wraps at 360. Four quarter turns from 0 come back to 0, which maps
    // to the Auto post-rotation rather than a turn, and 270 plus 180 is 450, which wraps to 90.
    EXPECT_EQ(add_turn(0, 270), 270);
    int degree = 0;
    for (int i = 0; i < 4; ++i)
        degree = add_turn(degree, 90);
    EXPECT_EQ(degree, 0);
    EXPECT_EQ(post_rotation_for_degree(degree), bk::PostRotationMode::Auto);
    EXPECT_EQ(add_turn(270, 180), 90);
}

TEST(BookletOptions, ScanMarking)
{
    // k is the zero-based index of the scan shown out of 4, w and h are that scan's size, frame
    // and top_bottom are the marking expected, and info is its exact caption.
    struct Case {
        const char *name;
        std::function<void(BookletControls &)> change;
        int k, w, h;
        bool frame, top_bottom;
        const char *info;
        bool landscape_input = false;   // the first scan 600 x 400, else 400 x 600
    };
    const auto no_cover = [](BookletControls &c) { c.keep_first_intact = false; };
    // With auto split, the cut on each scan follows that scan's own shape: the 600 x 400 scan
    // under portrait auto is cut left/right. An explicit mode overrides the shape. In these rows,
    // only the first scan with the cover kept gets a frame instead of a cut.
    const std::vector<Case> cases = {
        {"cover", {}, 0, 400, 600, true, false, "Trang scan 1 / 4 (TỜ BÌA ĐẦU TIÊN - GIỮ NGUYÊN)"},
        {"cover off", no_cover, 0, 400, 600, false, true, "Trang scan 1 / 4"},
        {"portrait auto, back side", {}, 1, 400, 600, false, true, "Trang scan 2 / 4 (Tự xoay 180° mặt sau ADF)"},
        {"portrait turned a quarter", {}, 2, 600, 400, false, false, "Trang scan 3 / 4"},
        {"told top/bottom on landscape", [](BookletControls &c) { c.split_mode = bk::SplitMode::TopBottom; }, 2, 600,
         400, false, true, "Trang scan 3 / 4"},
        // Scans cut left/right are not turned against each other: no back side is said to be.
        {"told left/right on portrait", [](BookletControls &c) { c.split_mode = bk::SplitMode::LeftRight; }, 3, 400,
         600, false, false, "Trang scan 4 / 4"},
        {"landscape auto, back side", {}, 1, 600, 400, false, false, "Trang scan 2 / 4", true},
        {"told top/bottom on landscape, back side", [](BookletControls &c) { c.split_mode = bk::SplitMode::TopBottom; },
         1, 600, 400, false, true, "Trang scan 2 / 4 (Tự xoay 180° mặt sau ADF)", true},
        {"ADF off", [](BookletControls &c) { c.auto_rotate_back = false; }, 3, 400, 600, false, true,
         "Trang scan 4 / 4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BookletControls controls;
        if (c.change)
            c.change(controls);
        // The first scan's split decides back turning for the whole file, so it is resolved from
        // the chosen mode and the first scan's size (600 x 400 or 400 x 600), not from the scan
        // under test.
        const bk::ResolvedSplitMode first_split =
            bk::resolve_split_mode(controls.split_mode, c.landscape_input ? 600 : 400, c.landscape_input ? 400 : 600);
        // Back sides count as turned only when the engine would turn them for these options with
        // nothing read. The rows show the 180° caption suffix on odd k exactly when this holds,
        // which needs ADF on and a top/bottom first split.
        const bool back_turned = engine_turns_back_sides(build_processing_options(controls, {}), first_split);
        // scan_marking gets scan k of 4 with this scan's own size, so its cut direction can differ
        // from the first scan's.
        const ScanMarking m = scan_marking(controls, c.k, 4, c.w, c.h, back_turned);
        EXPECT_EQ(m.cover_frame, c.frame);
        EXPECT_EQ(m.info, QString::fromUtf8(c.info));
        if (c.frame) {
            // The cover frame is inset 2 pixels on each side: on a 400 x 600 scan it runs from (2,
            // 2) to (397, 597). A framed scan has no cut line to check.
            EXPECT_EQ(QRect(QPoint(m.x0, m.y0), QPoint(m.x1, m.y1)), QRect(QPoint(2, 2), QPoint(c.w - 3, c.h - 3)));
            EXPECT_EQ(m.detail, "📌 Tờ 1 được giữ nguyên 100% làm Bìa ngoài, không bị cắt đôi!");
            continue;
        }
        EXPECT_EQ(m.top_bottom, c.top_bottom);
        // The cut halves the scan. Top/bottom is the horizontal line at h / 2 across the full
        // width, e.g. (0, 300) to (400, 300) on 400 x 600; left/right is the vertical line at w /
        // 2.
        const QLine expected = c.top_bottom ? QLine(0, c.h / 2, c.w, c.h / 2) : QLine(c.w / 2, 0, c.w / 2, c.h);
        EXPECT_EQ(QLine(m.x0, m.y0, m.x1, m.y1), expected);
        // The detail caption names the cut direction and the 1-based scan number, k + 1.
        EXPECT_EQ(m.detail, QStringLiteral("📍 Đường cắt màu đỏ %1 chia đôi tờ scan %2")
                                .arg(c.top_bottom ? "ngang ở giữa (Top/Bottom)" : "dọc ở giữa (Left/Right)")
                                .arg(c.k + 1));
    }
}

TEST(BookletOptions, PagesNamesAndTexts)
{
    // shown_result_page keeps the page inside the result's range: page 7 of 3 becomes the last,
    // index 2, an in-range 1 stays as it is, and with no pages it gives 0.
    EXPECT_EQ(shown_result_page(7, 3), 2);
    EXPECT_EQ(shown_result_page(1, 3), 1);
    EXPECT_EQ(shown_result_page(4, 0), 0);

    QTemporaryDir dir;
    // A name without an extension gets _001 and .pdf. An existing extension keeps its case, with
    // the number put before it, and a name whose _001 is taken moves on to _002.
    EXPECT_EQ(chosen_save_path(dir.filePath("ketqua")), dir.filePath("ketqua_001.pdf"));
    EXPECT_EQ(chosen_save_path(dir.filePath("KQ.PDF")), dir.filePath("KQ_001.PDF"));
    testutil::touch(dir.filePath("KQ_001.PDF"));
    EXPECT_EQ(chosen_save_path(dir.filePath("KQ.PDF")), dir.filePath("KQ_002.PDF"));

    // The summary names the split detected from the read info; with nothing read it reports
    // Left/Right, matching the auto default for unread input above.
    EXPECT_EQ(input_summary("so.pdf", 8, portrait),
              "File scan gốc: so.pdf (8 trang scan 2 mặt - Nhận diện: Dạng Dọc (Top/Bottom))");
    EXPECT_EQ(input_summary("a3.pdf", 2, std::nullopt),
              "File scan gốc: a3.pdf (2 trang scan 2 mặt - Nhận diện: Dạng Ngang (Left/Right))");
}

TEST(PagePicker, ClicksShiftRangesAndArrows)
{
    CardSelection s;
    // Resetting to zero pages leaves nothing selected and neither index set; any other count
    // starts with only page 0 selected.
    s.reset_pages(0);
    EXPECT_TRUE(s.selected_pages.empty());
    EXPECT_FALSE(s.last_clicked_idx || s.start_anchor_idx);
    s.reset_pages(20);
    EXPECT_EQ(s.selected_pages, (std::set<int>{0}));

    // A plain click sets the anchor. Shift extends from the anchor to the clicked page and
    // replaces the selection, so going from 7 back to 4 drops 5 to 7 while the anchor stays at 2.
    s.click(2, false, false);
    s.click(7, true, false);
    EXPECT_EQ(s.selected_pages, (std::set<int>{2, 3, 4, 5, 6, 7}));
    s.click(4, true, false);
    EXPECT_EQ(s.selected_pages, (std::set<int>{2, 3, 4}));
    EXPECT_EQ(s.start_anchor_idx, 2);
    EXPECT_EQ(s.last_clicked_idx, 4);
    // Shift with Ctrl gives 2 through 12, eleven pages, with the earlier 2 to 4 inside them.
    s.click(12, true, true);
    EXPECT_EQ(s.selected_pages.size(), 11u);   // 2 to 12
    s.click(5, false, true);                   // Ctrl toggles and moves the anchor
    EXPECT_FALSE(s.selected_pages.count(5));
    EXPECT_EQ(s.start_anchor_idx, 5);
    // Shift from the new anchor 5 back to 1 replaces everything with 1 to 5, putting 5 back even
    // though Ctrl had just removed it.
    s.click(1, true, false);
    EXPECT_EQ(s.selected_pages, (std::set<int>{1, 2, 3, 4, 5}));

    // select_all changes the set and clears last_clicked_idx, but the anchor stays at 5.
    s.select_all(20);
    EXPECT_EQ(s.selected_pages.size(), 20u);
    EXPECT_FALSE(s.last_clicked_idx);
    EXPECT_EQ(s.start_anchor_idx, 5);
    s.select_none();
    EXPECT_TRUE(s.selected_pages.empty());

    // arrow_target clamps the moved position into 0 to count - 1 (2 - 5 gives 0, and 17 + 5 gives
    // 19). It moves from 0 when nothing is current and gives no target when there are no pages.
    EXPECT_EQ(arrow_target(2, -5, 20), 0);
    EXPECT_EQ(arrow_target(17, 5, 20), 19);
    EXPECT_EQ(arrow_target(std::nullopt, 1, 20), 1);
    EXPECT_EQ(arrow_target(3, 1, 0), std::nullopt);
}

TEST(PagePicker, Numbering)
{
    CardNumbering n;
    // With no start set, a card's bar offers to make it page 1, and card_number_text numbers the
    // card by index + 1.
    EXPECT_EQ(card_texts(n, 3).top_bar, "📍 Đặt đây là Trang 1");
    EXPECT_EQ(card_number_text("Trang đơn", 3, n, 0), "Trang đơn 4");
    // start_at(3, 5) makes card 3 page 5. Later cards count up from it (card 4 is 6), earlier ones
    // get the other label numbered by their own index + 1, and each card's look is Before, Start
    // or After.
    n.start_at(3, 5);
    EXPECT_EQ(card_texts(n, 3).top_bar, "🚩 TRANG 5");
    EXPECT_EQ(card_texts(n, 4).top_bar, "Trang 6");
    EXPECT_EQ(card_texts(n, 2).top_bar, "Bìa 3");
    EXPECT_EQ(card_texts(n, 3).look, CardTexts::Start);
    EXPECT_EQ(card_texts(n, 4).look, CardTexts::After);
    EXPECT_EQ(card_texts(n, 2).look, CardTexts::Before);
    // A non-zero last argument adds a third bracket showing that count. Card 4 is the fifth card
    // and booklet page 6, and card 0 before the start gets its label bracket instead.
    EXPECT_EQ(card_number_text("Trang đôi", 4, n, 2), "Trang đôi 5  •  [TRANG 6] • [Lưu 2 lần]");
    EXPECT_EQ(card_number_text("Trang đơn", 0, n, 0), "Trang đơn 1  •  [Bìa 1]");

    n.toggle_at(3);   // the start card's bar turns numbering off, keeping the number
    EXPECT_FALSE(n.start_page_index);
    EXPECT_EQ(n.start_page_num, 5);
    // Toggling on any other card starts numbering there, from 1.
    n.toggle_at(6);
    EXPECT_EQ(n.start_page_index, 6);
    EXPECT_EQ(n.start_page_num, 1);
    n.reset_numbering();
    EXPECT_FALSE(n.start_page_index);
    EXPECT_EQ(n.start_page_num, 1);

    EXPECT_EQ(picker_header_text(7, PICK_SINGLE), "📋 CHỌN TRANG CHỈ ĐỊNH — Tổng cộng 7 trang đơn (1 bên)");
    EXPECT_EQ(picker_header_text(4, PICK_SPREADS), "📋 CHỌN TRANG CHỈ ĐỊNH — Tổng cộng 4 trang đôi ghép");
    EXPECT_EQ(selection_count_text(2, 7), "Đã chọn: 2 / 7 trang");
}

TEST(PagePicker, FacingHalvesAreJoined)
{
    using P = std::vector<bk::SelectionPage>;
    // export_plan turns a set of card indices among 7 into the groups to save. In the single view,
    // facing halves that are both selected are joined into one group; otherwise each index stands
    // alone, and the spreads view copies each index as its own group.
    struct Case {
        const char *name;
        std::set<int> selected;
        bk::OutputMode view;
        bool cover;
        P expected;
    };
    const std::vector<Case> cases = {
        {"cover: 1 and 2 face", {1, 2}, PICK_SINGLE, true, {{1, 2}}},
        {"cover: 2 and 3 do not", {2, 3}, PICK_SINGLE, true, {{2}, {3}}},
        {"cover: 0 stands alone", {0, 1}, PICK_SINGLE, true, {{0}, {1}}},
        {"cover: a spread and a single", {1, 2, 5}, PICK_SINGLE, true, {{1, 2}, {5}}},
        {"cover: partner past the end", {6}, PICK_SINGLE, true, {{6}}},
        {"no cover: 0 and 1 face", {0, 1}, PICK_SINGLE, false, {{0, 1}}},
        {"no cover: 1 alone", {1}, PICK_SINGLE, false, {{1}}},
        {"spreads copied", {0, 1, 2}, PICK_SPREADS, true, {{0}, {1}, {2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(export_plan(c.selected, 7, c.view, c.cover), c.expected);
    }
    // facing_partner pairs 1 with 2, 3 with 4 and so on when the cover stands alone, so the cover,
    // 0, has none (-1); without a cover the pairs start with 0 and 1.
    EXPECT_EQ(facing_partner(0, true), -1);
    EXPECT_EQ(facing_partner(3, true), 4);
    EXPECT_EQ(facing_partner(4, true), 3);
    EXPECT_EQ(facing_partner(2, false), 3);
    EXPECT_EQ(facing_partner(3, false), 2);

    // The booklet pages each card shows, by which saves are counted in either view.
    using Pages = std::vector<std::vector<int>>;
    // In the single view each card shows one page. In spreads with the cover alone the first card
    // holds 0 and each later card a pair; without the cover every card is a pair counted from 0.
    EXPECT_EQ(card_pages(3, PICK_SINGLE, true), (Pages{{0}, {1}, {2}}));
    EXPECT_EQ(card_pages(4, PICK_SPREADS, true), (Pages{{0}, {1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(card_pages(3, PICK_SPREADS, false), (Pages{{0, 1}, {2, 3}, {4, 5}}));
}
