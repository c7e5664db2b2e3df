/*
 * Checks write_pages_pdf, which writes a list of AssemblyItems (a page of a source PDF with its
 * turn and mirrors, or a picture) as one new PDF and returns a layout giving, for each item, its
 * first written page and page count. The tests compare written pages with their sources by
 * rendering and text, check that links, annotations, form fields and large resources belonging to
 * pages left out are not carried over, and that the form of kept pages survives merged. The rest
 * checks the save modes: a new file never takes a taken name, a replace never loses or follows the
 * file it replaces, and each refusal throws EngineError with its ErrorCode and the names involved.
 */
#include "mupdf/mupdf_compose.h"
#include "mupdf/mupdf_pages.h"
#include "mupdf/mupdf_text.h"
#include "pdf/pages/page_assembly.h"
#include "support/helpers.h"
#include "support/odd_fixtures.h"
#include "support/pdf_builder.h"
#include "support/render_fixtures.h"
#include "support/scan_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using pages::AssemblyItem;
using pages::SaveMode;
using testutil::GreyImage;

namespace {

// QFile::encodeName gives the path in the local file name encoding, the form MuPDF's open takes as
// a plain char string.
std::string native(const QString &path) { return QFile::encodeName(path).toStdString(); }

// A 200 x 300 page whose look tells every turn and mirror apart: a square in
// the top-left corner, a bar along the top and a word.
std::string marked_page_content()
{
    // The square fills x 0..60, y 240..300 and the bar x 80..180, y 280..300 on a 300 pt high
    // page, both at the top, the bar off centre, so every one of the eight turn and mirror results
    // renders differently.
    return "0 g 0 240 60 60 re f 80 280 100 20 re f " + pdf_text_content("Hello", 20, 100, 24);
}

std::string marked_pdf(const std::vector<int> &rotations)
{
    // One page per entry, each carrying that entry as its /Rotate, omitted when 0.
    PdfBuilder pdf;
    for (int rotate : rotations)
        pdf.add_page(200, 300, marked_page_content(), pdf_helvetica_resources(),
                     rotate ? "/Rotate " + std::to_string(rotate) : "");
    return pdf.build();
}

GreyImage mirrored(const GreyImage &img, bool h, bool v)
{
    // Copying first keeps the size of the image; each pixel then reads from the mirrored position,
    // h swapping left and right and v top and bottom.
    GreyImage out = img;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            out.px[static_cast<size_t>(y) * img.width + x] = img.at(h ? img.width - 1 - x : x, v ? img.height - 1 - y : y);
    return out;
}

AssemblyItem pdf_item(const QString &path, int page, int rotation = 0, bool flip_h = false, bool flip_v = false)
{
    AssemblyItem item;
    item.path = path;
    item.page_index = page;
    item.rotation = rotation;
    item.flip_h = flip_h;
    item.flip_v = flip_v;
    return item;
}

// Each test gets its own temporary folder, removed with the fixture; write puts bytes there and
// returns the path, out only names a path in it without creating anything.
class PageAssembly : public ::testing::Test {
protected:
    QString write(const QString &name, const std::string &bytes)
    {
        const QString path = dir.filePath(name);
        testutil::write_file(path, bytes);
        return path;
    }
    QString out(const QString &name = QStringLiteral("out.pdf")) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

}  // namespace

// What the list shows of a page (its own rotation, then mirror, then the
// item's clockwise turn) is what the written page shows.
TEST_F(PageAssembly, WrittenPagesShowTheirTurnsAndMirrors)
{
    struct Case {
        int source_rotate, rotation;
        bool flip_h, flip_v;
        // The /Rotate expected in the written page: the source's own rotation plus the item's
        // turn, so {90, 90} gives 180 and {90, 180} gives 270, while mirrors never change it.
        int written_rotate;
    };
    const Case cases[] = {
        {0, 0, false, false, 0},  {0, 90, false, false, 90},  {0, 270, false, false, 270},
        {0, 0, true, false, 0},   {0, 0, false, true, 0},     {0, 90, true, false, 90},
        {90, 0, true, false, 90}, {90, 90, false, false, 180}, {270, 0, false, true, 270},
        {90, 180, true, true, 270},
    };
    // Each case takes its own source page, rotated as that case says.
    std::vector<int> rotations;
    for (const Case &c : cases)
        rotations.push_back(c.source_rotate);
    const QString src = write("src.pdf", marked_pdf(rotations));
    std::vector<AssemblyItem> items;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        items.push_back(pdf_item(src, i, cases[i].rotation, cases[i].flip_h, cases[i].flip_v));

    const pages::AssemblyLayout layout = pages::write_pages_pdf(items, out(), SaveMode::NewFile);
    ASSERT_EQ(layout.page_count, static_cast<int>(std::size(cases)));
    const mu::Document source = mu::Document::open(native(src));
    const mu::Document written = mu::Document::open(native(out()));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        // With one written page per item, item i starts at written page i.
        EXPECT_EQ(layout.items[static_cast<size_t>(i)].first, i);
        EXPECT_EQ(mu::page_rotation(written, i), c.written_rotate);
        const mu::PageGeometry g = mu::page_geometry(written, i);
        // The media box stays 200 x 300 for every case, so turns are carried by /Rotate and
        // mirrors by the page's drawing, not by resizing the page.
        EXPECT_DOUBLE_EQ(g.media_box.width(), 200);
        EXPECT_DOUBLE_EQ(g.media_box.height(), 300);
        // The source page at 36 dpi (100 x 150 pixels, already showing its own rotation) is
        // mirrored and then turned clockwise by the item's rotation, a negative counter-clockwise
        // turn; a mean difference under 2 grey levels allows for anti-aliasing.
        const GreyImage expected =
            testutil::turn_ccw(mirrored(testutil::render_grey(source, i, 36), c.flip_h, c.flip_v), -c.rotation);
        EXPECT_LT(testutil::mean_abs_diff(testutil::render_grey(written, i, 36), expected), 2.0);
        // A mirrored page keeps its text as text.
        EXPECT_NE(mu::page_text(written, i).find("Hello"), std::string::npos);
    }
    // The written file carries these fixed title and producer values in its info dictionary.
    EXPECT_EQ(mu::metadata(written, "info:Title"), "Hồ Sơ Đảng Viên - VELMORAN");
    EXPECT_EQ(mu::metadata(written, "info:Producer"), "VELMORAN");
}

