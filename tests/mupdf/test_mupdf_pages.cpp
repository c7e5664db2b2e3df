// Page copies that keep annotations, links and form fields; measures; signatures.

#include "mupdf/mupdf_pages.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"
#include "support/scan_fixtures.h"

#include <gtest/gtest.h>

#include <mupdf/pdf.h>   // the library's own raw read, to compare with

#include <QTemporaryDir>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

// Page 1: text, a note, a link to page 3 and a field in a tree; page 2: a scan;
// page 3: text. With an outline, a title and an empty signature field.
std::string annotated_pdf()
{
    FixturePage first;
    first.text = "Trang mot";
    first.note = true;
    first.link_to = 2;
    first.text_field = true;
    FixturePage scan = jpeg_page(padded_jpeg(400, 560, 300000, 7), 400, 560, false);
    FixturePage last;
    last.text = "Trang ba";
    FixtureOptions options;
    options.title = "Ho so";
    options.outline = true;
    options.signature_field = true;
    return fixture_pdf({first, scan, last}, options);
}

TEST(WrittenSize, CountsWhatWriteProduces)
{
    // Writing with garbage collection renumbers the document: a fresh one each time.
    for (const mu::PdfWriteOptions &opts : {mu::page_measure_options(), mu::PdfWriteOptions{}}) {
        mu::Document doc = mu::Document::open_bytes(annotated_pdf());
        const std::size_t counted = mu::written_size(doc, opts);
        mu::Document again = mu::Document::open_bytes(annotated_pdf());
        EXPECT_EQ(counted, again.write(opts).size());
    }
}

TEST(ExtractPage, KeepsAnnotationsWithoutPullingOtherPages)
{
    mu::Document doc = mu::Document::open_bytes(annotated_pdf());
    mu::Document one = mu::extract_page(doc, 0);
    ASSERT_EQ(one.page_count(), 1);
    const auto annots = mu::list_annotations(one, 0);
    ASSERT_EQ(annots.size(), 4u);
    EXPECT_EQ(annots[0].subtype, "Text");
    EXPECT_EQ(annots[1].subtype, "Link");
    EXPECT_EQ(annots[1].link_page, -1);   // its page is not in this document
    EXPECT_EQ(annots[2].subtype, "Widget");
    EXPECT_EQ(annots[2].field_name, "dang_vien.ten");
    EXPECT_EQ(annots[2].field_type, "Tx");
    EXPECT_EQ(annots[2].field_value, "Nguyen Van A");
    EXPECT_EQ(annots[3].field_type, "Sig");
    // The scan of page 2 is not part of page 1's copy.
    EXPECT_LT(mu::written_size(one, mu::page_measure_options()), 20000u);
    EXPECT_GT(mu::measure_page(doc, 1), 300000u);
}

// The raw bytes of stream num of doc as the library reads them: held in
// memory, or read from the file through its end-marker filter.
std::string library_raw_stream(const mu::Document &doc, int num)
{
    fz_context *ctx = doc.ctx();
    pdf_document *pdf = pdf_specifics(ctx, doc.raw());
    fz_buffer *buf = pdf_get_xref_entry(ctx, pdf, num)->stm_buf;
    if (buf) {
        fz_keep_buffer(ctx, buf);
    } else {
        fz_stream *stm = pdf_open_raw_stream_number(ctx, pdf, num);
        buf = fz_read_all(ctx, stm, 0);
        fz_drop_stream(ctx, stm);
    }
    unsigned char *data = nullptr;
    const std::size_t size = fz_buffer_storage(ctx, buf, &data);
    std::string bytes(reinterpret_cast<const char *>(data), size);
    fz_drop_buffer(ctx, buf);
    return bytes;
}

