// Saving a PDF through a temporary beside its target, and the check of a written PDF.

#include "mupdf/mupdf_save.h"
#include "mupdf/mupdf_compose.h"
#include "mupdf/mupdf_page_index.h"
#include "mupdf/mupdf_pages.h"
#include "mupdf/mupdf_text.h"
#include "support/booklet_fixtures.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"
#include "support/protection_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <regex>

namespace {

std::string page_with(const std::string &content)
{
    PdfBuilder pdf;
    pdf.add_page(200, 200, content, pdf_helvetica_resources());
    return pdf.build();
}

// The cause verify_pdf_file gives, "" when the file passes.
std::string fault_of(const QString &path, int pages)
{
    try {
        mu::verify_pdf_file(path, pages);
        return "";
    } catch (const EngineError &e) {
        EXPECT_EQ(e.what_failed(), "Tệp PDF vừa ghi không đạt kiểm tra");
        EXPECT_EQ(e.path(), path);
        return e.why().toStdString();
    }
}

// Objects of a PDF written without compression: number to body.
std::map<int, std::string> written_objects(const std::string &pdf)
{
    std::map<int, std::string> objects;
    static const std::regex object(R"((\d+) 0 obj\s([\s\S]*?)endobj)");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), object); it != std::sregex_iterator(); ++it)
        objects[std::stoi((*it)[1])] = (*it)[2];
    return objects;
}

int count_matching(const std::map<int, std::string> &objects, const std::string &pattern)
{
    const std::regex re(pattern);
    int n = 0;
    for (const auto &entry : objects)
        n += std::regex_search(entry.second, re) ? 1 : 0;
    return n;
}

// The stream each page draws, in the order the pages were written.
std::vector<int> page_contents(const std::map<int, std::string> &objects)
{
    static const std::regex page(R"(/Type\s*/Page(?![a-z]))");
    static const std::regex contents(R"(/Contents\s*(\d+) 0 R)");
    std::vector<int> refs;
    for (const auto &entry : objects) {
        std::smatch m;
        if (std::regex_search(entry.second, page) && std::regex_search(entry.second, m, contents))
            refs.push_back(std::stoi(m[1]));
    }
    return refs;
}

// Equal objects are merged on saving at garbage level 3 (streams too at 4), as
// the library's own pass merges them: into the first of them, in one pass.
TEST(SaveMergesEqualObjects, AsTheLibraryDoes)
{
    PdfBuilder b;
    const int parent = b.pages_object();
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const int font_a = b.add(font);
    const int font_b = b.add(font);
    const std::string text_a = pdf_text_content("Giong", 50, 100, 24);
    const struct {
        std::string content;
        int font;
    } pages[] = {{text_a, font_a},
                 {text_a, font_b},
                 {pdf_text_content("Khac", 50, 100, 24), font_a},
                 {text_a, font_a},
                 {pdf_text_content("Giang", 50, 100, 24), font_a}};   // same length as page 1's, other bytes
    std::string kids;
    for (const auto &p : pages) {
        const int contents = b.add_stream("", p.content);
        kids += std::to_string(b.add("<< /Type /Page /Parent " + std::to_string(parent) +
                                     " 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(contents) +
                                     " 0 R /Resources << /Font << /F1 " + std::to_string(p.font) + " 0 R >> >> >>")) +
                " 0 R ";
    }
    b.set(parent, "<< /Type /Pages /Kids [" + kids + "] /Count 5 >>");
    const std::string pdf = b.build_as_is(b.add("<< /Type /Catalog /Pages " + std::to_string(parent) + " 0 R >>"));

    for (const int level : {3, 4}) {
        SCOPED_TRACE(level);
        const mu::Document doc = mu::Document::open_bytes(pdf);
        const std::string written = doc.write({.garbage = level}).str();
        const auto objects = written_objects(written);
        EXPECT_EQ(count_matching(objects, R"(/BaseFont\s*/Helvetica)"), 1);
        const std::vector<int> contents = page_contents(objects);
        ASSERT_EQ(contents.size(), 5u);
        // Pages 1, 2 and 4 draw the same stream; only level 4 merges streams.
        EXPECT_EQ(contents[0] == contents[1] && contents[0] == contents[3], level == 4);
        EXPECT_NE(contents[0], contents[2]);
        EXPECT_NE(contents[0], contents[4]);
        // Pages 1 and 2 differed before the merge (other fonts, other streams): both stay.
        // Left: the page tree, one font, five pages, their streams, the catalogue.
        EXPECT_EQ(static_cast<int>(objects.size()), 1 + 1 + 5 + (level == 4 ? 3 : 5) + 1);

        const mu::Document reread = mu::Document::open_bytes(written);
        ASSERT_EQ(reread.page_count(), 5);
        const char *texts[] = {"Giong", "Giong", "Khac", "Giong", "Giang"};
        for (int page = 0; page < 5; ++page)
            EXPECT_NE(mu::page_text(reread, page).find(texts[page]), std::string::npos);
    }
}

