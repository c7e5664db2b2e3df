/*
 * Writes a new PDF of pages chosen from a processed booklet. Each SelectionPage becomes one output
 * page: either a copy of one source page, or two whole source pages placed side by side by
 * spread_layout. The pages are composed into a fresh document, stamped with PDF_METADATA_STAMP,
 * and given the source's protection through take_protection. The result is saved beside the path,
 * checked for the expected page count, and committed without replacing anything.
 */
#include "pdf/booklet/booklet_selection.h"

#include "base/file_safety.h"
#include "base/name_text.h"
#include "pdf/booklet/booklet_pdf_engine.h"
#include "mupdf/mupdf_compose.h"
#include "mupdf/mupdf_save.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace booklet {

// Worked example: a 300x400 left page and a 300x420 right page make a 600x420 spread. The left
// page sits at y 10 to 410 and the right page at y 0 to 420.
SpreadLayout spread_layout(double left_width, double left_height, double right_width, double right_height)
{
    SpreadLayout s;
    s.width = left_width + right_width;
    s.height = std::max(left_height, right_height);
    const double yl = (s.height - left_height) / 2, yr = (s.height - right_height) / 2;
    s.left = mu::PageBox{0, yl, left_width, yl + left_height};
    s.right = mu::PageBox{left_width, yr, s.width, yr + right_height};
    return s;
}

namespace {

mu::PageBox whole_page(const mu::Document &doc, int page)
{
    // page_bounds need not start at 0, so only its size is kept: a box of the same width and
    // height anchored at the origin.
    const mu::PageBox shown = doc.page_bounds(page);
    return mu::PageBox{0, 0, shown.width(), shown.height()};
}

void add_spread(mu::PageComposer &out, const mu::Document &source, int left, int right)
{
    const mu::PageBox l = whole_page(source, left), r = whole_page(source, right);
    const SpreadLayout s = spread_layout(l.width(), l.height(), r.width(), r.height());
    // Both halves are placed whole and unturned (angle 0).
    out.add_page(s.width, s.height, {mu::Placement{&source, left, l, s.left, 0}, mu::Placement{&source, right, r, s.right, 0}});
}

}  // namespace

void write_page_selection(const mu::Document &source, const std::vector<SelectionPage> &pages, const QString &path)
{
    mu::Document out = mu::Document::new_pdf();
    {
        mu::PageComposer composer(out);
        for (const SelectionPage &p : pages) {
            // A negative second marks a page copied alone; any second of 0 or more joins that page
            // on the right.
            if (p.second < 0)
                composer.add_page_copy(source, p.first);
            else
                add_spread(composer, source, p.first, p.second);
        }
        composer.finish();
    }
    mu::set_document_info(out, PDF_METADATA_STAMP);
    mu::take_protection(out, source);

    // Written beside the path, read back and checked, then put in place
    // without replacing anything.
    mu::AtomicSave how;
    how.write = {.compress = true, .compress_images = true, .compress_fonts = true};
    // Each SelectionPage yields exactly one output page, so the saved file is checked for
    // pages.size() pages.
    how.expected_pages = static_cast<int>(pages.size());
    // The false passed to commit means an existing file at path is never replaced.
    mu::save_beside(out, path, how).commit(path, false);
}

}  // namespace booklet
