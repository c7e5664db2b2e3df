/*
 * Holds the compressor dialog's look as data: a style sheet for the whole dialog, a colour table
 * per banner kind, and helpers that turn a banner kind or a rule verdict into a one-rule QLabel or
 * QFrame sheet. The colour triples are read as background, text and border, in the order of
 * BannerColours. The map and the dialog sheet are built on first use and kept for the life of the
 * program. Callers get a new QString each time from the css helpers.
 */
#include "ui/compressor/compressor_style.h"

const std::map<BannerKind, BannerColours> &compressor::_BANNER_STYLES()
{
    // A function-local static is built once on the first call, and C++ makes that first build
    // thread-safe; every caller then shares the same map.
    static const std::map<BannerKind, BannerColours> styles = {
        {BannerKind::info, {"#EFF6FF", "#1D4ED8", "#BFDBFE"}},
        {BannerKind::ok, {"#ECFDF5", "#047857", "#A7F3D0"}},
        {BannerKind::warn, {"#FFFBEB", "#B45309", "#FDE68A"}},
        {BannerKind::bad, {"#FEF2F2", "#B91C1C", "#FECACA"}},
        {BannerKind::busy, {"#F8FAFC", "#334155", "#E2E8F0"}},
    };
    return styles;
}

const QString &compressor::_DIALOG_QSS()
{
    // Selectors such as #Card, #Primary or #SegFirst match only widgets whose objectName is set to
    // that name. The Seg, SegFirst and SegLast buttons form one segmented row: only the outer
    // buttons get rounded corners, and the checked one is drawn with the amber border.
    static const QString qss = QStringLiteral(R"(
QDialog#PdfCompressorDialog { background: #F8FAFC; color: #0F172A; }
QWidget#Plain { background: transparent; border: none; }
QLabel { background: transparent; color: #0F172A; }
QCheckBox { background: transparent; color: #0F172A; spacing: 7px; }
QMessageBox, QMenu { background: #FFFFFF; color: #0F172A; }
QMenu::item:disabled { color: #94A3B8; }
QFrame#Card { background: #FFFFFF; border: 1px solid #E2E8F0; border-radius: 10px; }
QLabel#H1 { font-size: 14pt; font-weight: 800; color: #0F172A; }
QLabel#Sub { font-size: 9.5pt; color: #475569; }
QLabel#StepNum { background: #D97706; color: #FFFFFF; border-radius: 12px; font-weight: 800;
                 min-width: 24px; max-width: 24px; min-height: 24px; max-height: 24px; }
QLabel#StepTitle { font-size: 10.5pt; font-weight: 700; color: #0F172A; }
QLabel#Hint { font-size: 8.8pt; color: #64748B; }
QLabel#Summary { font-size: 9.5pt; color: #334155; }
QPushButton#Seg, QPushButton#SegFirst, QPushButton#SegLast {
    background: #FFFFFF; border: 1px solid #CBD5E1; padding: 8px 18px; font-weight: 600; color: #334155;
    border-radius: 0px; }
QPushButton#SegFirst { border-top-left-radius: 7px; border-bottom-left-radius: 7px; }
QPushButton#SegLast { border-top-right-radius: 7px; border-bottom-right-radius: 7px; }
QPushButton#Seg:hover:!checked, QPushButton#SegFirst:hover:!checked, QPushButton#SegLast:hover:!checked {
    background: #F1F5F9; }
QPushButton#Seg:checked, QPushButton#SegFirst:checked, QPushButton#SegLast:checked {
    background: #FFF7ED; border: 1.5px solid #D97706; color: #B45309; }
QLineEdit { padding: 7px 10px; border: 1px solid #CBD5E1; border-radius: 6px; background: #FFFFFF; color: #0F172A; }
QLineEdit:focus { border: 1.5px solid #D97706; }
QPushButton#Secondary { background: #FFFFFF; border: 1px solid #CBD5E1; border-radius: 6px; padding: 7px 14px;
                        font-weight: 600; color: #1E293B; }
QPushButton#Secondary:hover { background: #F1F5F9; }
QPushButton#Secondary:disabled { color: #94A3B8; background: #F8FAFC; }
QPushButton#Primary { background: #D97706; color: #FFFFFF; border: none; border-radius: 7px; padding: 10px 24px;
                      font-weight: 800; font-size: 10.5pt; }
QPushButton#Primary:hover { background: #B45309; }
QPushButton#Primary:disabled { background: #E2E8F0; color: #64748B; }
QPushButton#Blue { background: #2563EB; color: #FFFFFF; border: none; border-radius: 7px; padding: 10px 18px;
                   font-weight: 700; }
QPushButton#Blue:hover { background: #1D4ED8; }
QPushButton#Blue:disabled { background: #E2E8F0; color: #64748B; }
QTableWidget { background: #FFFFFF; border: 1px solid #E2E8F0; border-radius: 8px; gridline-color: #F1F5F9;
               alternate-background-color: #F8FAFC; selection-background-color: #FDE68A;
               selection-color: #0F172A; }
QTableWidget::item:selected, QTableWidget::item:selected:!active {
    background: #FDE68A; color: #0F172A; border-top: 1px solid #D97706; border-bottom: 1px solid #D97706; }
QHeaderView::section { background: #F1F5F9; color: #475569; font-weight: 700; border: none;
                       border-bottom: 1px solid #E2E8F0; padding: 5px 8px; }
QProgressBar { background: #E2E8F0; border: none; border-radius: 4px; text-align: center; color: #334155;
               font-size: 8pt; max-height: 8px; }
QProgressBar::chunk { background: #D97706; border-radius: 4px; }
)");
    return qss;
}

QString banner_css(BannerKind kind)
{
    const auto &styles = compressor::_BANNER_STYLES();
    const auto it = styles.find(kind);
    // A kind missing from the map falls back to the info colours instead of throwing from find.
    const BannerColours &c = it == styles.end() ? styles.at(BannerKind::info) : it->second;
    // The colour strings are plain ASCII hex codes, so wrapping them in QLatin1String for arg
    // keeps them unchanged.
    return QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 7px;"
                          " padding: 6px 12px; font-size: 9.3pt; font-weight: 600; }")
        .arg(QLatin1String(c.background), QLatin1String(c.text), QLatin1String(c.border));
}

namespace {

// Verdict colours reuse the ok and bad banner triples; an unknown verdict gets a neutral slate
// triple.
BannerColours verdict_colours(const std::optional<bool> &verdict)
{
    if (!verdict)
        return {"#F1F5F9", "#475569", "#E2E8F0"};
    // true gives the green triple and false the red one.
    return *verdict ? BannerColours{"#ECFDF5", "#047857", "#A7F3D0"} : BannerColours{"#FEF2F2", "#B91C1C", "#FECACA"};
}

}  // namespace

QString rule_badge_css(const std::optional<bool> &verdict)
{
    const BannerColours c = verdict_colours(verdict);
    return QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                          " padding: 4px 12px; font-weight: 700; font-size: 9pt; }")
        .arg(QLatin1String(c.background), QLatin1String(c.text), QLatin1String(c.border));
}

QString rule_card_css(const std::optional<bool> &verdict)
{
    // Only a known verdict tints the card border; an unknown verdict keeps the plain card border
    // used by QFrame#Card in the dialog sheet.
    const char *border = verdict ? verdict_colours(verdict).border : "#E2E8F0";
    return QStringLiteral("QFrame#Card { background: #FFFFFF; border: 1px solid %1; border-radius: 10px; }")
        .arg(QLatin1String(border));
}
