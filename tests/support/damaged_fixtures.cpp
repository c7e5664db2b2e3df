/*
 * Writes small broken inputs byte by byte. One is a PNG with extra ancillary chunks, cut at a
 * chosen length. The PDFs are either assembled from raw object strings by pdf_of or built with
 * PdfBuilder for the nesting case. They are then cut, given a false page count, given
 * half-deflated content or given a stream that inflates far beyond its stored size. pdf_of numbers
 * objects from 1 in the order given, so every "n 0 R" inside the object strings depends on that
 * order. stream frames data with an exact /Length.
 */
#include "support/damaged_fixtures.h"

#include "support/image_fixtures.h"
#include "support/pdf_builder.h"
#include "support/scan_fixtures.h"

#include <zlib.h>

#include <vector>

namespace damaged {

namespace {

void put_be32(std::string &out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

std::string chunk(const char *type, const std::string &data)
{
    // PNG chunk framing: a 4-byte big-endian length of the data alone, then the type and the data,
    // then a CRC-32 over type plus data, not over the length.
    std::string out;
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    put_be32(out, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()))));
    return out;
}

// Objects written in number order with a classic cross-reference table.
std::string pdf_of(const std::vector<std::string> &objects, int root)
{
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object text is appended, so it points at "n 0 obj";
        // vector element i becomes object i + 1.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // Entry 0 heads the free list and is counted in /Size, which is therefore objects.size() + 1;
    // three objects give "0 4" and /Size 4.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        // Every entry is 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space, 'n',
        // then a space and a newline as the two-character line end.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " + std::to_string(root) +
           " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string stream(const std::string &dict, const std::string &data)
{
    // /Length is the data size alone; the newline before "endstream" is framing and is not
    // counted.
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

}  // namespace

std::string cut_png(std::size_t bytes)
{
    const std::string whole = imgfix::png(imgfix::quadrants(64, 48));
    // The signature is 8 bytes. IHDR is 4 length + 4 type + 13 data + 4 CRC = 25 bytes. So offset
    // 33 is right after the header, where the new chunks go ahead of the image data.
    const std::size_t header_end = 8 + 25;   // signature, IHDR
    std::string phys;
    put_be32(phys, 3780);   // 96 dpi in dots per metre
    put_be32(phys, 3780);
    phys += '\1';
    std::string gamma;
    put_be32(gamma, 45455);
    const std::string png = whole.substr(0, header_end) + chunk("pHYs", phys) + chunk("sRGB", std::string(1, '\0')) +
                            chunk("gAMA", gamma) + whole.substr(header_end);
    // The cut is applied after the chunks are inserted. bytes = 33 keeps the signature and IHDR
    // only. pHYs (9 data bytes, 21 in all) then ends at 54. sRGB (13) ends at 67 and gAMA (16) at
    // 83, and IDAT starts after that.
    return png.substr(0, bytes);
}

std::string deep_page_pdf(int pages, int deep_page)
{
    PdfBuilder pdf;
    // 600 nested empty arrays; only page deep_page gets this text as add_page's extra argument,
    // every other page gets an empty one.
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    for (int i = 1; i <= pages; ++i)
        pdf.add_page(595, 842, pdf_text_content("PAGE " + std::to_string(i), 50, 421, 36), pdf_helvetica_resources(),
                     i == deep_page ? "/Deep " + deep : "");
    return pdf.build();
}

std::string lying_count_pdf(long long declared)
{
    // Object 1 is the catalog, 2 the page tree, 3 the single page and 4 its content. /Count
    // carries declared while /Kids lists one page.
    return pdf_of({"<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R] /Count " + std::to_string(declared) + " >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources " +
                       pdf_helvetica_resources() + " >>",
                   stream("", pdf_text_content("PAGE 1", 50, 421, 36))},
                  1);
}

std::string picture_lost_pdf()
{
    const auto picture = [](const char *name, int num) {
        // picture(name, num) writes page object num, with content num + 1 and image num + 2. This
        // matches the object order below: pages 3 and 6, drawings 4 and 7, images 5 and 8.
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(num + 1) +
               " 0 R /Resources << /XObject << /" + name + " " + std::to_string(num + 2) + " 0 R >> >> >>";
    };
    const auto drawing = [](const char *name) { return stream("", std::string("q 595 0 0 842 0 0 cm /") + name + " Do Q"); };
    const auto image = [](unsigned seed) {
        return stream("/Type /XObject /Subtype /Image /Width 120 /Height 170 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8 /Filter /DCTDecode",
                      scan_jpeg(120, 170, false, 80, 4, seed));
    };
    const std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                              "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
                                              picture("Im1", 3), drawing("Im1"), image(1),
                                              picture("Im2", 6), drawing("Im2"), image(2)};
    const std::string whole = pdf_of(objects, 1);
    // Cutting at "8 0 obj" drops the second image together with the cross-reference table and
    // trailer. Page 2 still refers to 8 0 R, and the file has no xref left.
    return whole.substr(0, whole.find("8 0 obj"));
}

