#include "base/thread_pool.h"
#include "mupdf/mupdf_core.h"
#include "mupdf/mupdf_text.h"
#include "support/pdf_builder.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <thread>
#include <tuple>

#include <sys/stat.h>

namespace {

std::string two_page_pdf() { return make_text_pdf({"PAGE 1", "PAGE 2"}, 200, 300); }

TEST(MupdfCore, OpensCountsRendersAndSaves)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.pdf");
    testutil::write_file(path, two_page_pdf());

    mu::Document doc = mu::Document::open(path.toStdString());
    ASSERT_TRUE(doc.is_pdf());
    EXPECT_FALSE(doc.needs_password());
    EXPECT_EQ(doc.page_count(), 2);
    const mu::PageBox box = doc.page_bounds(0);
    EXPECT_DOUBLE_EQ(box.width(), 200);
    EXPECT_DOUBLE_EQ(box.height(), 300);

    mu::Pixmap pix = doc.render(0, 144);
    EXPECT_EQ(pix.width(), 400);
    EXPECT_EQ(pix.height(), 600);
    EXPECT_EQ(pix.components(), 3);
    // The label leaves dark pixels on the white page.
    int dark = 0;
    for (int y = 0; y < pix.height(); ++y)
        for (int x = 0; x < pix.width(); ++x)
            dark += pix.samples()[y * pix.stride() + x * 3] < 128;
    EXPECT_GT(dark, 100);

    mu::PdfWriteOptions opts;
    opts.garbage = 3;
    opts.compress = true;
    mu::Buffer buf = doc.write(opts);
    ASSERT_GT(buf.size(), 100u);
    EXPECT_EQ(buf.str().substr(0, 5), "%PDF-");
    mu::Document again = mu::Document::open_bytes(buf.str());
    EXPECT_EQ(again.page_count(), 2);
}

TEST(MupdfCore, RenderIntoReusedMemoryDrawsTheSamePixels)
{
    mu::Document doc = mu::Document::open_bytes(two_page_pdf());
    mu::PictureMemory memory;
    const auto bytes = [](const mu::Pixmap &pix) {
        return std::string(reinterpret_cast<const char *>(pix.samples()),
                           static_cast<std::size_t>(pix.stride()) * pix.height());
    };
    // Larger, then smaller, then grey, each over what the one before left.
    for (const auto &[page, dpi, grey] : {std::tuple{0, 144.0, false}, std::tuple{1, 72.0, false},
                                          std::tuple{0, 100.0, true}}) {
        const mu::Pixmap own = doc.render(page, dpi, grey);
        const mu::Pixmap reused = doc.render(page, dpi, grey, memory);
        ASSERT_EQ(reused.width(), own.width());
        ASSERT_EQ(reused.height(), own.height());
        ASSERT_EQ(reused.components(), own.components());
        EXPECT_EQ(bytes(reused), bytes(own)) << page << " at " << dpi;
    }
}

TEST(MupdfCore, GreyRenderHasOneComponent)
{
    mu::Document doc = mu::Document::open_bytes(two_page_pdf());
    mu::Pixmap pix = doc.render(1, 72, true);
    EXPECT_EQ(pix.components(), 1);
    EXPECT_EQ(pix.width(), 200);
}

TEST(MupdfCore, BadInputGivesErrorsNotCrashes)
{
    QTemporaryDir dir;
    EXPECT_THROW(mu::Document::open(dir.filePath("missing.pdf").toStdString()), mu::MuError);

    const QString junk = dir.filePath("junk.pdf");
    testutil::write_file(junk, std::string("this is not a pdf at all"));
    try {
        mu::Document doc = mu::Document::open(junk.toStdString());
        // MuPDF may "repair" junk into an empty document: it must then have no page to offer.
        EXPECT_THROW(doc.render(0, 72), mu::MuError);
    } catch (const mu::MuError &e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }

    mu::Document doc = mu::Document::open_bytes(two_page_pdf());
    EXPECT_THROW(doc.render(5, 72), mu::MuError);

    // Special files are refused before MuPDF reads them: no endless read, no blocked open.
    const QString fifo = dir.filePath("fifo.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &special : {fifo, QStringLiteral("/dev/zero"), dir.path()})
        EXPECT_THROW(mu::Document::open(special.toStdString()), mu::MuError) << special.toStdString();
}

// What MuPDF reports is told as what is wrong, its own text kept as the detail;
// a file that cannot be opened says why in the program's words.
TEST(MupdfCore, FailuresAreToldInTheProgramsWords)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        const char *why;
        ErrorCode code;
    } cases[] = {
        {dir.filePath("missing.pdf"), "không tìm thấy tệp", ErrorCode::FileSystem},
        {dir.path(), "là một thư mục, không phải tệp thường", ErrorCode::NotAFile},
        {fifo, "là một FIFO, không phải tệp thường", ErrorCode::NotAFile},
        {"/dev/zero", "là một thiết bị, không phải tệp thường", ErrorCode::NotAFile},
    };
    for (const auto &c : cases) {
        try {
            mu::Document::open(c.path.toStdString());
            ADD_FAILURE() << c.path.toStdString();
        } catch (const mu::MuError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.why));
            EXPECT_EQ(e.code(), c.code) << c.why;
        }
    }
    try {
        mu::Document::open_bytes("%PDF-1.7\nnothing here\n");
        ADD_FAILURE() << "opened";
    } catch (const mu::MuError &e) {
        EXPECT_EQ(e.message(), "dữ liệu hỏng hoặc không đọc được (chi tiết: " + QString::fromStdString(e.detail()) + ")");
        EXPECT_EQ(e.detail(), "no objects found");
        EXPECT_EQ(e.code(), ErrorCode::Damaged);
    }
}