// Two pages alike in every part are still two pages, however often the
// document is saved with equal objects merged: the content and resources they
// share are merged, the pages never (one page listed twice turns as one).
TEST(SaveMergesEqualObjects, NeverPagesOrTheirTree)
{
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const std::string text = pdf_text_content("Giong", 50, 100, 24);
    const auto two_pages = [](PdfBuilder &b, const std::function<std::string(PdfBuilder &)> &page_entries) {
        return build_pages_alike(b, 2, 200, 200, page_entries);
    };
    PdfBuilder blank, shared, alike;
    const int shared_font = shared.add(font);
    const int shared_content = shared.add_stream("", text);
    const int alike_font = alike.add(font);
    const struct {
        const char *name;
        std::string pdf;
        int streams_left;   // content streams after a save at level 4
    } cases[] = {
        {"two blank pages", two_pages(blank, [](PdfBuilder &) { return std::string(); }), 0},
        {"one content drawn twice", two_pages(shared, [&](PdfBuilder &) {
             return "/Contents " + std::to_string(shared_content) + " 0 R /Resources << /Font << /F1 " +
                    std::to_string(shared_font) + " 0 R >> >>";
         }), 1},
        {"equal contents of their own", two_pages(alike, [&](PdfBuilder &b) {
             return "/Contents " + std::to_string(b.add_stream("", text)) + " 0 R /Resources << /Font << /F1 " +
                    std::to_string(alike_font) + " 0 R >> >>";
         }), 1},
    };
    static const std::regex content_stream(R"(/Length \d+\s*>>\s*stream)");
    for (const auto &c : cases) {
        for (const int level : {3, 4}) {
            SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level));
            std::string bytes = c.pdf;
            // Saved twice: what the first save merged makes the pages alike for the second.
            for (int save = 0; save < 2; ++save)
                bytes = mu::Document::open_bytes(bytes).write({.garbage = level}).str();
            mu::Document saved = mu::Document::open_bytes(bytes);
            ASSERT_EQ(saved.page_count(), 2);
            EXPECT_EQ(mu::repeated_page(saved), std::nullopt);
            EXPECT_EQ(count_matching(written_objects(bytes), R"(/Type\s*/Page(?![a-z]))"), 2);
            if (level == 4) {
                EXPECT_EQ(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), content_stream),
                                        std::sregex_iterator()),
                          c.streams_left);
            }
            mu::set_page_rotation(saved, 0, 90);
            EXPECT_EQ(mu::page_rotation(saved, 1), 0);
        }
    }
}

