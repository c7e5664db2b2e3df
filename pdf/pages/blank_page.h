#pragma once
// Whether a page manager item is a blank page: no text on its PDF page, and a
// picture that is almost uniformly white.

#include "mupdf/mupdf_core.h"

#include <QString>

#include <map>
#include <optional>

namespace pages {

// Grey statistics of a picture reduced to 120 × 150 samples.
struct BlankStats {
    double mean = 0;
    double deviation = 0;    // population standard deviation
    int dark_samples = 0;    // samples below 230
    double dark_share() const;
};

inline constexpr int kBlankSampleWidth = 120;
inline constexpr int kBlankSampleHeight = 150;

// Nothing for an empty picture.
std::optional<BlankStats> picture_blank_stats(const mu::BgrxView &picture);

// mean > 238, deviation < 15 and dark share < 0.006, all strict.
bool stats_look_blank(const BlankStats &stats);

// One item to judge.
struct BlankQuery {
    mu::BgrxView picture;   // the stored picture (crop, turn and mirror play no part)
    bool is_image = false;  // image files and spreads: no text test
    QString doc_path;
    int page_index = 0;
};

struct BlankVerdict {
    bool blank = false;
    bool has_text = false;
    std::optional<BlankStats> stats;   // absent when the text decided, or without a picture
};

// Judges items, opening each source PDF once for the text test.
class BlankPageFinder {
public:
    BlankVerdict judge(const BlankQuery &query);
    // True when the page of an existing ".pdf" file carries text; any failure reads as no text.
    bool page_has_text(const QString &path, int page_index);

private:
    std::map<QString, std::optional<mu::Document>> docs_;
};

}  // namespace pages
