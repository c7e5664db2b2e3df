/*
 * Renders the first page of a PDF as a BGRX preview whose longer side stays within a pixel limit,
 * and turns a password lock or any MuPDF failure into an EngineError naming the file; an empty
 * document gives an empty picture.
 */
#include "pdf/first_page_picture.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace pages {

namespace {

const QString kCannotShow = QStringLiteral("Không xem trước được trang đầu");

}  // namespace

// Caps dpi so the longer side, longest times dpi over 72, is at most max_side pixels: a 612 x 792
// page with max_side 400 gives 400 * 72 / 792 ≈ 36.4 dpi. A zero or NaN extent keeps dpi as asked.
double bounded_dpi(const mu::PageBox &bounds, double dpi, int max_side)
{
    const double longest = std::max(std::abs(bounds.width()), std::abs(bounds.height()));
    if (!(longest > 0))
        return dpi;
    return std::min(dpi, max_side * 72.0 / longest);
}

mu::Bgrx render_first_page(const QString &path, double dpi, int max_side)
{
    try {
        const mu::Document doc = mu::Document::open(QFile::encodeName(path).toStdString());
        if (doc.needs_password())
            throw EngineError(kCannotShow, path, QStringLiteral("tệp PDF được bảo vệ bằng mật khẩu"));
        if (doc.page_count() == 0)
            return {};
        return doc.render_bgrx(0, bounded_dpi(doc.page_bounds(0), dpi, max_side));
    } catch (const mu::MuError &e) {
        throw EngineError(kCannotShow, path, e.why());
    }
}

}  // namespace pages
