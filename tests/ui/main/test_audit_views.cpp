// What the audit centre's tables make of results: row texts, filters, cell summaries.

#include "ui/main/audit_views.h"

#include <gtest/gtest.h>

namespace {

// Describes an audit result by counts; make() fills each list with that many placeholder entries.
struct Shape {
    bool compliant = false;
    QStringList messages = {};
    QStringList missing_codes = {};
    bool has_jpg = true;
    int convertible = 0;
    int unformatted = 0;
    int unreadable = 0;   // PDF names that are not UTF-8
    int oversized = 0;
    int fixable = 0;
};

AuditResult make(const QString &cell, const QString &folder, const Shape &s)
{
    AuditResult r;
    r.chibo_name = cell;
    r.folder_name = folder;
    r.is_compliant = s.compliant;
    r.missing_details = s.messages;
    r.missing_codes = s.missing_codes;
    r.has_jpg_image = s.has_jpg;
    for (int i = 0; i < s.convertible; ++i)
        r.non_jpg_convertible << QStringLiteral("/x/anh%1.png").arg(i);
    r.unformatted_pdfs.resize(static_cast<std::size_t>(s.unformatted));
    for (int i = 0; i < s.unreadable; ++i)
        r.unreadable_pdf_names << QString::fromUtf16(u"03 caf\uFFFD.pdf");
    r.oversized_pdfs.resize(static_cast<std::size_t>(s.oversized));
    r.fixable_count = s.fixable;
    return r;
}

// The status shows the number of messages. The badges count only PDF codes: three missing codes
// including JPG_IMAGE give "Thiếu 2 mã". A missing portrait with one convertible image reads "Đổi
// .jpg", and with none it reads "Thiếu ảnh". One unformatted plus one unreadable name gives "Đổi 2
// tên".
TEST(AuditViews, RowTexts)
{
    const struct {
        const char *name;
        Shape shape;
        QString status;
        QString badges;
    } cases[] = {
        {"only a bad folder name", {.messages = {"⚠️ Lỗi cú pháp tên thư mục: x"}}, "⚠️ THIẾU/LỖI (1)",
         "📄 Đủ PDF | 📷 .jpg OK | 🏷️ Tên OK | ⚡ Size OK"},
        {"portrait to convert, codes missing",
         {.messages = {"a", "b", "c"},
          .missing_codes = {"JPG_IMAGE", "02", "03"},
          .has_jpg = false,
          .convertible = 1,
          .unformatted = 2,
          .oversized = 1,
          .fixable = 4},
         "⚠️ THIẾU/LỖI (3)",
         "📄 Thiếu 2 mã | 📷 Đổi .jpg | 🏷️ Đổi 2 tên | ⚡ Nén 1 file"},
        {"no portrait at all", {.messages = {"a"}, .missing_codes = {"JPG_IMAGE"}, .has_jpg = false}, "⚠️ THIẾU/LỖI (1)",
         "📄 Đủ PDF | ❌ Thiếu ảnh | 🏷️ Tên OK | ⚡ Size OK"},
        {"compliant", {.compliant = true}, "✅ ĐỦ HỒ SƠ", "📄 Đủ PDF | 📷 .jpg OK | 🏷️ Tên OK | ⚡ Size OK"},
        // A name nobody can read is a name to change too, by hand.
        {"a PDF name that is not UTF-8", {.messages = {"🏷️ x"}, .unformatted = 1, .unreadable = 1},
         "⚠️ THIẾU/LỖI (1)", "📄 Đủ PDF | 📷 .jpg OK | 🏷️ Đổi 2 tên | ⚡ Size OK"},
    };
    for (const auto &c : cases) {
        const AuditResult r = make("Chi bộ 1", "A", c.shape);
        EXPECT_EQ(audit_status_text(r), c.status) << c.name;
        EXPECT_EQ(audit_badges_text(r), c.badges) << c.name;
    }

    // Details join messages as " • x" separated by "  |  ". With a limit of 1 the second message
    // collapses into "… +1 mục khác", while a limit of 2 shows everything. The tool tip puts each
    // message on its own line.
    const AuditResult bad = make("Chi bộ 1", "A", {.messages = {"Thiếu [02] X", "⚡ Nặng"}});
    EXPECT_EQ(audit_details_text(bad), " • Thiếu [02] X  |  • ⚡ Nặng");
    EXPECT_EQ(audit_details_shown(bad, 1), " • Thiếu [02] X  |  … +1 mục khác");
    EXPECT_EQ(audit_details_shown(bad, 2), audit_details_text(bad));
    EXPECT_EQ(audit_first_detail(bad), " • Thiếu [02] X");
    EXPECT_EQ(audit_details_tool_tip(bad), " • Thiếu [02] X\n • ⚡ Nặng");
    // A compliant result shows one fixed sentence, and its tool tip is that same sentence.
    const AuditResult good = make("Chi bộ 1", "A", {.compliant = true});
    EXPECT_EQ(audit_details_text(good),
              "✅ Đã đủ tất cả các hạng mục, đúng ảnh .jpg, chuẩn tên 7402 & dung lượng tối ưu.");
    EXPECT_EQ(audit_details_tool_tip(good), audit_details_text(good));
}

TEST(AuditViews, FiltersCombine)
{
    const std::vector<AuditResult> results{
        make("Chi bộ 1", "012345678901_An", {.messages = {"Thiếu [02] Quyết định"}, .unformatted = 1, .fixable = 1}),
        make("Chi bộ 2", "098765432109_Binh", {.compliant = true, .convertible = 1, .fixable = 1}),
        make("", "111111111111_Cuc", {.compliant = true}),
    };
    // Returns the part of each shown folder name after its first underscore, in result order, so
    // expectations read as plain names.
    const auto shown = [&](AuditStatusFilter status, const QString &cell, const QString &search) {
        QStringList names;
        for (const AuditResult &r : results)
            if (audit_row_shown(r, {status, cell, search}))
                names << r.folder_name.section(u'_', 1);
        return names;
    };
    using F = AuditStatusFilter;
    EXPECT_EQ(shown(F::ALL, ALL_CELLS_ENTRY, ""), QStringList({"An", "Binh", "Cuc"}));
    EXPECT_EQ(shown(F::NOT_COMPLIANT, ALL_CELLS_ENTRY, ""), QStringList({"An"}));
    // A compliant folder with an image to convert is ready for a fix too.
    EXPECT_EQ(shown(F::FIXABLE, ALL_CELLS_ENTRY, ""), QStringList({"An", "Binh"}));
    // Binh is compliant yet has an image to convert, so it appears under both COMPLIANT and
    // FIXABLE.
    EXPECT_EQ(shown(F::COMPLIANT, ALL_CELLS_ENTRY, ""), QStringList({"Binh", "Cuc"}));
    // A result with an empty cell name is filed under "Chi bộ cơ sở".
    EXPECT_EQ(shown(F::ALL, "Chi bộ cơ sở", ""), QStringList({"Cuc"}));
    // The search is trimmed and matches part of a folder name: "876543" lies inside
    // "098765432109".
    EXPECT_EQ(shown(F::ALL, ALL_CELLS_ENTRY, "  876543 "), QStringList({"Binh"}));
    // Upper-case "QUYẾT" matches the message "Quyết định", and "chi bộ 2" below matches a cell
    // name, so the search ignores case.
    EXPECT_EQ(shown(F::ALL, ALL_CELLS_ENTRY, "QUYẾT"), QStringList({"An"}));
    EXPECT_EQ(shown(F::ALL, ALL_CELLS_ENTRY, "chi bộ 2"), QStringList({"Binh"}));
    EXPECT_EQ(shown(F::COMPLIANT, "Chi bộ 1", ""), QStringList());
    EXPECT_EQ(audit_status_filter_labels().size(), 4);
    EXPECT_EQ(audit_cell_names(results), QStringList({"Chi bộ 1", "Chi bộ 2", "Chi bộ cơ sở"}));
}

TEST(AuditViews, CellSummaries)
{
    std::vector<AuditResult> results;
    // Adds total results for one cell. The first `compliant` of them are compliant, and each
    // carries fixable_each fixable items.
    const auto add = [&](const QString &cell, int compliant, int total, int fixable_each) {
        for (int i = 0; i < total; ++i)
            results.push_back(make(cell, QString::number(i), {.compliant = i < compliant, .fixable = fixable_each}));
    };
    // The cells are added as B, A, C, D, but the summaries are expected back as A, B, C, D.
    add("B", 7, 10, 1);
    add("A", 2, 3, 0);
    add("C", 4, 4, 0);
    add("D", 29, 100, 0);
    const std::vector<CellSummary> cells = summarise_cells(results);
    ASSERT_EQ(cells.size(), 4u);
    // Percentages are truncated: A is 2/3, which gives 66. B's fixable total is 10 single items
    // summed. Both 66 and 29 get the red colour, 70 gets amber and 100 gets green.
    const struct {
        QString cell;
        int members, compliant, fixable, percent;
        QString colour;
    } expected[] = {{"A", 3, 2, 0, 66, "#DC2626"},
                    {"B", 10, 7, 10, 70, "#D97706"},
                    {"C", 4, 4, 0, 100, "#16A34A"},
                    {"D", 100, 29, 0, 29, "#DC2626"}};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto &e = expected[i];
        EXPECT_EQ(cells[i].cell, e.cell);
        EXPECT_EQ(cells[i].totals.members, e.members) << e.cell.toStdString();
        EXPECT_EQ(cells[i].totals.compliant, e.compliant) << e.cell.toStdString();
        EXPECT_EQ(cells[i].totals.fixable, e.fixable) << e.cell.toStdString();
        EXPECT_EQ(cells[i].percent(), e.percent) << e.cell.toStdString();
        EXPECT_EQ(completion_colour(cells[i].percent()), e.colour) << e.cell.toStdString();
    }
    // 2/3 truncates to 66. A zero total gives 0 when nothing is done and 100 when anything is.
    EXPECT_EQ(progress_percent(2, 3), 66);
    EXPECT_EQ(progress_percent(0, 0), 0);
    EXPECT_EQ(progress_percent(1, 0), 100);
}

}  // namespace