// Pages in list order from several files, a page used twice, and a picture
// drawn one pixel to the point.
TEST_F(PageAssembly, ItemsFromSeveralSourcesKeepTheirOrder)
{
    const QString a = write("a.pdf", make_text_pdf({"A1", "A2", "A3"}));
    const QString b = write("b.pdf", make_text_pdf({"B1"}));
    // A 30 x 20 BGRX picture: byte 0 of each pixel is blue and byte 3 the X byte, green and red
    // stay 0.
    std::vector<unsigned char> pixels(30 * 20 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 255;   // blue
        pixels[i + 3] = 255;
    }
    AssemblyItem picture;
    picture.kind = AssemblyItem::Kind::Picture;
    picture.picture = {pixels.data(), 30, 20, 30 * 4};
    // A picture item with no pixels writes no page and so takes up no place in the output.
    AssemblyItem nothing;
    nothing.kind = AssemblyItem::Kind::Picture;

    // Six items give five pages: page index 2 of a.pdf appears twice, and the empty picture at
    // item 3 counts 0, so item 4 starts at written page 3.
    const std::vector<AssemblyItem> items = {pdf_item(a, 2), pdf_item(b, 0), picture, nothing,
                                             pdf_item(a, 0), pdf_item(a, 2)};
    const pages::AssemblyLayout layout = pages::write_pages_pdf(items, out(), SaveMode::NewFile);
    EXPECT_EQ(layout.page_count, 5);
    EXPECT_EQ(layout.items[3].count, 0);
    EXPECT_EQ(layout.items[4].first, 3);
    const mu::Document written = mu::Document::open(native(out()));
    ASSERT_EQ(written.page_count(), 5);
    // Written page 2 is the picture and has no text.
    const char *texts[] = {"A3", "B1", "", "A1", "A3"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(QString::fromStdString(mu::page_text(written, i)).trimmed().toStdString(), texts[i]) << i;
    // One pixel to the point: the 30 x 20 pixel picture makes a 30 x 20 pt page.
    const mu::PageBox box = written.page_bounds(2);
    EXPECT_DOUBLE_EQ(box.width(), 30);
    EXPECT_DOUBLE_EQ(box.height(), 20);
    // MuPDF's samples are RGB, so blue 255 at index 2 and red 0 at index 0 show that the BGRX
    // bytes were not swapped.
    const mu::Pixmap drawn = written.render(2, 72);
    EXPECT_EQ(drawn.samples()[0], 0);     // red
    EXPECT_EQ(drawn.samples()[2], 255);   // blue
}

// A page left out is not written, even when a kept page links to it or
// shares a form field with it.
TEST_F(PageAssembly, PagesLeftOutAreNotWritten)
{
    PdfBuilder pdf;
    const auto ref = [](int num) { return std::to_string(num) + " 0 R"; };
    const std::string image_dict = "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                                   "/BitsPerComponent 8 /Filter /DCTDecode";
    // Two pictures padded to 300000 bytes each: one drawn directly by the page to be dropped, the
    // other reached only through the appearance form of that page's widget.
    const int big = pdf.add_stream(image_dict, padded_jpeg(8, 8, 300000));
    const int big_look = pdf.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << "
                                        "/Im0 " + ref(pdf.add_stream(image_dict, padded_jpeg(8, 8, 300000))) +
                                            " >> >>",
                                        "/Im0 Do");
    // Object numbers are reserved before use because page, link, field and widgets refer to one
    // another in a circle; set fills each in afterwards.
    const int link = pdf.reserve(), field = pdf.reserve(), kept_widget = pdf.reserve(), lost_widget = pdf.reserve();
    const int first = pdf.add_page(200, 300, pdf_text_content("kept", 20, 100, 24), pdf_helvetica_resources(),
                                   "/Annots [" + ref(link) + " " + ref(kept_widget) + "]");
    const int dropped = pdf.add_page(200, 300, "q 200 0 0 300 0 0 cm /Im0 Do Q",
                                     "<< /XObject << /Im0 " + ref(big) + " >> >>",
                                     "/Annots [" + ref(lost_widget) + "]");
    // The link sits on the kept page but its destination is the dropped page.
    pdf.set(link, "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /P " + ref(first) + " /Dest [" + ref(dropped) +
                      " /Fit] >>");
    // One text field with two widgets, one on each page, so the kept page shares a field with the
    // dropped one.
    pdf.set(field, "<< /FT /Tx /T (name) /Kids [" + ref(kept_widget) + " " + ref(lost_widget) + "] >>");
    pdf.set(kept_widget, "<< /Subtype /Widget /Rect [60 0 90 20] /P " + ref(first) + " /Parent " + ref(field) + " >>");
    pdf.set(lost_widget, "<< /Subtype /Widget /Rect [0 0 10 10] /P " + ref(dropped) + " /Parent " + ref(field) +
                             " /AP << /N " + ref(big_look) + " >> >>");
    const QString src = write("src.pdf", pdf.build());

    pages::write_pages_pdf({pdf_item(src, 0)}, out(), SaveMode::NewFile);
    // Far below either 300000 byte picture, so neither came along through the link, the field or
    // the dropped widget's appearance.
    EXPECT_LT(QFileInfo(out()).size(), 20000);   // neither of the big pictures
    const mu::Document written = mu::Document::open(native(out()));
    EXPECT_EQ(written.page_count(), 1);
    const std::vector<mu::AnnotInfo> annots = mu::list_annotations(written, 0);
    ASSERT_EQ(annots.size(), 2u);
    // The link is kept but leads to no written page, and the kept widget stays.
    EXPECT_EQ(annots[0].link_page, -1);
    EXPECT_EQ(annots[1].subtype, "Widget");
}