TEST(VerifyPdfFile, NamesTheFirstFault)
{
    QTemporaryDir dir;
    const std::string good = make_text_pdf({"A", "B"});
    PdfBuilder twice;
    const int page = twice.add_page(200, 200, pdf_text_content("A", 50, 100, 24), pdf_helvetica_resources());
    const int tree = twice.pages_object();
    twice.set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R " + std::to_string(page) +
                        " 0 R] /Count 2 >>");
    const std::string listed_twice =
        twice.build_as_is(twice.add("<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>"));
    const struct {
        const char *name;
        std::string bytes;
        int pages;
        const char *fault;
    } cases[] = {
        {"good", good, 2, ""},
        {"page count", good, 3, "có 2 trang thay vì 3"},
        {"missing picture", page_with("/Im9 Do"), 1, "trang 1: cannot find XObject resource 'Im9'"},
        {"no font set", page_with("BT (x) Tj ET"), 1, "trang 1: cannot draw text since font and size not set"},
        {"unknown operator", page_with("q 1 2 3 foo Q"), 1, "trang 1: unknown keyword: 'foo'"},
        {"broken string", page_with("BT /F1 12 Tf (open Tj ET"), 1, "trang 1: syntax error in content stream"},
        // What a save that kept the encryption of an owner-password file gives.
        {"mixed encryption", testutil::make_owner_protected_pdf({"PAGE 1", "PAGE 2"}, {.comment = "", .plain_page = 1}), 2,
         "trang 2: syntax error in content stream"},
        {"needs repair", good.substr(0, good.size() / 2), 2, "phải sửa khi mở (cannot find startxref)"},
        {"no pdf", "hello", 1, "dữ liệu hỏng hoặc không đọc được (chi tiết: no objects found)"},
        {"page listed twice", listed_twice, 2, "trang 2: là cùng một đối tượng trang với trang 1"},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(c.name);
        testutil::write_file(path, c.bytes);
        EXPECT_EQ(fault_of(path, c.pages), c.fault) << c.name;
    }
}

// A written page is held to what its source page already was: a warning that
// the source page gives as well is no fault of the copy; any other warning,
// and any error, is. The failure tells the page and the fault apart.
TEST(VerifyPdfFile, HoldsAPageToTheWarningsOfItsSource)
{
    QTemporaryDir dir;
    const std::string no_font = "cannot draw text since font and size not set";
    PdfBuilder pdf;
    pdf.add_page(200, 200, pdf_text_content("A", 50, 100, 24), pdf_helvetica_resources());
    pdf.add_page(200, 200, "BT (x) Tj ET", pdf_helvetica_resources());
    pdf.add_page(200, 200, "/Im9 Do");
    const QString path = dir.filePath("out.pdf");
    testutil::write_file(path, pdf.build());
    const std::vector<std::string> none;
    const struct {
        const char *name;
        mu::SourceWarnings source;
        int page;   // -1: passes
        const char *fault;
    } cases[] = {
        {"no source", {}, 1, "cannot draw text since font and size not set"},
        {"the source warned the same", {none, {no_font}, {"cannot find XObject resource 'Im9'"}}, 2,
         "cannot find XObject resource 'Im9'"},   // an error is never the source's
        {"another page's warning", {{no_font}, none, none}, 1, "cannot draw text since font and size not set"},
        {"another warning", {none, {"ignoring transfer function"}, none}, 1,
         "cannot draw text since font and size not set"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            mu::verify_pdf_file(path, 3, c.source);
            ADD_FAILURE() << "passed";
        } catch (const mu::CheckFailure &e) {
            EXPECT_EQ(e.page(), c.page);
            EXPECT_EQ(e.fault().toStdString(), c.fault);
            EXPECT_EQ(e.message(), "Tệp PDF vừa ghi không đạt kiểm tra '" + path + "': trang " +
                                       QString::number(c.page + 1) + ": " + c.fault);
        }
    }
    testutil::write_file(path, page_with("BT (x) Tj ET"));
    EXPECT_NO_THROW(mu::verify_pdf_file(path, 1, {{no_font}}));
    // A page that draws its source twice repeats its warnings (MuPDF counts the repeat in a line of its own).
    testutil::write_file(path, page_with("BT (x) Tj ET BT (y) Tj ET"));
    EXPECT_NO_THROW(mu::verify_pdf_file(path, 1, {{no_font}}));
    testutil::write_file(path, page_with("BT (x) Tj ET"));
    try {
        mu::verify_pdf_file(path, 2, {{no_font}});
        ADD_FAILURE() << "passed";
    } catch (const mu::CheckFailure &e) {
        EXPECT_EQ(e.page(), -1);   // the file as a whole
        EXPECT_EQ(e.fault(), "có 1 trang thay vì 2");
        EXPECT_EQ(e.code(), ErrorCode::Damaged);
    }
}

