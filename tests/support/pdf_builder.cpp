/*
 * Assembles a PDF as a list of object bodies numbered from 1, then writes the header, the objects,
 * a cross-reference table and a trailer. reserve and set let a number be taken before its body is
 * known. The Pages object uses this: its number is taken at the first page, and its body is filled
 * in by build once all kids exist. add_page records page numbers for build; build_pages_alike
 * instead makes its own page objects and finishes through build_as_is. Helper functions produce
 * Helvetica text content and a Unicode text PDF whose one-byte font carries a ToUnicode CMap.
 */
#include "support/pdf_builder.h"

#include <QString>

#include <cstdio>
#include <map>

int PdfBuilder::reserve()
{
    objects_.emplace_back();
    // The number returned is the new size, so numbers start at 1 and object k lives at index k -
    // 1; its body stays empty until set.
    return static_cast<int>(objects_.size());
}

void PdfBuilder::set(int num, const std::string &body) { objects_[static_cast<size_t>(num - 1)] = body; }

int PdfBuilder::add(const std::string &body)
{
    const int num = reserve();
    set(num, body);
    return num;
}

int PdfBuilder::add_stream(const std::string &dict, const std::string &data)
{
    // /Length is the exact byte count of data, because the data sits between "stream\n" and the
    // "\nendstream" line break, which is not counted.
    return add("<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream");
}

int PdfBuilder::pages_num()
{
    // 0 means not yet reserved; the first add_page or pages_object call fixes the number, before
    // that page's own objects.
    if (pages_num_ == 0)
        pages_num_ = reserve();
    return pages_num_;
}

int PdfBuilder::add_page(double width, double height, const std::string &content, const std::string &resources,
                         const std::string &extra)
{
    const int parent = pages_num();
    const int contents = add_stream("", content);
    char box[128];
    // %g drops trailing zeros, so 595 prints as "595" and 595.5 as "595.5".
    std::snprintf(box, sizeof box, "[0 0 %g %g]", width, height);
    const int page = add("<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox " + box +
                         " /Contents " + std::to_string(contents) + " 0 R" +
                         (resources.empty() ? "" : " /Resources " + resources) + " " + extra + " >>");
    pages_.push_back(page);
    return page;
}

std::string PdfBuilder::build(const std::string &catalog_extra, const std::string &trailer_extra)
{
    std::string kids;
    for (int p : pages_)
        kids += std::to_string(p) + " 0 R ";
    set(pages_num(), "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>");
    // The Catalog is added last, so it takes the highest object number.
    const int root = add("<< /Type /Catalog /Pages " + std::to_string(pages_num()) + " 0 R " + catalog_extra + " >>");
    return build_as_is(root, trailer_extra);
}