// Written pages keep their form: the fields whose widgets are on them, in a
// form with its defaults; the fields of pages left out go.
TEST_F(PageAssembly, FormFieldsKeepTheirForm)
{
    const auto ref = [](int num) { return std::to_string(num) + " 0 R"; };
    PdfBuilder a;
    const int helv = a.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Reserved so the field tree can refer to its widgets and pages before they are filled in.
    const int record = a.reserve(), name = a.reserve(), shown = a.reserve(), hidden = a.reserve(),
              date = a.reserve(), note = a.reserve();
    const int p1 = a.add_page(200, 300, pdf_text_content("a1", 20, 100, 24), pdf_helvetica_resources(),
                              "/Annots [" + ref(shown) + "]");
    const int p2 = a.add_page(200, 300, pdf_text_content("a2", 20, 100, 24), pdf_helvetica_resources(),
                              "/Annots [" + ref(hidden) + " " + ref(date) + "]");
    const int p3 = a.add_page(200, 300, pdf_text_content("a3", 20, 100, 24), pdf_helvetica_resources(),
                              "/Annots [" + ref(note) + "]");
    // Page index 3 has no widgets, which the last write below relies on.
    a.add_page(200, 300, pdf_text_content("a4", 20, 100, 24), pdf_helvetica_resources());
    // ho_so.ten has a widget on pages 1 and 2, ho_so.ngay on page 2, ghi_chu on page 3.
    a.set(record, "<< /T (ho_so) /Kids [" + ref(name) + " " + ref(date) + "] >>");
    // ten is a child of ho_so with value An and two widgets, one on page index 0 and one on page
    // index 1.
    a.set(name, "<< /T (ten) /FT /Tx /V (An) /Parent " + ref(record) + " /Kids [" + ref(shown) + " " + ref(hidden) +
                    "] >>");
    a.set(shown, "<< /Type /Annot /Subtype /Widget /Rect [20 20 120 40] /P " + ref(p1) + " /Parent " + ref(name) + " >>");
    a.set(hidden, "<< /Type /Annot /Subtype /Widget /Rect [20 20 120 40] /P " + ref(p2) + " /Parent " + ref(name) + " >>");
    a.set(date, "<< /Type /Annot /Subtype /Widget /T (ngay) /FT /Tx /Rect [20 60 120 80] /P " + ref(p2) +
                    " /Parent " + ref(record) + " >>");
    a.set(note, "<< /Type /Annot /Subtype /Widget /T (ghi_chu) /FT /Tx /Rect [20 60 120 80] /P " + ref(p3) + " >>");
    // The form lists the two top fields, a calculation order of the ngay widget and ghi_chu, a
    // default appearance and a Helv font resource.
    const QString with_form = write(
        "a.pdf", a.build("/AcroForm << /Fields [" + ref(record) + " " + ref(note) + "] /CO [" + ref(date) + " " +
                         ref(note) + "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv " + ref(helv) +
                         " >> >> /NeedAppearances true >>"));

    PdfBuilder b;
    const int bold = b.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
    const int sign = b.reserve();
    const int bp = b.add_page(200, 300, pdf_text_content("b1", 20, 100, 24), pdf_helvetica_resources(),
                              "/Annots [" + ref(sign) + "]");
    // The second file's form brings its own font, HeBo, used by its field's appearance string.
    b.set(sign, "<< /Type /Annot /Subtype /Widget /T (ky_ten) /FT /Tx /DA (/HeBo 10 Tf 0 g) /Rect [20 20 120 40] /P " +
                    ref(bp) + " >>");
    const QString other = write("b.pdf", b.build("/AcroForm << /Fields [" + ref(sign) + "] /DR << /Font << /HeBo " +
                                                 ref(bold) + " >> >> >>"));

    // Pages index 0 and 2 of the first file around the second file's page, leaving out the page
    // with the second ten widget and ngay.
    pages::write_pages_pdf({pdf_item(with_form, 0), pdf_item(other, 0), pdf_item(with_form, 2)}, out(),
                           SaveMode::NewFile);
    const mu::Document written = mu::Document::open(native(out()));
    ASSERT_EQ(written.page_count(), 3);
    const mu::FormSummary form = mu::form_summary(written);
    ASSERT_TRUE(form.present);
    std::vector<std::string> names;
    for (const mu::FormField &field : form.fields)
        names.push_back(field.name + ":" + std::to_string(field.widgets));
    // Each kept field keeps only the widgets on written pages: ten loses the one on the dropped
    // page, ngay goes entirely.
    EXPECT_EQ(names, std::vector<std::string>({"ho_so.ten:1", "ky_ten:1", "ghi_chu:1"}));
    // The calculation order drops ngay, which has no written widget.
    EXPECT_EQ(form.calculation_order, std::vector<std::string>({"ghi_chu"}));
    // Font resources of both sources are merged, in item order.
    EXPECT_EQ(form.fonts, std::vector<std::string>({"Helv", "HeBo"}));
    // The default appearance comes from the first file's form.
    EXPECT_EQ(form.default_appearance, "/Helv 0 Tf 0 g");
    // The kept widget still resolves to its full field name and inherits the value An from its
    // parent.
    EXPECT_EQ(mu::list_annotations(written, 0).at(0).field_name, "ho_so.ten");
    EXPECT_EQ(mu::list_annotations(written, 0).at(0).field_value, "An");

    // A field tree keeps the branches with a widget written; without any, the form goes.
    pages::write_pages_pdf({pdf_item(with_form, 1)}, out("second.pdf"), SaveMode::NewFile);
    // Page index 1 carries the second ten widget and ngay, so both branches of ho_so stay and the
    // calculation order names ngay by its full name.
    const mu::FormSummary second = mu::form_summary(mu::Document::open(native(out("second.pdf"))));
    ASSERT_EQ(second.fields.size(), 2u);
    EXPECT_EQ(second.fields[0].name, "ho_so.ten");
    EXPECT_EQ(second.fields[1].name, "ho_so.ngay");
    EXPECT_EQ(second.calculation_order, std::vector<std::string>({"ho_so.ngay"}));
    // Page index 3 has no widgets, so no form is written.
    pages::write_pages_pdf({pdf_item(with_form, 3)}, out("plain.pdf"), SaveMode::NewFile);
    EXPECT_FALSE(mu::form_summary(mu::Document::open(native(out("plain.pdf")))).present);
}