// The pages are read in an order of the check's own (pages that draw the
// same form one after another, and a file of scans on two threads), yet the
// first page at fault is the one told. Pages 1 and 7 draw one form; page 3
// warns where its source does not, page 7 cannot find its picture.
TEST(VerifyPdfFile, TellsTheFirstPageAtFaultInWhateverOrderItReads)
{
    QTemporaryDir dir;
    const auto write = [&](const QString &name, std::size_t picture_bytes) {
        PdfBuilder pdf;
        const int form = pdf.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "0 0 50 50 re f");
        for (int page = 0; page < 8; ++page) {
            const int picture = pdf.add_stream("/Type /XObject /Subtype /Image /Width " +
                                                   std::to_string(picture_bytes / 100) +
                                                   " /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 8",
                                               std::string(picture_bytes, static_cast<char>(page * 31)));
            std::string content = "q 200 0 0 200 0 0 cm /Im0 Do Q";
            if (page == 0 || page == 6)
                content += " /Fm0 Do";
            if (page == 2)
                content += " BT (x) Tj ET";
            if (page == 6)
                content += " /Im9 Do";
            pdf.add_page(200, 200, content,
                         "<< /XObject << /Im0 " + std::to_string(picture) + " 0 R /Fm0 " + std::to_string(form) +
                             " 0 R >> >>");
        }
        const QString path = dir.filePath(name);
        testutil::write_file(path, pdf.build());
        return path;
    };
    for (const std::size_t bytes : {std::size_t{1000}, std::size_t{300 * 1000}}) {
        SCOPED_TRACE(bytes);
        const QString path = write(QStringLiteral("pages of %1 bytes.pdf").arg(bytes), bytes);
        for (const auto &[source, page] : std::vector<std::pair<mu::SourceWarnings, int>>{
                 {{}, 2}, {{{}, {}, {"cannot draw text since font and size not set"}}, 6}}) {
            try {
                mu::verify_pdf_file(path, 8, source);
                ADD_FAILURE() << "passed";
            } catch (const mu::CheckFailure &e) {
                EXPECT_EQ(e.page(), page);
            }
        }
    }
}

// A file locked by an owner password alone is written locked as it was: the
// same encryption, permissions and owner password, whatever the save merges
// (the rest then renumbered), compresses or cleans, an empty stream among it
// (a blank page's content), and it reads back whole.
TEST(SavePdfAtomic, OwnerPasswordFileKeepsItsProtection)
{
    QTemporaryDir dir;
    PdfBuilder plain;
    plain.add_page(595, 842, pdf_text_content("PAGE 1", 50, 400, 36), pdf_helvetica_resources());
    plain.add_page(595, 842, "", pdf_helvetica_resources());
    const std::string text_and_blank = plain.build();
    const struct {
        const char *name;
        std::string bytes;
    } sources[] = {
        {"rc4-40", testutil::make_owner_protected_pdf({"PAGE 1", "PAGE 2"})},
        {"rc4-40 alike", testutil::make_owner_protected_pdf({"PAGE 1", "PAGE 1"})},
        {"aes-128", testutil::protect_with_owner_password(text_and_blank, testutil::OwnerCipher::Aes128)},
        {"aes-256", testutil::protect_with_owner_password(text_and_blank, testutil::OwnerCipher::Aes256)},
    };
    const struct {
        const char *name;
        mu::PdfWriteOptions write;
    } saves[] = {
        {"as it is", {}},
        {"compressed", {.garbage = 2, .compress = true}},
        {"merged and cleaned", {.garbage = 4, .compress = true, .compress_images = true, .clean = true}},
    };
    for (const auto &source : sources) {
        const QString in = dir.filePath(QString(source.name) + ".pdf");
        testutil::write_file(in, source.bytes);
        const std::string protection = testutil::protection_of(in);
        ASSERT_NE(protection, "") << source.name;
        EXPECT_NE(protection.find(", opened by the owner password"), std::string::npos) << protection;
        const mu::Document doc = mu::Document::open(in.toStdString());
        ASSERT_FALSE(doc.needs_password());
        for (const auto &save : saves) {
            SCOPED_TRACE(std::string(source.name) + ", " + save.name);
            const QString target = dir.filePath("out.pdf");
            testutil::write_file(target, std::string("older"));
            mu::AtomicSave how;
            how.write = save.write;
            how.expected_pages = 2;
            std::int64_t written = 0;
            ASSERT_NO_THROW(written = mu::save_pdf_atomic(doc, target, how));
            EXPECT_EQ(written, QFileInfo(target).size());
            EXPECT_EQ(testutil::protection_of(target), protection);
            const mu::Document out = mu::Document::open(target.toStdString());
            EXPECT_FALSE(out.needs_password());
            EXPECT_EQ(testutil::page_labels(mu::page_text(out, 0)), std::vector<int>{1});
        }
    }
    const QStringList files{"aes-128.pdf", "aes-256.pdf", "out.pdf", "rc4-40 alike.pdf", "rc4-40.pdf"};
    EXPECT_EQ(testutil::list_dir(dir.path()), files);

    // A file that fails its check never reaches the target.
    const mu::Document source = mu::Document::open(dir.filePath("rc4-40.pdf").toStdString());
    mu::AtomicSave how;
    how.expected_pages = 3;
    EXPECT_THROW(mu::save_pdf_atomic(source, dir.filePath("three.pdf"), how), EngineError);
    EXPECT_EQ(testutil::list_dir(dir.path()), files);
}

