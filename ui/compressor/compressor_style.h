#pragma once
// The size-reduction tool's look: the dialog's style sheet, the banner kinds
// and the rule badges.

#include "ui/compressor/compressor_view.h"

#include <QString>

#include <map>
#include <optional>

struct BannerColours {
    const char *background;
    const char *text;
    const char *border;
};

// Banner kind to its colours.
namespace compressor {
const std::map<BannerKind, BannerColours> &_BANNER_STYLES();

// The dialog's style sheet.
const QString &_DIALOG_QSS();
}  // namespace compressor

// The banner's sheet for a kind.
QString banner_css(BannerKind kind);
// A rule badge's sheet and its card's, by verdict (true met, false broken, absent unknown).
QString rule_badge_css(const std::optional<bool> &verdict);
QString rule_card_css(const std::optional<bool> &verdict);