TEST_F(PageAssembly, SavesNeverLoseTheFileTheyWouldReplace)
{
    const QString src = write("src.pdf", make_text_pdf({"one", "two"}));
    const QByteArray before = testutil::read_file(src);

    // A new file never takes a name that is taken.
    EXPECT_THROW(pages::write_pages_pdf({pdf_item(src, 1)}, src, SaveMode::NewFile), EngineError);
    // A failure while building leaves the file to replace as it was.
    EXPECT_THROW(pages::write_pages_pdf({pdf_item(src, 1), pdf_item(src, 7)}, src, SaveMode::ReplaceFile),
                 EngineError);
    // The failed replace, caused by page index 7 of a two-page file, left the source byte for byte
    // as it was.
    EXPECT_EQ(testutil::read_file(src), before);
    // A link is not replaced.
    const QString link = dir.filePath("link.pdf");
    // A symbolic link to the source, which ReplaceFile must refuse rather than follow.
    ASSERT_TRUE(QFile::link(src, link));
    EXPECT_THROW(pages::write_pages_pdf({pdf_item(src, 1)}, link, SaveMode::ReplaceFile), EngineError);
    EXPECT_EQ(testutil::read_file(src), before);
    // Neither refusal left a temporary or partial file in the folder.
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList({"link.pdf", "src.pdf"}));

    // Replacing the source with its own second page.
    pages::write_pages_pdf({pdf_item(src, 1)}, src, SaveMode::ReplaceFile);
    // Reading from and replacing the same file works: the result holds only its former second page
    // and no leftovers remain beside it.
    const mu::Document written = mu::Document::open(native(src));
    ASSERT_EQ(written.page_count(), 1);
    EXPECT_NE(mu::page_text(written, 0).find("two"), std::string::npos);
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList({"link.pdf", "src.pdf"}));
}