// A page box of nearly 14,000 inches a side: its picture at 72 dpi would take
// terabytes, so every way of drawing it is refused before memory is asked for.
TEST(MupdfCore, APageTooLargeToDrawIsRefused)
{
    PdfBuilder b;
    b.add_page(999999, 999999, "0 0 1 rg 10 10 100 100 re f");
    const mu::Document doc = mu::Document::open_bytes(b.build());
    const std::function<void()> draws[] = {
        [&] { doc.render(0, 72); },
        [&] { doc.render(0, 72, true); },
        [&] { doc.render_bgrx(0, 72); },
    };
    for (const auto &draw : draws) {
        try {
            draw();
            ADD_FAILURE() << "the page was drawn";
        } catch (const mu::MuError &e) {
            EXPECT_NE(std::string(e.what()).find("page too large to draw: 999999 x 999999 pixels"),
                      std::string::npos)
                << e.what();
        }
    }
    // At a resolution where it fits, the same page is drawn.
    EXPECT_EQ(doc.render_bgrx(0, 0.0072).width, 100);
    EXPECT_EQ(doc.render(0, 0.0072, true).width(), 100);
}

TEST(MupdfCore, TruncatedPdfIsRepairedOrRefused)
{
    const std::string full = two_page_pdf();
    const std::string cut = full.substr(0, full.size() / 2);
    try {
        mu::Document doc = mu::Document::open_bytes(cut);
        EXPECT_LE(doc.page_count(), 2);
    } catch (const mu::MuError &) {
        SUCCEED();
    }
}

TEST(MupdfCore, DiagnosticsReachTheSink)
{
    std::vector<std::string> seen;
    mu::set_diagnostic_sink([&](mu::DiagLevel, const std::string &m) { seen.push_back(m); });
    const std::string full = two_page_pdf();
    try {
        mu::Document doc = mu::Document::open_bytes(full.substr(0, full.size() - 40));
        doc.page_count();
    } catch (const mu::MuError &) {
    }
    mu::set_diagnostic_sink(nullptr);
    EXPECT_FALSE(seen.empty());
}

// Documents whose pages name their font inline with equal dictionaries (only
// their ToUnicode streams differ), all open at once on the pool's threads and
// sharing one store: each reads its own text and renders.
TEST(MupdfCore, DocumentsOpenAtOnceKeepTheirOwnFonts)
{
    std::vector<std::string> pdfs;
    for (int i = 0; i < 16; ++i)
        pdfs.push_back(make_unicode_text_pdf({{"Đảng viên số " + std::to_string(i) + (i % 2 ? " ắằẳẵặ" : " ỗộờởỡợ")}}));
    std::vector<std::string> texts(pdfs.size() * 20);
    pool::for_each_index(texts.size(), [&](std::size_t k) {
        mu::Document doc = mu::Document::open_bytes(pdfs[k % pdfs.size()]);
        mu::Document next = mu::Document::open_bytes(pdfs[(k + 1) % pdfs.size()]);
        texts[k] = mu::page_text(doc, 0) + "|" + mu::page_text(next, 0);
        doc.render(0, 20);
        next.render(0, 20);
    });
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const std::string own = "số " + std::to_string(k % pdfs.size());
        const std::string next = "số " + std::to_string((k + 1) % pdfs.size());
        EXPECT_NE(texts[k].find(own + " "), std::string::npos) << texts[k];
        EXPECT_NE(texts[k].find("|"), std::string::npos);
        EXPECT_NE(texts[k].substr(texts[k].find('|')).find(next + " "), std::string::npos) << texts[k];
    }
}

#ifndef NDEBUG
TEST(MupdfCoreDeathTest, AnObjectUsedOnAnotherThreadIsCaught)
{
    const std::string pdf = two_page_pdf();
    EXPECT_DEATH(
        {
            mu::Document doc = mu::Document::open_bytes(pdf);
            std::thread([&] { doc.page_count(); }).join();
        },
        "is_own_context");
}
#endif

// A document, a picture or bytes moved take their object along; what they
// were moved from holds none, and an object moved over is dropped.
TEST(MupdfCore, HandlesMoveTheirObjectAndLeaveNothingBehind)
{
    mu::Document doc = mu::Document::open_bytes(two_page_pdf());
    mu::Document moved = std::move(doc);
    EXPECT_FALSE(doc.is_open());
    EXPECT_EQ(doc.raw(), nullptr);
    ASSERT_TRUE(moved.is_open());
    EXPECT_EQ(moved.page_count(), 2);
    mu::Document other = mu::Document::new_pdf();
    other = std::move(moved);
    EXPECT_EQ(other.page_count(), 2);
    EXPECT_FALSE(moved.is_open());

    mu::Pixmap pix = other.render(0, 72);
    mu::Pixmap kept;
    kept = std::move(pix);
    EXPECT_TRUE(pix.empty());
    EXPECT_EQ(pix.width(), 0);
    EXPECT_EQ(kept.width(), 200);

    mu::Buffer bytes = other.write({});
    const std::size_t size = bytes.size();
    mu::Buffer taken(std::move(bytes));
    EXPECT_EQ(bytes.size(), 0u);
    EXPECT_EQ(bytes.data(), nullptr);
    EXPECT_EQ(taken.size(), size);
    EXPECT_EQ(taken.str().substr(0, 5), "%PDF-");
}

TEST(MupdfCore, NewPdfStartsEmpty)
{
    mu::Document doc = mu::Document::new_pdf();
    EXPECT_EQ(doc.page_count(), 0);
}

}  // namespace