// What MuPDF cannot write as the file is protected is refused with the
// reason, never written unprotected or damaged; the target stays as it was.
TEST(SavePdfAtomic, ProtectionThatCannotBeKeptIsRefused)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("out.pdf");
    testutil::write_file(target, std::string("older"));
    const struct {
        testutil::ClearPart part;
        const char *why;
    } cases[] = {
        {testutil::ClearPart::Strings, "luồng và chuỗi được mã hoá khác nhau"},
        {testutil::ClearPart::Metadata, "siêu dữ liệu XMP để ngoài mã hoá"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const mu::Document doc = mu::Document::open_bytes(testutil::protected_with_clear_part(c.part));
        ASSERT_FALSE(doc.needs_password());
        ASSERT_EQ(doc.page_count(), 2);
        try {
            mu::save_pdf_atomic(doc, target, {});
            ADD_FAILURE() << "written";
        } catch (const EngineError &e) {
            EXPECT_EQ(e.why().toStdString(), std::string("không giữ được mã hoá của tệp: ") + c.why);
        }
        EXPECT_EQ(testutil::read_file(target), "older");
        EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{"out.pdf"});
    }
}

TEST(SavePdfAtomic, NeverWritesThroughALinkOrASpecialFile)
{
    QTemporaryDir dir;
    testutil::write_file(dir.filePath("real.pdf"), std::string("kept"));
    ASSERT_TRUE(QFile::link(dir.filePath("real.pdf"), dir.filePath("link.pdf")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone.pdf"), dir.filePath("dangling.pdf")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.pdf")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.pdf"));
    const mu::Document doc = mu::Document::open_bytes(make_text_pdf({"A"}));
    const struct {
        QString target;
        const char *why;
    } cases[] = {
        {dir.filePath("link.pdf"), "là một liên kết tượng trưng, không phải tệp thường"},
        {dir.filePath("dangling.pdf"), "là một liên kết tượng trưng, không phải tệp thường"},
        {dir.filePath("pipe.pdf"), "là một FIFO, không phải tệp thường"},
        {dir.filePath("folder.pdf"), "là một thư mục, không phải tệp thường"},
        {"/dev/null", "là một thiết bị, không phải tệp thường"},
    };
    for (const auto &c : cases) {
        try {
            mu::save_pdf_atomic(doc, c.target);
            ADD_FAILURE() << c.target.toStdString();
        } catch (const EngineError &e) {
            EXPECT_EQ(e.message(), "Không ghi được tệp PDF '" + c.target + "': " + c.why);
        }
    }
    EXPECT_EQ(testutil::read_file(dir.filePath("real.pdf")), "kept");
    EXPECT_TRUE(QFileInfo(dir.filePath("link.pdf")).isSymLink());
    EXPECT_EQ(testutil::list_dir(dir.path()),
              (QStringList{"dangling.pdf", "folder.pdf", "link.pdf", "pipe.pdf", "real.pdf"}));
}

}  // namespace