// A save that cannot be made says of what kind its refusal is.
TEST_F(PageAssembly, RefusalsCarryTheirKind)
{
    const QString src = write("src.pdf", make_text_pdf({"one", "two"}));
    AssemblyItem nothing;
    // Each case expects the kind of refusal its cause calls for: a bad page index or nothing to
    // write is BadInput, a missing folder is FileSystem.
    nothing.kind = AssemblyItem::Kind::Picture;   // writes no page
    const struct {
        const char *name;
        std::vector<AssemblyItem> items;
        QString target;
        ErrorCode code;
    } cases[] = {
        {"a page the file no longer has", {pdf_item(src, 7)}, out(), ErrorCode::BadInput},
        {"no page to write", {nothing}, out(), ErrorCode::BadInput},
        {"no folder to save in", {pdf_item(src, 0)}, dir.filePath("gone/out.pdf"), ErrorCode::FileSystem},
    };
    for (const auto &c : cases) {
        try {
            pages::write_pages_pdf(c.items, c.target, SaveMode::NewFile);
            ADD_FAILURE() << "no error for " << c.name;
        } catch (const EngineError &e) {
            EXPECT_EQ(e.code(), c.code) << c.name << ": " << e.what();
        }
    }
    // None of the refused saves left any file behind.
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{"src.pdf"});
}

