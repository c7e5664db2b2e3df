// What the size-reduction dialog shows, derived from its records and rules:
// number texts, status words, rule cells, file states, row cells, the view, the inspector
// and the texts after a run.

#include "pdf/sizing/size_run.h"
#include "ui/compressor/compressor_texts.h"
#include "ui/compressor/compressor_view.h"
#include "support/helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t MiB = 1048576;

// A valid report of pages of these sizes.
PageDetails report(const std::vector<std::int64_t> &sizes)
{
    PageDetails d;
    d.total_pages = static_cast<int>(sizes.size());
    d.page_sizes = sizes;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // The comparison is strict and page numbers are 1-based. Sizes {1000, MiB + 1, 1000, 1000,
        // MiB + 1} give over_pages {2, 5}. A page of exactly the limit is never listed.
        if (sizes[i] > MAX_PAGE_SIZE_BYTES)
            d.over_pages.push_back(static_cast<int>(i) + 1);
        d.max_page_size = std::max(d.max_page_size, sizes[i]);
    }
    // has_over_page is set from over_pages, so in these fixtures the flag and the list always
    // agree.
    d.has_over_page = !d.over_pages.empty();
    // valid is what separates a scanned report from invalid_report(), which leaves it at its
    // default.
    d.valid = true;
    d.summary_str = QStringLiteral("summary");
    return d;
}

// An unreadable report sets only summary_str. Its angle brackets let the inspector case check that
// the reason is HTML-escaped (&lt;hỏng&gt;).
PageDetails invalid_report()
{
    PageDetails d;
    d.summary_str = QStringLiteral("Lỗi đọc trang: <hỏng>");
    return d;
}

CompressionFileInfo info(std::int64_t size, std::optional<PageDetails> details, bool is_signed = false,
                         const QString &name = QStringLiteral("a.pdf"))
{
    CompressionFileInfo i;
    // Every fixture file lives under /d/, and rel_path and filename both equal the bare name. The
    // name cell's tooltip is expected to be this full path.
    i.file_path = QStringLiteral("/d/") + name;
    i.rel_path = name;
    i.filename = name;
    i.orig_size = size;
    i.page_details = std::move(details);
    i.is_signed = is_signed;
    return i;
}

// Builds a run result. The fixed ratio_str "-52.0%" is what the after-compression cell is expected
// to echo.
CompressionRowResult result(CompressionOutcome outcome, std::int64_t final_sz = 0,
                            std::optional<PageDetails> details = std::nullopt)
{
    CompressionRowResult r;
    r.outcome = outcome;
    r.final_sz = final_sz;
    r.page_details = std::move(details);
    r.ratio_str = QStringLiteral("-52.0%");
    // Only the compressed outcome gets a matching status; every other outcome gets none. This is
    // why the undo case builds its result by hand.
    r.status = outcome == CompressionOutcome::compressed ? CompressionStatus::compressed : CompressionStatus::none;
    r.output_path = QStringLiteral("/d/out.pdf");
    return r;
}

// Takes the file and result by value, so one base fixture can be reused with different results.
CompressionFileInfo with(CompressionFileInfo i, CompressionRowResult r)
{
    i.result = std::move(r);
    return i;
}

// The first flag is the 20 MB file rule and the second is the 1 MB page rule. PAGE_ONLY lets a 25
// MiB file pass, and its target text names only pages.
const CompressionRules BOTH{true, true};
const CompressionRules PAGE_ONLY{false, true};
const CompressionRules FILE_ONLY{true, false};
const CompressionRules NONE{false, false};

TEST(CompressionTexts, NumbersAsTheySayThem)
{
    // Percent text is clamped to 0–100 with one decimal. The bar value is tenths of a percent:
    // 33.333 gives 333 and 8.3 gives 83.
    const struct {
        double pct;
        const char *text;
        int bar;
    } percents[] = {{120, "100.0%", 1000}, {-5, "0.0%", 0}, {33.333, "33.3%", 333}, {8.3, "8.3%", 83}, {99.9, "99.9%", 999}};
    for (const auto &p : percents) {
        EXPECT_EQ(percent_text(p.pct), p.text) << p.pct;
        EXPECT_EQ(percent_bar_value(p.pct), p.bar) << p.pct;
    }
    // The clock shows minutes and seconds without rolling into hours, so 3600 s reads 60:00 and 75
    // s reads 01:15.
    EXPECT_EQ(clock_text(0), "⏱️ 00:00");
    EXPECT_EQ(clock_text(75), "⏱️ 01:15");
    EXPECT_EQ(clock_text(3600), "⏱️ 60:00");
}

