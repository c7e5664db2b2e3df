/*
 * Builds PDF fixtures for booklet tests and reads their labels back. For scans, each page is
 * assembled from two labelled halves, each drawn turned by its upright_turn into its rect. The
 * page is then stored turned against a /Rotate attribute and shifted inside a crop margin, so a
 * reader that honours /Rotate and the crop box sees the scan as laid out. booklet_scans gives the
 * page-number order of a folded booklet, and pdf_labels extracts the "PAGE n" labels of each page
 * for comparison. The other builders produce an encrypted file with filler entries, an
 * owner-protected file whose content streams are RC4-encrypted here, and pages of noise JPEGs.
 */
#include "support/booklet_fixtures.h"

#include "codec/image_codec.h"
#include "mupdf/mupdf_text.h"
#include "support/pdf_builder.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdio>
#include <regex>

namespace testutil {

namespace {

// Affine matrix in the operand order of the PDF cm operator; the defaults are the identity.
struct M {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

std::string cm(const M &m)
{
    char buf[200];
    // Values are rounded to four decimals.
    std::snprintf(buf, sizeof buf, "%.4f %.4f %.4f %.4f %.4f %.4f cm\n", m.a, m.b, m.c, m.d, m.e, m.f);
    return buf;
}

// Rotation by degrees counter-clockwise in y-up space, then translation.
M rotate_then_move(int degrees, double tx, double ty)
{
    // Folds any angle into 0..359, negative ones included: -90 becomes 270. Angles that are not a
    // multiple of 90 fall through to no rotation.
    switch (((degrees % 360) + 360) % 360) {
    // With a=0, b=1, c=-1, d=0, a point (x, y) goes to (tx - y, ty + x).
    case 90: return M{0, 1, -1, 0, tx, ty};
    case 180: return M{-1, 0, 0, -1, tx, ty};
    case 270: return M{0, -1, 1, 0, tx, ty};
    default: return M{1, 0, 0, 1, tx, ty};
    }
}

// Content of a half in its upright frame (uw x uh, y up): the mark at the top
// left, the label in the middle.
std::string upright_half(const std::string &label, double uw, double uh)
{
    const double unit = std::min(uw, uh);
    // For a 600 x 400 frame: unit 400, a 60-point square 20 points in from the left and the top,
    // and a label at (120, 180) with size 50.
    const double side = unit * 0.15, margin = unit * 0.05;
    char mark[160];
    std::snprintf(mark, sizeof mark, "0 g %.3f %.3f %.3f %.3f re f\n", margin, uh - margin - side, side, side);
    return std::string(mark) + pdf_text_content(label, uw * 0.2, uh * 0.45, unit / 8) + "\n";
}

// A half drawn into rect (x0, y0, x1, y1) of a w x h scan (top-left coordinates),
// turned so that turning it by upright_turn shows it upright.
std::string half_content(const HalfLayout &half, double h, double x0, double y0, double x1, double y1)
{
    // For a quarter turn, the upright frame's width is the rect's height and its height is the
    // rect's width.
    const bool sideways = half.upright_turn % 180 != 0;
    const double uw = sideways ? y1 - y0 : x1 - x0;
    const double uh = sideways ? x1 - x0 : y1 - y0;
    // Centre the frame on the origin, turn it clockwise, move it onto the rect.
    const M centre{1, 0, 0, 1, -uw / 2, -uh / 2};
    // Negating the turn makes the rotation clockwise. The rect's centre is flipped with h - y
    // because the rect uses top-left coordinates and PDF space is y-up: rect (0, 0, 600, 200) with
    // h 400 is centred at (300, 300).
    const M turn = rotate_then_move(-half.upright_turn, (x0 + x1) / 2, h - (y0 + y1) / 2);
    // With consecutive cm operators, the later one acts on the content first, so the content is
    // centred first, then turned and moved.
    return "q\n" + cm(turn) + cm(centre) + upright_half(half.label, uw, uh) + "Q\n";
}

}  // namespace

std::string make_scans_pdf(const std::vector<ScanLayout> &scans, const ScanStorage &storage)
{
    PdfBuilder pdf;
    for (const ScanLayout &s : scans) {
        const double w = s.width, h = s.height;
        std::string content;
        // Top-bottom puts the first half in the upper rect; otherwise the first half is the left
        // rect.
        if (s.top_bottom) {
            content += half_content(s.first, h, 0, 0, w, h / 2);
            content += half_content(s.second, h, 0, h / 2, w, h);
        } else {
            content += half_content(s.first, h, 0, 0, w / 2, h);
            content += half_content(s.second, h, w / 2, 0, w, h);
        }
        // Stored turned back against the rotation attribute, inside the crop margin.
        const bool sideways = storage.rotate % 180 != 0;
        // mw and mh are the stored, unrotated page sizes. A quarter turn swaps the scan's width
        // and height.
        const double mw = sideways ? h : w, mh = sideways ? w : h;
        const double m = storage.crop_margin;
        double tx = 0, ty = 0;
        switch (storage.rotate) {
        // The translation keeps the turned content in positive space. At 90 with a 600 x 400 scan,
        // x' = 400 - y spans 0..400 and y' = x spans 0..600, which matches mw 400 and mh 600.
        case 90: tx = h; break;
        case 180: tx = w; ty = h; break;
        case 270: ty = w; break;
        default: break;
        }
        const M stored = rotate_then_move(storage.rotate, tx + m, ty + m);
        char boxes[256];
        // The crop box is the media box less m on every side, so the drawing shifted by m fills it
        // exactly.
        std::snprintf(boxes, sizeof boxes, "/CropBox [%g %g %g %g] /Rotate %d", m, m, mw + m, mh + m,
                      storage.rotate);
        std::string extra = boxes;
        // The /UserUnit entry is written only for a positive value.
        if (storage.user_unit > 0)
            extra += " /UserUnit " + std::to_string(storage.user_unit);
        pdf.add_page(mw + 2 * m, mh + 2 * m, "q\n" + cm(stored) + content + "Q\n", pdf_helvetica_resources(), extra);
    }
    return pdf.build();
}

std::vector<ScanLayout> booklet_scans(int scans, bool top_bottom)
{
    // Each scan carries two booklet pages.
    const int n = 2 * scans;
    const auto page = [](int k) { return "PAGE " + std::to_string(k); };
    std::vector<ScanLayout> out;
    for (int i = 0; i < scans; ++i) {
        ScanLayout s;
        s.top_bottom = top_bottom;
        if (top_bottom) {
            // Stacked halves alternate between turns of 270 and 90. With two scans (n 4), scan 0
            // holds pages 1 and 4, and scan 1 holds pages 2 and 3.
            const int turn = i % 2 == 0 ? 270 : 90;
            s.first = {page(i + 1), turn};
            s.second = {page(n - i), turn};
        } else {
            s.width = 600;
            s.height = 400;
            // Side by side, even scans put the high page on the left. With two scans, the order is
            // [4, 1] and then [2, 3].
            s.first = {page(i % 2 == 0 ? n - i : i + 1), 0};
            s.second = {page(i % 2 == 0 ? i + 1 : n - i), 0};
        }
        out.push_back(s);
    }
    return out;
}

std::vector<int> page_labels(const std::string &text)
{
    // Labels are returned in the order they occur in the text.
    static const std::regex label("PAGE ([0-9]+)");
    std::vector<int> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), label); it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

std::vector<std::vector<int>> pdf_labels(const std::string &path)
{
    const mu::Document doc = mu::Document::open(path);
    std::vector<std::vector<int>> pages;
    for (int i = 0; i < doc.page_count(); ++i)
        pages.push_back(page_labels(mu::page_text(doc, i, true)));
    return pages;
}

std::string make_encrypted_pdf()
{
    PdfBuilder pdf;
    pdf.add_page(200, 200, "0 g 10 10 50 50 re f");
    // The /O and /U entries are fixed filler of 64 hex digits, not computed from any password.
    const std::string o(64, 'A'), u(64, 'B');
    const int encrypt = pdf.add("<< /Filter /Standard /V 1 /R 2 /O <" + o + "> /U <" + u + "> /P -44 >>");
    return pdf.build("", "/Encrypt " + std::to_string(encrypt) +
                             " 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]");
}

namespace {

std::string rc4(const std::string &key, const std::string &data)
{
    unsigned char box[256];
    for (int i = 0; i < 256; ++i)
        box[i] = static_cast<unsigned char>(i);
    // RC4 key schedule, which cycles through the key bytes. The key must not be empty, because its
    // size is used as a modulus. Encrypting and decrypting are the same call.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + box[i] + static_cast<unsigned char>(key[static_cast<size_t>(i) % key.size()])) & 255;
        std::swap(box[i], box[j]);
    }
    std::string out = data;
    for (size_t n = 0, i = 0, j = 0; n < out.size(); ++n) {
        i = (i + 1) & 255;
        j = (j + box[i]) & 255;
        std::swap(box[i], box[j]);
        out[n] = static_cast<char>(out[n] ^ box[(box[i] + box[j]) & 255]);
    }
    return out;
}

std::string md5(const std::string &data)
{
    // Returns the raw 16-byte digest, not hex.
    return QCryptographicHash::hash(QByteArray::fromStdString(data), QCryptographicHash::Md5).toStdString();
}

// Lowercase hex digits, two per byte.
std::string hex(const std::string &bytes) { return QByteArray::fromStdString(bytes).toHex().toStdString(); }

}  // namespace