TEST_F(PageAssembly, BrokenSourcesFailWithTheirName)
{
    const QString broken = write("broken.pdf", std::string("%PDF-1.7 not really"));
    const QString locked = write("locked.pdf", encrypted_pdf());
    // A file that is not a real PDF is Damaged; an encrypted one is BadInput.
    for (const auto &[path, code] : {std::pair{broken, ErrorCode::Damaged}, std::pair{locked, ErrorCode::BadInput}}) {
        try {
            pages::write_pages_pdf({pdf_item(path, 0)}, out(), SaveMode::NewFile);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const EngineError &e) {
            // The message names the source file, so the user can tell which input failed.
            EXPECT_TRUE(e.message().contains(QFileInfo(path).fileName())) << e.what();
            EXPECT_EQ(e.code(), code) << e.what();
        }
    }
    // A source that cannot be read leaves no output file.
    EXPECT_FALSE(QFileInfo::exists(out()));
}

// A refused save says what kind of refusal it is.
TEST_F(PageAssembly, RefusedSavesCarryTheirKind)
{
    const QString src = write("src.pdf", make_text_pdf({"one", "two"}));
    const QString link = dir.filePath("link.pdf");
    ASSERT_TRUE(QFile::link(src, link));
    const struct {
        QString path;
        SaveMode mode;
        ErrorCode code;
    } cases[] = {
        {src, SaveMode::NewFile, ErrorCode::NameTaken},
        {link, SaveMode::ReplaceFile, ErrorCode::NotAFile},
        {dir.filePath("missing/out.pdf"), SaveMode::NewFile, ErrorCode::FileSystem},
    };
    for (const auto &c : cases) {
        try {
            pages::write_pages_pdf({pdf_item(src, 1)}, c.path, c.mode);
            ADD_FAILURE() << "no error for " << c.path.toStdString();
        } catch (const EngineError &e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
        }
    }
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList({"link.pdf", "src.pdf"}));
}