// Every status a run gives, as the status cell words and colours it.
TEST(CompressionTexts, StatusWords)
{
    using S = CompressionStatus;
    // Each status maps to one text and one colour. none maps to an empty text and an empty colour,
    // so the cell stays blank.
    const struct {
        S status;
        const char *text;
        const char *color;
    } cases[] = {
        {S::none, "", ""},
        {S::compressed, "✅ Đã nén đạt quy định", "#047857"},
        {S::compressed_resign, "✅ Đã nén · cần ký lại", "#047857"},
        {S::kept, "✅ Đạt sẵn · giữ nguyên", "#047857"},
        {S::signed_kept, "🔏 Có chữ ký số · chưa nén", "#B45309"},
        {S::copied, "✅ Đạt sẵn · đã sao chép", "#059669"},
        {S::signed_copied, "🔏 Có chữ ký số · sao chép nguyên", "#B45309"},
        {S::same_size, "✅ Đạt quy định · giữ nguyên", "#2563EB"},
        {S::same_size_resign, "✅ Đã nén · cần ký lại", "#2563EB"},
        {S::grew, "⚠️ Tăng size", "#DC2626"},
        {S::restored, "↩ Đã khôi phục file gốc", "#1D4ED8"},
        {S::failed, "❌ Không nén đạt yêu cầu", "#DC2626"},
        {S::no_backup, "❌ Không tạo được bản sao lưu · giữ nguyên", "#DC2626"},
        {S::not_saved, "❌ Không ghi được file nén · giữ nguyên", "#DC2626"},
        {S::not_copied, "❌ Không sao chép được", "#DC2626"},
        {S::file_error, "❌ Lỗi khi xử lý file", "#DC2626"},
    };
    // The status text is streamed into each failure message, so a broken row names the case it
    // belongs to.
    for (const auto &c : cases) {
        const StatusWord word = status_word(c.status);
        EXPECT_EQ(word.text, QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(word.color, QString::fromUtf8(c.color)) << c.text;
    }
}

TEST(CompressionTexts, PageVerdictListsTheFirstFivePagesOver)
{
    struct Case {
        int total;
        std::vector<int> over;
        const char *verdict;
    };
    // At most five page numbers are listed; the rest are counted as "(+n)". With 7 pages over,
    // that is pages 1–5 and +2. With no page over, the verdict shows the largest page instead:
    // 2048 bytes reads 2.0 KB.
    const std::vector<Case> cases = {
        {10, {1, 2, 3, 4, 5, 6, 7}, "❌ 7/10 trang (>1MB: Trang 1, 2, 3, 4, 5... (+2))"},
        {8, {1, 2, 3, 4, 5, 6}, "❌ 6/8 trang (>1MB: Trang 1, 2, 3, 4, 5... (+1))"},
        {4, {2, 4}, "❌ 2/4 trang (>1MB: Trang 2, 4)"},
        {3, {}, "✅ Đạt (Max: 2.0 KB)"},
    };
    for (const Case &c : cases) {
        PageDetails d;
        d.valid = true;
        d.total_pages = c.total;
        d.over_pages = c.over;
        d.has_over_page = !c.over.empty();
        d.max_page_size = 2048;
        EXPECT_EQ(page_verdict_text(d), QString::fromUtf8(c.verdict));
    }
    // A report left invalid returns its summary_str unchanged as the verdict.
    PageDetails unreadable;
    unreadable.summary_str = QStringLiteral("Lỗi đọc trang: PDF không có trang");
    EXPECT_EQ(page_verdict_text(unreadable), unreadable.summary_str);
}

// A saving reads as what was saved; a growth says so.
TEST(CompressionTexts, SavingIsPositive)
{
    // The arguments are the original and final size. 1000 → 27 saves 973/1000, which is 97.3%.
    // Zero to zero must give 0.0% rather than a division by zero. A growth from 1000 to 1030
    // switches to the growth label with 3.0%.
    EXPECT_EQ(saving_text(1000, 27), QStringLiteral("Tiết kiệm: 97.3%"));
    EXPECT_EQ(saving_text(1000, 1000), QStringLiteral("Tiết kiệm: 0.0%"));
    EXPECT_EQ(saving_text(0, 0), QStringLiteral("Tiết kiệm: 0.0%"));
    EXPECT_EQ(saving_text(1000, 1030), QStringLiteral("Dung lượng tăng: 3.0%"));
}

TEST(CompressionTexts, FinishTitleOfEachRun)
{
    // A batch title depends on total_pdf, and zero gives the nothing-to-compress text. The branch
    // kind has its own title even with total_pdf left at its default.
    CompressionRunSummary batch;
    batch.total_pdf = 3;
    EXPECT_EQ(finish_title(batch), "🎉 ĐÃ NÉN XONG!");
    batch.total_pdf = 0;
    EXPECT_EQ(finish_title(batch), "Không có tệp nào để nén.");
    CompressionRunSummary branch;
    branch.kind = CompressionRunKind::branch;
    EXPECT_EQ(finish_title(branch), QStringLiteral("🎉 ĐÃ HOÀN THÀNH NÉN!"));
}

TEST(CompressionView, RuleCells)
{
    // The file rule passes at exactly MAX_20MB_BYTES and fails one byte above. The size is shown
    // in MB with two decimals.
    EXPECT_EQ(compressor::_file_rule_cell(MAX_20MB_BYTES).text, "✅ 20.00 MB");
    EXPECT_EQ(compressor::_file_rule_cell(MAX_20MB_BYTES).verdict, true);
    EXPECT_EQ(compressor::_file_rule_cell(MAX_20MB_BYTES + 1).verdict, false);
    EXPECT_TRUE(compressor::_file_rule_cell(MAX_20MB_BYTES + 1).text.startsWith("❌ "));

    // A null report means the scan has not finished, so there is no verdict (nullopt). An
    // unreadable report, by contrast, gives a false verdict.
    EXPECT_EQ(compressor::_page_rule_cell(nullptr).text, "⏳ Đang kiểm tra");
    EXPECT_FALSE(compressor::_page_rule_cell(nullptr).verdict.has_value());
    const PageDetails bad = invalid_report();
    EXPECT_EQ(compressor::_page_rule_cell(&bad).text, "Không đọc được");
    EXPECT_EQ(compressor::_page_rule_cell(&bad).verdict, false);
    // Twelve pages with indices 1 and 4 just over the limit, so the cell counts 2/12.
    std::vector<std::int64_t> sizes(12, 1000);
    sizes[1] = sizes[4] = MiB + 1;
    const PageDetails over = report(sizes);
    EXPECT_EQ(compressor::_page_rule_cell(&over).text, "❌ Có 2/12 trang");
    EXPECT_EQ(compressor::_page_rule_cell(&over).verdict, false);
    // A page of exactly MiB passes the rule, and its size reads 1.00 MB.
    const PageDetails fine = report({1000, MiB});
    EXPECT_EQ(compressor::_page_rule_cell(&fine).text, "✅ Không có (lớn nhất 1.00 MB)");
    EXPECT_EQ(compressor::_page_rule_cell(&fine).verdict, true);
}

TEST(CompressionView, FileStates)
{
    // These cases pin the order of _file_state. No report is Pending and an unreadable one is
    // Invalid. A compressed, kept or failed result decides the state. A signed-skipped or restored
    // result does not: such a file is judged again from its own size and pages, and only against
    // the ticked rules.
    const PageDetails small = report({1000});
    const PageDetails over = report({2 * MiB});
    const struct {
        const char *name;
        CompressionFileInfo file;
        CompressionRules rules;
        FileState state;
    } cases[] = {
        {"no report", info(10, std::nullopt), BOTH, FileState::Pending},
        {"unreadable", info(10, invalid_report()), BOTH, FileState::Invalid},
        {"compressed", with(info(25 * MiB, over), result(CompressionOutcome::compressed)), BOTH, FileState::Done},
        {"kept", with(info(10, small), result(CompressionOutcome::kept_ok)), BOTH, FileState::Done},
        {"compliant", info(10, small), BOTH, FileState::Ok},
        {"large, only the page rule", info(25 * MiB, small), PAGE_ONLY, FileState::Ok},
        {"page over, only the file rule", info(10, over), FILE_ONLY, FileState::Ok},
        {"signed, compliant", info(10, small, true), BOTH, FileState::Ok},
        {"failed", with(info(10, over), result(CompressionOutcome::failed)), BOTH, FileState::Failed},
        {"signed, page over", info(10, over, true), BOTH, FileState::Signed},
        {"signed skipped is judged again", with(info(10, over, true), result(CompressionOutcome::signed_skipped)),
         BOTH, FileState::Signed},
        {"restored is judged again", with(info(10, over), result(CompressionOutcome::restored)), BOTH,
         FileState::Need},
        {"large", info(25 * MiB, small), BOTH, FileState::Need},
    };
    // The case name is streamed into the failure message so a broken row is named.
    for (const auto &c : cases)
        EXPECT_EQ(compressor::_file_state(c.file, c.rules), c.state) << c.name;
}

TEST(CompressionView, RowCells)
{
    // Only the page rule: a large file with small pages is fine; its size is shown muted.
    RowCells cells = row_cells(info(25 * MiB, report({1000, 2000})), PAGE_ONLY, CompressorMode::batch);
    EXPECT_EQ(cells[COL_NAME].text, "a.pdf");
    EXPECT_EQ(cells[COL_NAME].tooltip, "/d/a.pdf");
    EXPECT_EQ(cells[COL_PAGES].text, "2");
    // The file cell still shows ❌ and the size when its rule is unticked. Only the colour turns
    // muted, and the tooltip says why it is not judged.
    EXPECT_EQ(cells[COL_RULE_FILE].text, "❌ 25.00 MB");
    EXPECT_EQ(cells[COL_RULE_FILE].color, palette::_C_MUTED);
    EXPECT_EQ(cells[COL_RULE_FILE].tooltip, "Không tick 'Giảm dung lượng PDF trên 20 MB' nên không xét");
    EXPECT_EQ(cells[COL_STATUS].text, "✅ Đạt yêu cầu");
    EXPECT_EQ(cells[COL_STATUS].color, palette::_C_OK);
    // With no result the after column shows a centred dash. After a run it turns right-aligned, as
    // the later case checks.
    EXPECT_EQ(cells[COL_AFTER].text, "—");
    EXPECT_EQ(cells[COL_AFTER].align, CellAlign::Center);

    // Both rules: over both, pages 3 and 9 over; reasons file first, bold.
    std::vector<std::int64_t> sizes(10, 1000);
    // Indices 2 and 8 become pages 3 and 9 in the tooltip, because report() numbers pages from 1.
    sizes[2] = sizes[8] = 2 * MiB;
    cells = row_cells(info(25 * MiB, report(sizes)), BOTH, CompressorMode::batch);
    // Both reasons are joined with the file-size reason first. The status is bold in the primary
    // colour, marking the file as work to do.
    EXPECT_EQ(cells[COL_STATUS].text, "Cần nén · file trên 20 MB, có trang trên 1 MB");
    EXPECT_TRUE(cells[COL_STATUS].bold);
    EXPECT_EQ(cells[COL_STATUS].color, palette::_C_PRIMARY);
    EXPECT_EQ(cells[COL_RULE_PAGE].text, "❌ Có 2/10 trang");
    EXPECT_EQ(cells[COL_RULE_PAGE].color, palette::_C_BAD);
    EXPECT_EQ(cells[COL_RULE_PAGE].tooltip, "Các trang trên 1 MB: 3, 9");
    EXPECT_EQ(cells[COL_RULE_FILE].color, palette::_C_BAD);

    // The same with the page rule off: muted, the note joined after the pages.
    cells = row_cells(info(25 * MiB, report(sizes)), FILE_ONLY, CompressorMode::batch);
    // With the page rule off, the page list is still given. The "not ticked" note is appended
    // after it with a middle dot.
    EXPECT_EQ(cells[COL_RULE_PAGE].color, palette::_C_MUTED);
    EXPECT_EQ(cells[COL_RULE_PAGE].tooltip,
              "Các trang trên 1 MB: 3, 9 · Không tick 'Giảm dung lượng trang trên 1 MB' nên không xét");

    // Pending and unreadable.
    cells = row_cells(info(10, std::nullopt), BOTH, CompressorMode::batch);
    // A pending file shows an ellipsis for its page count. An unreadable one shows "-" in both the
    // page and rule cells.
    EXPECT_EQ(cells[COL_PAGES].text, "…");
    EXPECT_EQ(cells[COL_RULE_PAGE].color, palette::_C_MUTED);
    EXPECT_EQ(cells[COL_STATUS].text, "⏳ Đang kiểm tra");
    cells = row_cells(info(10, invalid_report()), BOTH, CompressorMode::batch);
    EXPECT_EQ(cells[COL_PAGES].text, "-");
    EXPECT_EQ(cells[COL_RULE_FILE].text, "-");
    EXPECT_EQ(cells[COL_STATUS].text, "⚠️ Không đọc được file");
    EXPECT_EQ(cells[COL_STATUS].color, palette::_C_BAD);

    // A signed file that needs work; a compliant one in branch mode.
    cells = row_cells(info(10, report({2 * MiB}), true), BOTH, CompressorMode::single);
    // A signed file over the page limit gets its own bold status in single mode rather than the
    // plain needs-compression reasons.
    EXPECT_EQ(cells[COL_STATUS].text, "🔏 Cần nén · có chữ ký số");
    EXPECT_TRUE(cells[COL_STATUS].bold);
    // In branch mode a compliant file is labelled as only being copied.
    EXPECT_EQ(row_cells(info(10, report({1})), BOTH, CompressorMode::branch)[COL_STATUS].text,
              "✅ Đạt · chỉ sao chép");

    // After a compression the rule cells judge the result.
    cells = row_cells(with(info(25 * MiB, report(sizes)),
                           result(CompressionOutcome::compressed, 12 * MiB, report({900000, 800000}))),
                      BOTH, CompressorMode::batch);
    // The after cell joins final_sz (12 MiB → 12.00 MB) with ratio_str from result(). Its tooltip
    // is the output path.
    EXPECT_EQ(cells[COL_AFTER].text, "12.00 MB  (-52.0%)");
    EXPECT_EQ(cells[COL_AFTER].align, CellAlign::Right);
    EXPECT_EQ(cells[COL_AFTER].tooltip, "/d/out.pdf");
    // Once a result exists, the rule cells judge the result's pages (900000 and 800000, both under
    // MiB) and its final size of 12 MiB, not the original 25 MiB.
    EXPECT_EQ(cells[COL_RULE_PAGE].color, palette::_C_OK);
    EXPECT_EQ(cells[COL_RULE_FILE].text, "✅ 12.00 MB");
    EXPECT_EQ(cells[COL_STATUS].text, "✅ Đã nén đạt quy định");

    // After an undo.
    CompressionRowResult restored;
    // Set by hand because result() would give a restored outcome the status none.
    restored.outcome = CompressionOutcome::restored;
    restored.status = CompressionStatus::restored;
    const CompressionFileInfo back = with(info(25 * MiB, report({1})), restored);
    cells = row_cells(back, BOTH, CompressorMode::batch);
    EXPECT_EQ(cells[COL_STATUS].text, "↩ Đã khôi phục file gốc");
    EXPECT_EQ(cells[COL_STATUS].color, palette::_C_INFO);
    // After an undo the status cell reports the restore, but the state is judged again from the
    // original 25 MiB, so the file needs work once more.
    EXPECT_EQ(compressor::_file_state(back, BOTH), FileState::Need);
}

TEST(CompressionView, BadgesButtonsAndBanner)
{
    const PageDetails small = report({1000});
    const PageDetails over = report({2 * MiB});

    // Nothing listed.
    CompressorView v = derive_view({}, 0, BOTH, CompressorMode::single, false);
    // With an empty list both badges and the summary have nothing to count. The run button is
    // disabled and an info banner asks the user to choose a file.
    EXPECT_EQ(v.file_badge.text, "Chưa có file");
    EXPECT_EQ(v.summary, "");
    EXPECT_EQ(v.run_button.text, "⚡  Nén file chưa đạt");
    EXPECT_FALSE(v.run_button.enabled);
    ASSERT_TRUE(v.banner);
    EXPECT_EQ(v.banner->kind, BannerKind::info);
    EXPECT_EQ(v.banner->text, "Chọn một file PDF (hoặc kéo thả vào cửa sổ) để kiểm tra dung lượng.");
    // The empty-list hint differs by mode; branch mode asks for a folder.
    EXPECT_EQ(derive_view({}, 0, BOTH, CompressorMode::branch, false).banner->text,
              "Chọn thư mục Chi bộ để kiểm tra toàn bộ hồ sơ Đảng viên.");

    // A mix: one large, one signed with a page over, one compliant, one unreadable.
    const CompressionFileList mix = {info(25 * MiB, small), info(10, over, true), info(10, small),
                                     info(10, invalid_report())};
    // The large file fails only the file badge and the signed file only the page badge. The
    // summary counts both as needing compression. The run button counts only the unsigned one, and
    // the signature button offers the signed one.
    v = derive_view(mix, 0, BOTH, CompressorMode::batch, false);
    EXPECT_EQ(v.file_badge.text, "❌ 1 file chưa đạt");
    EXPECT_EQ(v.file_badge.verdict, false);
    EXPECT_EQ(v.page_badge.text, "❌ 1 file chưa đạt");
    EXPECT_EQ(v.run_button.text, "⚡  Nén 1 file chưa đạt");
    EXPECT_TRUE(v.run_button.enabled);
    EXPECT_TRUE(v.signature_button.shown);
    EXPECT_TRUE(v.signature_button.enabled);
    EXPECT_EQ(v.signature_button.text, "🔏  Gỡ chữ ký số & nén 1 file");
    EXPECT_EQ(v.summary, "<b>4</b> file PDF  ·  <span style=\"color:#047857;\"><b>1</b> đạt</span>  ·  "
                         "<span style=\"color:#DC2626;\"><b>2</b> cần nén</span>  ·  <b>1</b> có chữ ký số  ·  "
                         "<b>1</b> không đọc được");
    ASSERT_TRUE(v.banner);
    EXPECT_EQ(v.banner->kind, BannerKind::warn);
    EXPECT_EQ(v.banner->text, "Có <b>2</b> file chưa đạt yêu cầu (1 file trên 20 MB, 1 file có trang trên 1 MB). "
                              "1 file có chữ ký số — nén sẽ làm mất chữ ký, cần ký lại sau.");
    // The last argument adds signed files. Without it only row 0 is chosen; with it row 1 joins
    // too. The unreadable row is never chosen.
    EXPECT_EQ(rows_to_compress(mix, BOTH, false), (std::vector<int>{0}));
    EXPECT_EQ(rows_to_compress(mix, BOTH, true), (std::vector<int>{0, 1}));
    EXPECT_EQ(first_row_to_select(mix, BOTH), 0);

    // Branch mode: its own run button, the signature button with the count, the other files.
    v = derive_view(mix, 3, BOTH, CompressorMode::branch, false);
    // In branch mode the second argument counts files other than PDFs. They appear at the end of
    // the summary, and copying them alone is enough to enable the run, as the empty-list case
    // below shows.
    EXPECT_EQ(v.run_button.text, "⚡  Sao chép & nén sang thư mục _1MB");
    EXPECT_TRUE(v.run_button.enabled);
    EXPECT_TRUE(v.signature_button.shown);
    EXPECT_EQ(v.signature_button.text, "🔏  Sao chép, gỡ chữ ký số & nén (1)");
    EXPECT_TRUE(v.summary.endsWith("3 tệp khác sẽ được sao chép"));
    EXPECT_TRUE(derive_view({}, 3, BOTH, CompressorMode::branch, false).run_button.enabled);

    // No rule ticked.
    v = derive_view(mix, 0, NONE, CompressorMode::batch, false);
    // With no rule ticked, the badges read "not applied" and the run button asks for a tick. The
    // signature button is hidden and the banner warns.
    EXPECT_EQ(v.file_badge.text, "Không áp dụng");
    EXPECT_EQ(v.page_badge.text, "Không áp dụng");
    EXPECT_EQ(v.run_button.text, "Hãy tick ít nhất 1 yêu cầu");
    EXPECT_FALSE(v.run_button.enabled);
    EXPECT_FALSE(v.signature_button.shown);
    EXPECT_EQ(v.banner->kind, BannerKind::warn);

    // Busy: 7 of 10 pending; buttons off, no banner.
    CompressionFileList busy(10, info(25 * MiB, std::nullopt));
    // Only the first three files get a report; the other seven stay pending, so the view is busy.
    for (int i = 0; i < 3; ++i)
        busy[static_cast<std::size_t>(i)].page_details = small;
    v = derive_view(busy, 0, BOTH, CompressorMode::batch, false);
    // While busy, the buttons are off and no banner is shown. The summary ends with the scanned
    // count 3/10. The file badge counts only the three scanned files, though all ten are 25 MiB.
    EXPECT_TRUE(v.busy);
    EXPECT_FALSE(v.run_button.enabled);
    EXPECT_FALSE(v.banner);
    EXPECT_TRUE(v.summary.endsWith("đang kiểm tra 3/10"));
    EXPECT_EQ(v.file_badge.text, "❌ 3 file chưa đạt");
    // The last argument forces busy even when every file is scanned.
    EXPECT_TRUE(derive_view({info(10, small)}, 0, BOTH, CompressorMode::batch, true).busy);

    // All compliant; only unreadable.
    v = derive_view({info(10, small)}, 0, BOTH, CompressorMode::batch, false);
    // When every file passes, the run button and banner both say no compression is needed.
    EXPECT_EQ(v.run_button.text, "✅  Tất cả đã đạt yêu cầu");
    EXPECT_EQ(v.file_badge.text, "✅ Tất cả đạt");
    EXPECT_EQ(v.banner->text, "✅ Tất cả file đã đạt yêu cầu đã tick — không cần nén.");
    // A list with only unreadable files keeps the default run text but disables the button. The
    // banner turns bad and counts the unreadable files.
    v = derive_view({info(10, invalid_report())}, 0, BOTH, CompressorMode::batch, false);
    EXPECT_EQ(v.run_button.text, "⚡  Nén file chưa đạt");
    EXPECT_FALSE(v.run_button.enabled);
    EXPECT_EQ(v.banner->kind, BannerKind::bad);
    EXPECT_EQ(v.banner->text, "⚠️ Có 1 file không đọc được (có thể bị hỏng hoặc có mật khẩu).");
}

TEST(CompressionView, Inspector)
{
    // With no selection, the inspector shows a prompt.
    EXPECT_EQ(inspector_view(nullptr).text, "Chọn một file trong bảng để xem.");
    // A file name containing HTML checks that the bold title is escaped.
    const CompressionFileInfo pending = info(10, std::nullopt, false, QStringLiteral("<b>x</b>.pdf"));
    EXPECT_EQ(inspector_view(&pending).text, "<b>&lt;b&gt;x&lt;/b&gt;.pdf</b><br>⏳ Đang kiểm tra…");
    const CompressionFileInfo bad = info(10, invalid_report());
    EXPECT_EQ(inspector_view(&bad).text, "<b>a.pdf</b><br>Không đọc được file: Lỗi đọc trang: &lt;hỏng&gt;");
    // An unreadable file gives no page sizes to chart.
    EXPECT_TRUE(inspector_view(&bad).sizes.empty());

    // Pages 2 and 3 tie at 3 MiB, and the text names page 2, so the first of equally heavy pages
    // is reported. sizes holds one entry per page.
    const CompressionFileInfo over = info(10, report({1000, 3 * MiB, 3 * MiB}));
    const InspectorView view = inspector_view(&over);
    EXPECT_EQ(view.sizes.size(), 3u);
    EXPECT_EQ(view.text, "<b>a.pdf</b><br>3 trang · <span style=\"color:#DC2626;\"><b>2</b> trang vượt 1 MB</span>"
                         "<br>Nặng nhất: trang 2 (3.00 MB)");
    // After compression the inspector reads the result's report, and the title gains an
    // after-compression mark. The heaviest page is now page 2 at 2000 bytes, which reads 2.0 KB.
    const CompressionFileInfo after =
        with(over, result(CompressionOutcome::compressed, 5000, report({1000, 2000, 1500})));
    EXPECT_EQ(inspector_view(&after).text, "<b>a.pdf</b> (sau khi nén)<br>3 trang · <span style=\"color:#047857;\">Mọi "
                                           "trang đều ≤ 1 MB</span><br>Nặng nhất: trang 2 (2.0 KB)");
}

TEST(CompressionView, TextsAroundARun)
{
    // The target text lists only the ticked rules.
    EXPECT_EQ(compressor::_target_text(BOTH), "Mục tiêu: file ≤ 20 MB • mỗi trang ≤ 1 MB");
    EXPECT_EQ(compressor::_target_text(PAGE_ONLY), "Mục tiêu: mỗi trang ≤ 1 MB");
    // Surrounding spaces and trailing separators of either kind are trimmed before "_1MB" is
    // appended.
    EXPECT_EQ(branch_target_text(" /a/Chi bo 1/\\ "), "/a/Chi bo 1_1MB");
    // With no folder typed, the hint shows an escaped placeholder name.
    EXPECT_EQ(save_hint(CompressorMode::branch, false, ""),
              "Sao chép toàn bộ hồ sơ sang thư mục mới <b>&lt;tên Chi bộ&gt;_1MB</b> rồi nén trong bản sao; thư mục "
              "gốc giữ nguyên.");
    // Only the folder's last name is shown in the hint, HTML-escaped.
    EXPECT_TRUE(save_hint(CompressorMode::branch, false, "/a/C<1>/").contains("<b>C&lt;1&gt;_1MB</b>"));
    // In batch mode with the flag set, the hint opens with a warning. Single mode without it
    // describes creating a new file beside the original.
    EXPECT_TRUE(save_hint(CompressorMode::batch, true, "").startsWith("⚠️ Bản nén"));
    EXPECT_TRUE(save_hint(CompressorMode::single, false, "").startsWith("Tạo file mới cạnh file gốc"));
    // The example is the name a folder run writes (see the run's tests).
    EXPECT_TRUE(save_hint(CompressorMode::batch, false, "").contains("(vd: LyLich.pdf ➔ LyLich_DaNen_001.pdf)"));

    // 30 MiB → 10 MiB is reported with a reduction of 20.00 MB. One failure and one output needing
    // re-signing make the banner a warning.
    CompressionRunSummary s;
    s.target_root = QStringLiteral("/a/Ho so");
    s.success_count = 2;
    s.failed_count = 1;
    s.total_orig_success = 30 * MiB;
    s.total_new_all = 10 * MiB;
    s.unsigned_outputs_count = 1;
    Banner b = batch_finish_banner(s);
    EXPECT_EQ(b.kind, BannerKind::warn);
    EXPECT_EQ(b.text, "🎉 Đã nén đạt yêu cầu <b>2</b> file: 30.00 MB ➔ 10.00 MB (giảm 20.00 MB). 1 bản mới cần ký số "
                      "lại. 1 file không nén đạt yêu cầu dù đã thử mức nén mạnh nhất (file gốc giữ nguyên).");
    // The activity description names only the last part of target_root.
    EXPECT_EQ(batch_activity_description(s), "Nén 2 tệp PDF chuẩn CSDL 4.0 tại: Ho so");
    // With no success the banner turns bad. A cancelled run replaces the text with a stop message
    // whatever the counts.
    s.success_count = 0;
    EXPECT_EQ(batch_finish_banner(s).kind, BannerKind::bad);
    s.was_cancelled = true;
    EXPECT_EQ(batch_finish_banner(s).text, "⚠️ Đã dừng. Các file nén xong vẫn được giữ.");

    CompressionRunSummary branch;
    // The "%2" and angle brackets check that the folder name is never taken as a format
    // placeholder. They also check that it is escaped in the banner and left as written in the
    // activity text.
    branch.target_root = QStringLiteral("/a/C%2 <x>_1MB");
    branch.branch_folder = QStringLiteral("/a/C%2 <x>");
    branch.success_count = 3;
    branch.total_pdf = 4;
    // The KB figures are 1024 bytes with one decimal: 3000 bytes reads 2.9 KB and 2000 reads 2.0
    // KB.
    branch.total_orig_success = 3000;
    branch.total_new_all = 2000;
    branch.skipped_signed_count = 1;
    b = branch_finish_banner(branch, 0);
    EXPECT_EQ(b.kind, BannerKind::warn);
    EXPECT_EQ(b.text, "🎉 Đã sao chép Chi bộ sang <b>C%2 &lt;x&gt;_1MB</b>: 3/4 file PDF đạt yêu cầu, 2.9 KB ➔ 2.0 KB. "
                      "1 file có chữ ký số được giữ nguyên (chưa nén).");
    EXPECT_EQ(branch_activity_description(branch), "Nén sao chép Chi bộ C%2 <x> sang C%2 <x>_1MB (3 tệp PDF)");
    branch.skipped_signed_count = 0;
    // Without skipped signed files the banner turns ok.
    EXPECT_EQ(branch_finish_banner(branch, 0).kind, BannerKind::ok);
    branch.failed_non_pdf_count = 2;
    // Other files that could not be copied add a closing sentence.
    EXPECT_TRUE(branch_finish_banner(branch, 0).text.endsWith(" 2 tệp khác không sao chép được."));

    // Progress shows only the file's own name, and both texts escape HTML. An empty name drops the
    // dash and the name.
    EXPECT_EQ(scan_progress_text(2, 5, "sub/<b>.pdf"), "⏳ Đang kiểm tra 2/5: &lt;b&gt;.pdf");
    EXPECT_EQ(compress_progress_text("Đang nén tệp (1/2)", "a&b.pdf"), "⏳ Đang nén tệp (1/2) — a&amp;b.pdf");
    EXPECT_EQ(compress_progress_text("Bắt đầu nén...", ""), "⏳ Bắt đầu nén...");
}

// The save hint names the folder the branch copy goes to, also when the branch
// path goes through a link.
TEST(CompressionView, SaveHintNamesTheFolderTheCopyGoesTo)
{
    QTemporaryDir dir;
    // canonicalFilePath resolves any link in the temporary path itself, so real is the resolved
    // folder that the expected targets are built from.
    const QString real = QFileInfo(dir.path()).canonicalFilePath() + "/Chi bo that";
    QDir().mkpath(real);
    QDir().mkpath(dir.filePath("links"));
    // Both links point at the same folder. One sits beside it and one sits in another folder,
    // which decides how much of the path the hint shows.
    ASSERT_TRUE(QFile::link(real, dir.filePath("Loi tat")));
    ASSERT_TRUE(QFile::link(real, dir.filePath("links/Loi tat")));
    const struct {
        QString typed;
        QString shown;
    } cases[] = {
        {real + "/", "Chi bo that_1MB"},
        {dir.filePath("Loi tat"), "Chi bo that_1MB"},                 // a link beside its folder
        {dir.filePath("links/Loi tat"), real + "_1MB"},               // a link elsewhere: the whole path
        {dir.filePath("missing"), "missing_1MB"},
    };
    // SCOPED_TRACE tags each failure with the typed path.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The hint shows only the name when the copy lands beside what was typed. For a link
        // elsewhere it shows the whole resolved path. A missing folder falls back to its own name.
        EXPECT_TRUE(save_hint(CompressorMode::branch, false, c.typed).contains("<b>" + c.shown.toHtmlEscaped() + "</b>"))
            << save_hint(CompressorMode::branch, false, c.typed).toStdString();
        // When a target is found, it is always built from the real folder, whichever link was
        // typed. The missing folder skips this check if no target comes back.
        const BranchTarget target = derive_branch_target(c.typed);
        if (target) {
            EXPECT_EQ(target.target, real + "_1MB");
        }
    }
}

}  // namespace