std::string make_owner_protected_pdf(const std::vector<std::string> &labels, const OwnerProtected &how)
{
    static const unsigned char pad_bytes[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                                0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                                0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
    const std::string pad(reinterpret_cast<const char *>(pad_bytes), 32);
    // The owner password is padded with the pad bytes and cut to 32 bytes.
    const std::string owner = ("secret" + pad).substr(0, 32);
    const std::string id(16, '\x42');
    const int permissions = -44;
    // Owner entry, file key and user entry of the standard handler, revision 2.
    const std::string o = rc4(md5(owner).substr(0, 5), pad);
    std::string p(4, '\0');
    // /P enters the key as four bytes, low byte first.
    for (int i = 0; i < 4; ++i)
        p[static_cast<size_t>(i)] = static_cast<char>((static_cast<unsigned>(permissions) >> (8 * i)) & 0xFF);
    // The file key is the first 5 bytes of MD5 over the pad, /O, /P and the first ID.
    const std::string key = md5(pad + o + p + id).substr(0, 5);
    const std::string u = rc4(key, pad);

    PdfBuilder pdf;
    int page = 0;
    for (const std::string &label : labels) {
        // add_page writes the content stream just before the page: replace it by its encrypted form.
        const int contents = pdf.add_page(595, 842, "", pdf_helvetica_resources()) - 1;
        const std::string plain =
            pdf_text_content(label, 50, 400, 36) + "\n%" + how.comment + "\n";
        // Pages are counted from 0. The page at plain_page keeps a plain stream; if no index
        // matches, every page is encrypted.
        if (page++ == how.plain_page) {
            pdf.set(contents, "<< /Length " + std::to_string(plain.size()) + " >>\nstream\n" + plain + "\nendstream");
            continue;
        }
        // The per-object key is the file key plus the low three bytes of the object number and two
        // zero generation bytes. Object 7 appends 07 00 00 00 00. The digest is cut to 10 bytes,
        // the file key's 5 plus 5.
        std::string object_key = key;
        object_key += static_cast<char>(contents & 0xFF);
        object_key += static_cast<char>((contents >> 8) & 0xFF);
        object_key += static_cast<char>((contents >> 16) & 0xFF);
        object_key += std::string(2, '\0');
        const std::string data = rc4(md5(object_key).substr(0, 10), plain);
        pdf.set(contents, "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
    // The /Encrypt dictionary is added after all pages and referenced from the trailer together
    // with the same ID that entered the key.
    const int encrypt = pdf.add("<< /Filter /Standard /V 1 /R 2 /O <" + hex(o) + "> /U <" + hex(u) + "> /P " +
                                std::to_string(permissions) + " >>");
    return pdf.build("", "/Encrypt " + std::to_string(encrypt) + " 0 R /ID [<" + hex(id) + "> <" + hex(id) + ">]");
}

std::string make_jpeg_scans_pdf(int scans, int width_px, int height_px)
{
    PdfBuilder pdf;
    // The fixed seed makes the noise the same on every run.
    cv::RNG rng(12345);
    for (int i = 0; i < scans; ++i) {
        cv::Mat grey(height_px, width_px, CV_8UC1);
        // The upper bound is exclusive, so the pixels cover 0..255. Each image is encoded at JPEG
        // quality 90.
        rng.fill(grey, cv::RNG::UNIFORM, 0, 256);
        const std::string jpeg = image_codec::encode_jpeg(grey, 90);
        const int image = pdf.add_stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width_px) +
                                             " /Height " + std::to_string(height_px) +
                                             " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode",
                                         jpeg);
        // The image is scaled to fill the page, one point per pixel.
        const std::string draw =
            "q " + std::to_string(width_px) + " 0 0 " + std::to_string(height_px) + " 0 0 cm /Im0 Do Q";
        // Each page maps the name Im0 to its own image object.
        pdf.add_page(width_px, height_px, draw, "<< /XObject << /Im0 " + std::to_string(image) + " 0 R >> >>");
    }
    return pdf.build();
}

}  // namespace testutil