namespace {

// One text page whose objects 3 (the font) and 4 (a dictionary no page uses)
// stand in an object stream, listed by an xref stream; body4 is object 4's text.
std::string object_stream_pdf(const std::string &body4)
{
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    // The object stream header pairs each object number with its offset after /First: object 3 at
    // 0 and object 4 just past the font and one space.
    const std::string offsets = "3 0 4 " + std::to_string(font.size() + 1) + " ";
    const std::string packed = offsets + font + " " + body4;
    const std::string content = pdf_text_content("Hello", 20, 100, 24);
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [6 0 R] /Count 1 >>",
        "",   // 3 and 4: in the object stream 5
        "",
        "<< /Type /ObjStm /N 2 /First " + std::to_string(offsets.size()) + " /Length " +
            std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 7 0 R /Resources << /Font << /F1 3 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    std::string out = "%PDF-1.5\n";
    std::string rows(3, '\0');   // object 0: free
    rows[0] = 0;
    // Appends one cross-reference row in the /W [1 4 1] layout: one type byte, four big-endian
    // bytes of field 2 and one byte of field 3, six bytes in all.
    const auto row = [&](int type, std::size_t field2, int field3) {
        rows += static_cast<char>(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            rows += static_cast<char>((field2 >> shift) & 0xff);
        rows += static_cast<char>(field3);
    };
    rows.clear();
    // Object 0 is the free row.
    row(0, 0, 0);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const int num = static_cast<int>(i) + 1;
        if (objects[i].empty()) {
            // Objects 3 and 4 are compressed: type 2 rows naming object stream 5 and their index
            // in it, 0 and 1.
            row(2, 5, num - 3);
            continue;
        }
        // The row takes the byte offset where this object's text begins.
        row(1, out.size(), 0);
        out += std::to_string(num) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // The xref stream, object 8, lists its own offset before it is written, making 9 rows of 6
    // bytes for /Size 9.
    row(1, xref, 0);
    out += "8 0 obj\n<< /Type /XRef /Size 9 /W [1 4 1] /Root 1 0 R /Length " + std::to_string(rows.size()) +
           " >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// Text pages of the one form: what `page` is to the catalogue's page tree.
std::string pdf_with_page(const std::string &page_dict, bool page_in_kids)
{
    PdfBuilder b;
    const int font = b.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // An empty dictionary text, so the builder supplies only the stream's length.
    const int contents = b.add_stream("", pdf_text_content("Hello", 20, 100, 24));
    const int tree = b.reserve();
    const std::string page = "<< " + page_dict + " /Parent " + std::to_string(tree) +
                             " 0 R /MediaBox [0 0 200 300] /Contents " + std::to_string(contents) +
                             " 0 R /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >> >>";
    // With page_in_kids the page dictionary stands directly inside the Kids array instead of as
    // its own numbered object.
    const std::string kid = page_in_kids ? page : std::to_string(b.add(page)) + " 0 R";
    b.set(tree, "<< /Type /Pages /Kids [" + kid + "] /Count 1 >>");
    // Built with the catalogue added here as its root, around the odd page tree.
    return b.build_as_is(b.add("<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>"));
}

}  // namespace

// Files other programs write that MuPDF reads with a warning, or whose page
// tree or objects are odd but readable, are saved: the written pages are held
// to what their source pages already were, and the file is sound.
TEST_F(PageAssembly, OddButReadableSourcesAreSaved)
{
    std::string v18 = make_text_pdf({"Hello"});
    // Only the version in the header changes, from the eight bytes of the original header to
    // %PDF-1.8.
    v18.replace(0, 8, "%PDF-1.8");
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"header 1.8", v18},
        {"no font set", odd::no_font_set_pdf({"Hello"})},   // MuPDF warns, in the source as in the copy
        {"transfer function", odd::transfer_function_pdf({"Hello"})},
        {"page without type", pdf_with_page("", false)},
        {"page inside kids", pdf_with_page("/Type /Page", true)},
        {"untyped page inside kids", pdf_with_page("", true)},
        {"unknown token in object stream", object_stream_pdf("@@@ foo")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString src = write(QStringLiteral("%1.pdf").arg(c.name), c.bytes);
        const QString target = out(QStringLiteral("%1 out.pdf").arg(c.name));
        try {
            // Each source's first page is written twice, the second time turned 90 degrees.
            pages::write_pages_pdf({pdf_item(src, 0), pdf_item(src, 0, 90)}, target, SaveMode::NewFile);
        } catch (const EngineError &e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        const mu::Document written = mu::Document::open(native(target));
        ASSERT_EQ(written.page_count(), 2);
        EXPECT_NE(mu::page_text(written, 1).find("Hello"), std::string::npos);
        EXPECT_EQ(mu::page_rotation(written, 1), 90);
        // The header states a version readers know.
        const QByteArray header = testutil::read_file(target).left(8);
        // All headers are eight bytes, so the byte-wise comparison accepts exactly 1.0 to 1.7 and
        // 2.0, which excludes the source's 1.8.
        EXPECT_TRUE((header >= "%PDF-1.0" && header <= "%PDF-1.7") || header == "%PDF-2.0") << header.constData();
        // Sound apart from what the source page itself warns of.
        const std::vector<std::string> source_warnings = mu::Document::open(native(src)).read_page(0).warnings;
        // Each of the two written pages may warn only as its source page does.
        EXPECT_NO_THROW(mu::verify_pdf_file(target, 2, {source_warnings, source_warnings}));
    }
}

// A written page that comes out damaged where its source page was whole is
// refused, named by the source file and page it was copied from; nothing is
// written. Here page 1 takes its graphics state from page 2's object, which
// is not written.
TEST_F(PageAssembly, ACopyDamagedInWritingIsNamedByItsSourcePage)
{
    PdfBuilder pdf;
    const int tree = pdf.reserve();
    // Page 1 draws with the graphics state G1, which points at page 2's own page object.
    const int contents = pdf.add_stream("", "/G1 gs 0 0 50 50 re f");
    const int two = pdf.reserve();
    const int one = pdf.add("<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox [0 0 200 300] /Contents " +
                            std::to_string(contents) + " 0 R /Resources << /ExtGState << /G1 " + std::to_string(two) +
                            " 0 R >> >> >>");
    pdf.set(two, "<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox [0 0 200 300] /Contents " +
                     std::to_string(pdf.add_stream("", "0 0 20 20 re f")) + " 0 R >>");
    pdf.set(tree, "<< /Type /Pages /Kids [" + std::to_string(one) + " 0 R " + std::to_string(two) + " 0 R] /Count 2 >>");
    const QString src = write("src.pdf", pdf.build_as_is(pdf.add("<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>")));
    // In the source, page 1 reads without a fault because G1's object is there.
    ASSERT_EQ(mu::Document::open(native(src)).read_page(0).fault, "");

    try {
        pages::write_pages_pdf({pdf_item(src, 0)}, out(), SaveMode::NewFile);
        ADD_FAILURE() << "written";
    } catch (const EngineError &e) {
        // Page 1 is counted from one; the message names the source file and page, ending with the
        // reader's complaint in parentheses.
        EXPECT_EQ(e.message(), "Không chép được trang 1 của tệp '" + src +
                                   "': bản chép có lỗi mà trang gốc không có (cannot find ExtGState resource 'G1')");
    }
    // The refused copy leaves nothing written beside the source.
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{"src.pdf"});
}
