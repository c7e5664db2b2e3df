#include "pdf/pages/blank_page.h"
#include "pdf/pages/page_thumbnails.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 120 x 150 white picture with `dark` samples of grey `shade`.
std::vector<unsigned char> sample_picture(int dark, unsigned char shade)
{
    std::vector<unsigned char> px(120 * 150 * 4, 255);
    for (int i = 0; i < dark; ++i)
        px[static_cast<size_t>(i) * 4] = px[static_cast<size_t>(i) * 4 + 1] = px[static_cast<size_t>(i) * 4 + 2] = shade;
    return px;
}

mu::BgrxView view(const std::vector<unsigned char> &px, int w = 120, int h = 150) { return {px.data(), w, h, w * 4}; }

// A 600 x 750 pt page (5 points a sample at 72 dpi) with `blocks` grey 5 x 5 squares along its top.
std::string marked_page(int blocks)
{
    std::string content = "0.784 g ";
    for (int i = 0; i < blocks; ++i)
        content += std::to_string(5 * (i % 120)) + " " + std::to_string(745 - 5 * (i / 120)) + " 5 5 re f ";
    return content;
}

}  // namespace

TEST(BlankPage, TheThresholdsAreStrict)
{
    struct Case {
        double mean, deviation;
        int dark;
        bool blank;
    };
    const Case cases[] = {
        {250, 5, 0, true},     {238, 0, 0, false},   {238.01, 0, 0, true}, {250, 15.0, 0, false},
        {250, 14.99, 0, true}, {250, 5, 107, true},  {250, 5, 108, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pages::stats_look_blank({c.mean, c.deviation, c.dark}), c.blank)
            << c.mean << " " << c.deviation << " " << c.dark;
}

TEST(BlankPage, DarkSamplesAreCountedBelow230)
{
    for (auto [dark, shade, expected] : {std::tuple{107, 200, true}, {108, 200, false}, {5000, 230, true}}) {
        const auto px = sample_picture(dark, static_cast<unsigned char>(shade));
        const std::optional<pages::BlankStats> stats = pages::picture_blank_stats(view(px));
        ASSERT_TRUE(stats);
        EXPECT_EQ(stats->dark_samples, shade < 230 ? dark : 0);
        EXPECT_EQ(pages::stats_look_blank(*stats), expected) << dark << " " << shade;
    }
    EXPECT_FALSE(pages::picture_blank_stats({}));
}

// Pages as the manager stores them (72 dpi), judged with their text layer.
TEST(BlankPage, FinderOnRenderedPages)
{
    PdfBuilder pdf;
    pdf.add_page(600, 750, "");
    pdf.add_page(600, 750, marked_page(107));
    pdf.add_page(600, 750, marked_page(108));
    // Text drawn invisibly, as an OCR layer over white paper.
    pdf.add_page(600, 750, "3 Tr " + pdf_text_content("word", 50, 400, 12), pdf_helvetica_resources());
    QTemporaryDir dir;
    const QString path = dir.filePath("scan.pdf");
    testutil::write_file(path, pdf.build());

    pages::BlankPageFinder finder;
    std::vector<pages::BlankVerdict> verdicts, as_images;
    pages::render_document_pages(path, 72, [&](int page, int, mu::Bgrx &&picture) {
        const mu::BgrxView v{picture.bytes.get(), picture.width, picture.height, picture.stride()};
        verdicts.push_back(finder.judge({v, false, path, page}));
        as_images.push_back(finder.judge({v, true, path, page}));
        return true;
    });
    ASSERT_EQ(verdicts.size(), 4u);
    EXPECT_TRUE(verdicts[0].blank);
    EXPECT_TRUE(verdicts[1].blank);
    EXPECT_EQ(verdicts[1].stats->dark_samples, 107);
    EXPECT_FALSE(verdicts[2].blank);
    EXPECT_EQ(verdicts[2].stats->dark_samples, 108);
    EXPECT_FALSE(verdicts[3].blank);
    EXPECT_TRUE(verdicts[3].has_text);
    // An image item skips the text test; a source that is gone is judged on its picture.
    EXPECT_TRUE(as_images[3].blank);
    const auto white = sample_picture(0, 255);
    EXPECT_TRUE(finder.judge({view(white), false, dir.filePath("gone.pdf"), 0}).blank);
    EXPECT_FALSE(finder.judge({{}, false, path, 0}).blank);
}