TEST(ExtractPage, CopiesAndSavesStreamsAsTheLibraryReadsThemWhateverTheirLength)
{
    // The data, the Length the dictionary declares, what follows the data.
    struct Case {
        const char *name;
        int length;
        std::string after;
    };
    // Small data, and data large enough to be read from a file into its buffer directly.
    QTemporaryDir dir;
    for (const std::string &data : {std::string("0 0 m 100 100 l S"), std::string(1100000, '%')}) {
        const int n = static_cast<int>(data.size());
        const std::vector<Case> cases = {{"LF", n, "\nendstream"},        {"CR LF", n, "\r\nendstream"},
                                         {"CR", n, "\rendstream"},        {"nothing", n, "endstream"},
                                         {"space first", n, " \nendstream"}, {"too short", n - 4, "\nendstream"},
                                         {"too long", n + 3, "\nendstream"}, {"none", 0, "\nendstream"},
                                         {"far past", n + 40, "\nendstream"}};
        for (const Case &c : cases) {
            PdfBuilder pdf;
            const int content = pdf.add("<< /Length " + std::to_string(c.length) + " >>\nstream\n" + data + c.after);
            const int page = pdf.reserve();
            pdf.set(page, "<< /Type /Page /Parent " + std::to_string(pdf.pages_object()) +
                              " 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(content) + " 0 R >>");
            const int pages = pdf.pages_object();
            pdf.set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
            const int root = pdf.add("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
            const std::string bytes = pdf.build_as_is(root);
            const QString path = dir.filePath("in.pdf");
            testutil::write_file(path, bytes);
            const auto contents_of = [](const mu::Document &d) {
                fz_context *ctx = d.ctx();
                pdf_obj *page_obj = pdf_lookup_page_obj(ctx, pdf_specifics(ctx, d.raw()), 0);
                return library_raw_stream(d, pdf_to_num(ctx, pdf_dict_get(ctx, page_obj, PDF_NAME(Contents))));
            };
            for (const mu::Document &doc : {mu::Document::open_bytes(bytes), mu::Document::open(path.toStdString())}) {
                const std::string wanted = library_raw_stream(doc, content);
                const std::string label = std::string(c.name) + ", " + std::to_string(n) + " bytes";
                // Our copy, and the library's save.
                EXPECT_EQ(contents_of(mu::extract_page(doc, 0)), wanted) << label;
                const mu::Document saved = mu::Document::open_bytes(doc.write({.garbage = 4}).str());
                EXPECT_EQ(contents_of(saved), wanted) << label;
            }
        }
    }
}

TEST(PageCopier, AllPagesKeepsLinksFieldsOutlineAndInfo)
{
    mu::Document doc = mu::Document::open_bytes(annotated_pdf());
    mu::Document out = mu::Document::new_pdf();
    mu::PageCopier copier(doc, out, mu::PageCopier::Links::AllPages);
    copier.append_page(0);
    // Page 2 replaced by a stand-in from another document.
    mu::Document other = mu::Document::open_bytes(make_text_pdf({"THAY THE"}, 400, 560));
    copier.append_page_from(other, 0, 1);
    copier.append_page(2);
    copier.copy_document_parts();

    mu::Document saved = mu::Document::open_bytes(out.write(mu::page_measure_options()).str());
    ASSERT_EQ(saved.page_count(), 3);
    const auto annots = mu::list_annotations(saved, 0);
    ASSERT_EQ(annots.size(), 4u);
    EXPECT_EQ(annots[1].link_page, 2);
    EXPECT_EQ(annots[2].field_name, "dang_vien.ten");
    EXPECT_EQ(annots[2].field_value, "Nguyen Van A");
    EXPECT_TRUE(mu::has_signature_widget(saved));
    EXPECT_EQ(saved.page_bounds(1).width(), 400);
    const std::string bytes = out.write(mu::PdfWriteOptions{}).str();
    EXPECT_NE(bytes.find("(Ho so)"), std::string::npos);
    EXPECT_NE(bytes.find("(Trang 3)"), std::string::npos);
    EXPECT_NE(bytes.find("/AcroForm"), std::string::npos);
}

TEST(Signatures, DeletedFromPagesAndForm)
{
    mu::Document doc = mu::Document::open_bytes(annotated_pdf());
    ASSERT_TRUE(mu::has_signature_widget(doc));
    EXPECT_EQ(mu::delete_signature_widgets(doc), 1);
    mu::Document saved = mu::Document::open_bytes(doc.write(mu::page_measure_options()).str());
    EXPECT_FALSE(mu::has_signature_widget(saved));
    const auto annots = mu::list_annotations(saved, 0);
    ASSERT_EQ(annots.size(), 3u);
    EXPECT_EQ(annots[2].field_type, "Tx");
    const std::string bytes = saved.write(mu::PdfWriteOptions{}).str();
    EXPECT_EQ(bytes.find("ChuKy1"), std::string::npos);
}

TEST(Rotation, RawValuesAreKept)
{
    PdfBuilder pdf;
    pdf.add_page(100, 100, "", "", "/Rotate 270");
    pdf.add_page(100, 100, "", "");
    mu::Document doc = mu::Document::open_bytes(pdf.build());
    EXPECT_EQ(mu::page_rotation(doc, 0), 270);
    mu::set_page_rotation(doc, 0, 450);
    mu::set_page_rotation(doc, 1, 90);
    EXPECT_EQ(mu::page_rotation(doc, 0), 450);
    EXPECT_EQ(mu::page_rotation(doc, 1), 90);
}

}  // namespace

namespace {

// A page tree of Pages nodes: each node is its kids (a number is a page of
// that width, a node nests) and the /Count it claims (-1: the true count).
struct TreeNode {
    std::vector<std::variant<int, TreeNode>> kids;
    int claimed = -1;
};

int leaves_of(const TreeNode &node)
{
    int n = 0;
    for (const auto &kid : node.kids)
        n += std::holds_alternative<int>(kid) ? 1 : leaves_of(std::get<TreeNode>(kid));
    return n;
}

int add_node(PdfBuilder &b, const TreeNode &node, int parent)
{
    const int num = b.reserve();
    std::string kids;
    for (const auto &kid : node.kids) {
        int k = 0;
        if (const int *width = std::get_if<int>(&kid))
            k = b.add("<< /Type /Page /Parent " + std::to_string(num) + " 0 R /MediaBox [0 0 " +
                      std::to_string(*width) + " 300] >>");
        else
            k = add_node(b, std::get<TreeNode>(kid), num);
        kids += std::to_string(k) + " 0 R ";
    }
    const int count = node.claimed >= 0 ? node.claimed : leaves_of(node);
    b.set(num, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) +
                   (parent > 0 ? " /Parent " + std::to_string(parent) + " 0 R" : "") + " >>");
    return num;
}

std::string pdf_with_tree(const TreeNode &root)
{
    PdfBuilder b;
    const int tree = add_node(b, root, 0);
    return b.build_as_is(b.add("<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>"));
}

// What looking up each page by number gives: its width, or the failure.
std::vector<std::string> lookups(const mu::Document &doc)
{
    std::vector<std::string> found;
    for (int page = 0; page < doc.page_count(); ++page) {
        try {
            found.push_back(std::to_string(static_cast<int>(doc.page_bounds(page).width())));
        } catch (const mu::MuError &e) {
            found.push_back(e.what());
        }
    }
    return found;
}

}  // namespace

