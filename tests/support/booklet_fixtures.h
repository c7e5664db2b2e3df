#pragma once
// Scanned booklets made inside tests: every half of every scan carries a label
// ("PAGE 7") and a dark square in its upright top-left corner.

#include <string>
#include <vector>

namespace testutil {

// One half of a scan: its label and the turn (counter-clockwise as viewed,
// a multiple of 90) that shows it upright.
struct HalfLayout {
    std::string label;
    int upright_turn = 0;
};

// One scan as it is displayed; first is the top (or left) half.
struct ScanLayout {
    double width = 400;
    double height = 600;
    bool top_bottom = true;
    HalfLayout first;
    HalfLayout second;
};

// How the scans are stored: a rotation attribute (the content turned back so
// that the page still displays as laid out), a media box larger than the
// crop box by crop_margin on every side, a UserUnit.
struct ScanStorage {
    int rotate = 0;
    double crop_margin = 0;
    double user_unit = 0;   // 0: none written
};

std::string make_scans_pdf(const std::vector<ScanLayout> &scans, const ScanStorage &storage = {});

// A nested booklet of `scans` sheet sides as a scanner gives them: portrait
// 400 x 600 scans with turned halves (top_bottom), or landscape 600 x 400
// scans with upright halves. The halves hold "PAGE 1" to "PAGE 2*scans".
std::vector<ScanLayout> booklet_scans(int scans, bool top_bottom);

// Labels "PAGE n" in the order the text of a page gives them.
std::vector<int> page_labels(const std::string &text);
// The visible labels of every page of a PDF file.
std::vector<std::vector<int>> pdf_labels(const std::string &path);

// A PDF whose standard security handler wants a password.
std::string make_encrypted_pdf();
// A PDF encrypted (RC4, 40 bits) with an owner password only: it opens
// without a password. One page per label; comment (one line) is added to
// every page's content; the content of page plain_page (from 0) is stored
// unencrypted, as a writer that kept the encryption of only some objects leaves it.
struct OwnerProtected {
    std::string comment;
    int plain_page = -1;
};
std::string make_owner_protected_pdf(const std::vector<std::string> &labels, const OwnerProtected &how = {});

// Scans holding one JPEG picture each (grey noise, so it does not compress), size w x h pixels at 72 dpi.
std::string make_jpeg_scans_pdf(int scans, int width_px, int height_px);

}  // namespace testutil