std::string content_cut_pdf()
{
    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += pdf_text_content("Line " + std::to_string(i + 1) + " of the page", 50, 800 - 18 * i, 12) + "\n";
    std::string packed = imgfix::deflated(lines);
    // Halving the deflated bytes leaves a stream with no proper end. Its /Length is the halved
    // size, so the framing stays consistent. Page 1 (object 4) holds the same lines unpacked.
    packed.resize(packed.size() / 2);
    const auto page = [](int contents) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(contents) +
               " 0 R /Resources " + pdf_helvetica_resources() + " >>";
    };
    return pdf_of({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>", page(4),
                   stream("", lines), page(6), stream("/Filter /FlateDecode", packed)},
                  1);
}

std::string content_bomb_pdf()
{
    const std::string spaces(1 << 20, ' ');
    const std::string square = "0 0 50 50 re f";
    std::string packed;
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    char out[1 << 16];
    // feed hands one buffer to deflate and drains output in 64 KiB pieces. A completely filled
    // buffer (avail_out == 0) may mean more output is pending, so it loops until a call leaves
    // room.
    const auto feed = [&](const std::string &data, int flush) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            packed.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    };
    // 150 rounds of 1 MiB of spaces at best compression, then the square with Z_FINISH. The page
    // has no /Resources because its content uses only path operators.
    for (int mb = 0; mb < 150; ++mb)
        feed(spaces, Z_NO_FLUSH);
    feed(square, Z_FINISH);
    deflateEnd(&z);
    return pdf_of({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
                   stream("/Filter /FlateDecode", packed)},
                  1);
}

std::string colour_space_lost_pdf()
{
    // 64 x 32 RGB pixels; the pictures differ only in how they name their colour space.
    std::string rgb;
    // Each pixel appends R = 4x, G = 8y, B = 0x80, rows top to bottom; the last pixel (63, 31)
    // gives 252, 248, 128, all within a byte.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            rgb += {static_cast<char>(x * 4), static_cast<char>(y * 8), '\x80'};
    const auto page = [](int contents) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents " + std::to_string(contents) +
               " 0 R /Resources << /XObject << /Im1 " + std::to_string(contents + 1) + " 0 R >> >> >>";
    };
    // Objects: 1 catalog, 2 tree, 3/4/5 page, drawing and picture, 6/7/8 the same for page 2, 9
    // metadata, 10 the bare name /DeviceRGB. page(7) points its /Im1 at 8, whose colour space is
    // 10 0 R.
    const auto picture = [&](const std::string &space) {
        return stream("/Type /XObject /Subtype /Image /Width 64 /Height 32 /BitsPerComponent 8 /ColorSpace " + space +
                          " /Filter /FlateDecode",
                      imgfix::deflated(rgb));
    };
    const std::string drawing = stream("", "q 400 0 0 200 0 0 cm /Im1 Do Q");
    // The cut runs through the document's metadata and takes the colour space written after it.
    const std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>" +
                            std::string(3000, ' ') + "</x:xmpmeta><?xpacket end='w'?>";
    const std::string whole = pdf_of({"<< /Type /Catalog /Pages 2 0 R /Metadata 9 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>", page(4), drawing,
                                      picture("/DeviceRGB"), page(7), drawing, picture("10 0 R"),
                                      stream("/Type /Metadata /Subtype /XML", xmp), "/DeviceRGB"},
                                     1);
    // Integer arithmetic keeps the first nine tenths, rounded down; the last tenth, which holds
    // the trailer and %%EOF, is gone.
    return whole.substr(0, whole.size() * 9 / 10);
}

}  // namespace damaged
