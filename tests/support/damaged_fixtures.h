#pragma once
// Damaged inputs made in the tests: a PNG cut after its header, a PDF with a
// page nested too deep to load, one whose page tree lies about its count, a
// truncated PDF whose last page has lost its picture, one whose last page has
// lost the end of its content, one whose content unpacks to too much, and one
// whose last page's picture has lost its colour space.

#include <cstddef>
#include <string>

namespace damaged {

// The first bytes of a real 64 x 48 PNG (sRGB, gamma and pixel-size chunks
// after its header): 33 bytes hold the signature and the header alone.
std::string cut_png(std::size_t bytes);

// Text pages "PAGE 1" ... of which page deep_page (1-based) carries an entry
// nested too deeply for MuPDF to load the page object.
std::string deep_page_pdf(int pages, int deep_page);

// One text page under a page tree that declares declared pages.
std::string lying_count_pdf(long long declared = 1000000000);

// Two pages, each a JPEG over the whole page, cut before the second picture's
// object: MuPDF repairs the file and page 2 draws a picture that is not there.
std::string picture_lost_pdf();

// Two pages of text lines whose second content stream (deflated) is cut in
// half: MuPDF draws the lines before the cut and warns only.
std::string content_cut_pdf();

// One page whose deflated content stream unpacks to 150 MB (spaces before a
// square): MuPDF draws it reading as it goes, but refuses to unpack it whole
// ("compression bomb detected").
std::string content_bomb_pdf();

// Two pages each drawing a picture, cut at 90 % of its length: the colour
// space of page 2's picture, written last, is lost with the cut.
std::string colour_space_lost_pdf();

}  // namespace damaged
