#pragma once
// Scan-like PDFs made inside tests: JPEG pages (real noise or padded to an
// exact stored size), text layers, annotations, links, form and signature fields.

#include <QString>

#include <string>
#include <vector>

// A JPEG of a scan-like picture: paper, dark text bars and Gaussian noise.
std::string scan_jpeg(int width, int height, bool colour, int quality, double noise, unsigned seed = 1);
// A small flat JPEG followed by padding up to exactly total bytes (decoders stop at its end).
std::string padded_jpeg(int width, int height, std::size_t total, unsigned char pad = 0);

struct FixturePage {
    std::string jpeg;            // drawn over the whole page when not empty
    int pixel_width = 0;
    int pixel_height = 0;
    bool colour = true;
    double width = 595;          // points
    double height = 842;
    std::string text;            // Helvetica line over the picture
    bool note = false;           // a text annotation
    int link_to = -1;            // a link annotation to this 0-based page
    bool text_field = false;     // a filled text field in a field tree
};

struct FixtureOptions {
    bool signature_field = false;  // an empty signature field on page 1
    std::string title;             // document information title
    bool outline = false;          // one outline entry per page
};

std::string fixture_pdf(const std::vector<FixturePage> &pages, const FixtureOptions &options = {});

// Two A4 pages drawing one scan through one content stream: the picture a
// padded grey JPEG of picture_bytes.
std::string scan_drawn_twice_pdf(std::size_t picture_bytes);

// A page holding one JPEG, pixel size as given.
FixturePage jpeg_page(std::string jpeg, int pixel_width, int pixel_height, bool colour = true, double width = 595,
                      double height = 842);

// An encrypted PDF (RC4, user password "secret").
std::string encrypted_pdf();
// A PDF whose page tree is empty.
std::string zero_page_pdf();