// An index changes how fast a page is found, never which page or which failure.
TEST(PageIndex, FindsWhatTheTreeWalkFinds)
{
    const struct {
        const char *name;
        TreeNode root;
    } cases[] = {
        {"flat", {{101, 102, 103, 104, 105}}},
        {"nested", {{TreeNode{{101, 102}}, 103, TreeNode{{TreeNode{{104}}, 105}}}}},
        {"an inner /Count too small", {{TreeNode{{101, 102}, 1}, 103, 104}}},
        {"an inner /Count too large", {{TreeNode{{101}, 2}, 103, 104}}},
        {"the root /Count too large", {{101, 102}, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = pdf_with_tree(c.root);
        const std::vector<std::string> walked = lookups(mu::Document::open_bytes(pdf));
        const mu::Document doc = mu::Document::open_bytes(pdf);
        const mu::PageIndex index(doc);
        EXPECT_EQ(lookups(doc), walked);
    }
    // The pages of a sound tree in order.
    const mu::Document doc = mu::Document::open_bytes(pdf_with_tree(cases[1].root));
    const mu::PageIndex index(doc);
    EXPECT_EQ(lookups(doc), (std::vector<std::string>{"101", "102", "103", "104", "105"}));
}

// Finding a page by number keeps no reference of its own to the page object,
// with the index as without it: a kept one holds the page's dictionary past
// its document (a leak for every page whose size is read).
TEST(PageIndex, FindingAPageKeepsNoReferenceToIt)
{
    const std::string pdf = pdf_with_tree({{TreeNode{{101, 102}}, 103}});
    const auto references_after_finding = [&](bool indexed) {
        const mu::Document doc = mu::Document::open_bytes(pdf);
        std::optional<mu::PageIndex> index;
        if (indexed)
            index.emplace(doc);
        lookups(doc);
        const mu::PageTable table(doc);
        fz_context *ctx = doc.ctx();
        std::vector<int> references;
        for (int page = 0; page < table.count(); ++page) {
            pdf_obj *obj = pdf_load_object(ctx, doc.pdf(), table.page_object(page));
            references.push_back(pdf_obj_refs(ctx, obj) - 1);   // less the one just taken
            pdf_drop_obj(ctx, obj);
        }
        return references;
    };
    EXPECT_EQ(references_after_finding(false), (std::vector<int>{1, 1, 1}));   // the document's own
    EXPECT_EQ(references_after_finding(true), (std::vector<int>{1, 1, 1}));
}