std::string PdfBuilder::build_as_is(int root, const std::string &trailer_extra) const
{
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects_.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the "N 0 obj" line,
        // as the xref entry requires.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects_[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    // Entry 0 is the free-list head with generation 65535, so the count is the number of objects
    // plus one.
    out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        // Each line is exactly 20 bytes: ten-digit offset, space, five-digit generation, space, n,
        // space, newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    // /Size counts entry 0 as well; startxref gives the byte offset of the "xref" keyword recorded
    // above.
    out += "trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root " + std::to_string(root) + " 0 R " +
           trailer_extra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string pdf_text_content(const std::string &text, double x, double y, double size)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, "BT /F1 %g Tf %g %g Td (", size, x, y);
    std::string escaped;
    for (char c : text) {
        // Parentheses and backslashes are escaped for a literal string, so "a(b" becomes "a\(b";
        // other bytes pass unchanged.
        if (c == '(' || c == ')' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return std::string(buf) + escaped + ") Tj ET";
}

std::string pdf_helvetica_resources()
{
    return "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
}

std::string make_text_pdf(const std::vector<std::string> &labels, double width, double height, int rotate)
{
    PdfBuilder pdf;
    for (const auto &label : labels) {
        // With rotate 0 no /Rotate entry is written.
        const std::string extra = rotate ? "/Rotate " + std::to_string(rotate) : "";
        pdf.add_page(width, height, pdf_text_content(label, 50, height / 2, 36), pdf_helvetica_resources(), extra);
    }
    return pdf.build();
}

namespace {

std::string hex4(unsigned v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

}  // namespace

std::string make_unicode_text_pdf(const std::vector<std::vector<std::string>> &pages, double width, double height)
{
    // Byte codes from 0x21 per distinct character (the blank keeps 0x20).
    std::map<char32_t, unsigned> codes;
    codes[U' '] = 0x20;
    unsigned next = 0x21;
    std::vector<std::vector<std::string>> encoded_pages;
    for (const auto &lines : pages) {
        std::vector<std::string> encoded;
        for (const auto &line : lines) {
            std::string hex;
            // The UTF-8 line is decoded to code points, so each character gets one byte code.
            // Codes are given in order of first appearance across all pages, so in "aé" on a first
            // page, a becomes 0x21 and é 0x22, giving "2122".
            for (char32_t ch : QString::fromStdString(line).toStdU32String()) {
                auto it = codes.find(ch);
                if (it == codes.end())
                    it = codes.emplace(ch, next++).first;
                char buf[4];
                std::snprintf(buf, sizeof buf, "%02X", it->second);
                hex += buf;
            }
            encoded.push_back(hex);
        }
        encoded_pages.push_back(encoded);
    }
    std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Fixture def "
        "1 begincodespacerange <00> <FF> endcodespacerange\n";
    // The count includes the space even when no line uses it, since it is always in the map.
    cmap += std::to_string(codes.size()) + " beginbfchar\n";
    // The map is ordered by code point, so entries are listed by character, not by byte code.
    for (const auto &[ch, code] : codes) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "<%02X>", code);
        std::string utf16;
        // Code points above U+FFFF become a surrogate pair: for U+1F600, v = 0xF600, giving D83D
        // and DE00.
        if (ch > 0xFFFF) {
            const char32_t v = ch - 0x10000;
            utf16 = hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF));
        } else {
            utf16 = hex4(static_cast<unsigned>(ch));
        }
        cmap += std::string(buf) + " <" + utf16 + ">\n";
    }
    cmap += "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";

    PdfBuilder pdf;
    const int to_unicode = pdf.add_stream("", cmap);
    // Courier supplies glyphs for the byte codes; the ToUnicode stream is what maps those codes
    // back to the original text.
    const std::string resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier /ToUnicode " +
                                  std::to_string(to_unicode) + " 0 R >> >> >>";
    for (const auto &lines : encoded_pages) {
        // The first baseline is 60 points below the top; TL 20 makes each T* after a line move
        // down 20 points.
        std::string content = "BT /F1 14 Tf 40 " + std::to_string(static_cast<int>(height) - 60) + " Td 20 TL\n";
        for (const auto &hex : lines)
            content += "<" + hex + "> Tj T*\n";
        content += "ET";
        pdf.add_page(width, height, content, resources);
    }
    return pdf.build();
}

std::string build_pages_alike(PdfBuilder &b, int count, double width, double height,
                              const std::function<std::string(PdfBuilder &)> &page_entries)
{
    // Reserves the Pages number now if no page has yet.
    const int parent = b.pages_object();
    char box[128];
    std::snprintf(box, sizeof box, "[0 0 %g %g]", width, height);
    std::string kids;
    for (int i = 0; i < count; ++i)
        kids += std::to_string(b.add("<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox " +
                                     box + " " + page_entries(b) + " >>")) +
                " 0 R ";
    // Kids lists only the count pages made here.
    b.set(parent, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    // The Catalog is added last and passed as root, with no trailer extras.
    return b.build_as_is(b.add("<< /Type /Catalog /Pages " + std::to_string(parent) + " 0 R >>"));
}
