#pragma once
// For mupdf/*.cpp only: the deep copy of objects from one PDF into another
// that page copies are made of. Plain data and C-style functions, called
// inside MuPDF frames.

#include "mupdf/mupdf_internal.h"

namespace mu {

class PageTable;

// What a copy works with (no destructors inside fz_try).
struct CopyCtx {
    pdf_document *src = nullptr;
    pdf_document *dst = nullptr;
    int *map = nullptr;          // src number -> dst number; 0 not yet, -1 becomes null
    int map_len = 0;
    int *queue = nullptr;        // src numbers whose body is still to copy
    int queue_len = 0;
    const PageTable *pages = nullptr;
    int catalog_num = 0;
    bool link_pages = false;     // references to pages land on their stand-ins
    bool detach_widgets = false;
};

// A copy of obj in dst: references to objects not copied yet get a new
// number and are queued; references to pages, the catalogue and page tree
// nodes follow the rules of cc.
pdf_obj *copy_value(fz_context *ctx, CopyCtx *cc, pdf_obj *obj, int depth);

// Copies the bodies (and raw streams) of every object queued so far.
void drain(fz_context *ctx, CopyCtx *cc);

// Fills dst object dst_num with a copy of page src_page and appends it.
void copy_page_into(fz_context *ctx, CopyCtx *cc, pdf_obj *src_page, int dst_num);

// Object number of doc's catalogue.
int catalog_number(fz_context *ctx, pdf_document *doc);

}  // namespace mu
