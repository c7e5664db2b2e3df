#include "pdf/pages/page_assembly.h"
#include "pdf/pages/pages_common.h"

#include "base/file_safety.h"
#include "pdf/booklet/booklet_pdf_engine.h"
#include "mupdf/mupdf_compose.h"
#include "mupdf/mupdf_images.h"
#include "mupdf/mupdf_pages.h"
#include "mupdf/mupdf_save.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace pages {

int shown_quarter_turn(int rotate)
{
    const int quarter = static_cast<int>(std::lround(rotate / 90.0)) * 90;
    return ((quarter % 360) + 360) % 360;
}

namespace {

// A source PDF opened for the whole output, with the copiers that took its
// pages (a page asked for twice needs a second copier).
struct OpenSource {
    mu::Document doc;
    std::shared_ptr<const mu::PageTable> table;
    std::vector<std::unique_ptr<mu::PageCopier>> copiers;

    mu::PageCopier &copier_for(int page, mu::Document &out)
    {
        for (auto &copier : copiers)
            if (!copier->has_placed(page))
                return *copier;
        copiers.push_back(std::make_unique<mu::PageCopier>(doc, out, mu::PageCopier::Links::Detached, table));
        return *copiers.back();
    }
};

// The source most items come from: the output is that document rebuilt, so
// its pages are written straight from its file.
QString base_source(const std::vector<AssemblyItem> &items)
{
    std::map<QString, int> uses;
    QString best;
    for (const AssemblyItem &item : items)
        if (item.kind == AssemblyItem::Kind::PdfPage && ++uses[item.path] > uses[best])
            best = item.path;
    return best;
}

// A source PDF, its pages objects of their own (they are found by number).
mu::Document open_pdf_source(const QString &path)
{
    mu::Document doc = open_pdf(path);
    try {
        mu::own_page_objects(doc);
    } catch (const mu::MuError &e) {
        fail(e.code(), QStringLiteral("Không mở được tệp"), path, e.message());
    }
    return doc;
}

[[noreturn]] void fail_missing_page(const QString &path, int page)
{
    fail(ErrorCode::BadInput, QStringLiteral("Tệp không còn trang %1").arg(page + 1), path);
}

class Assembler {
public:
    explicit Assembler(const QString &base)
        : base_path_(base), out_(base.isEmpty() ? mu::Document::new_pdf() : open_pdf_source(base)), list_(out_)
    {
    }

    void append(const AssemblyItem &item, AssemblyLayout::Span &span)
    {
        span.first = list_.count();
        warnings_.resize(static_cast<std::size_t>(span.first));
        switch (item.kind) {
        case AssemblyItem::Kind::Picture:
            append_picture(item);
            break;
        case AssemblyItem::Kind::ImageFile:
            append_image_file(item);
            break;
        case AssemblyItem::Kind::PdfPage:
            append_pdf_page(item);
            break;
        }
        span.count = list_.count() - span.first;
        if (span.count > 0 && item.kind != AssemblyItem::Kind::Picture)
            edits_.push_back({span.first + span.count - 1, &item});
    }

    mu::Document finish()
    {
        // The widgets copied from other files keep the fonts their form names.
        for (auto &[path, source] : sources_)
            if (!source.copiers.empty())
                source.copiers.front()->copy_form_defaults();
        list_.finish();
        bool annotations_drawn_in = false;
        for (const auto &[page, item] : edits_)
            annotations_drawn_in = apply_edits(page, *item) || annotations_drawn_in;
        if (annotations_drawn_in)
            mu::rebuild_form(out_);
        mu::set_document_info(out_, booklet::PDF_METADATA_STAMP);
        sources_.clear();
        return std::move(out_);
    }

    int page_count() const { return list_.count(); }
    mu::SourceWarnings take_warnings() { return std::move(warnings_); }

private:
    void append_picture(const AssemblyItem &item)
    {
        const mu::BgrxView &p = item.picture;
        if (!p.data || p.width <= 0 || p.height <= 0)
            return;
        const double scale = item.points_per_pixel > 0 ? item.points_per_pixel : 1.0;
        mu::append_picture_page(out_, p, p.width * scale, p.height * scale);
        list_.take_appended();
    }

    void append_image_file(const AssemblyItem &item)
    {
        mu::Document image;
        try {
            image = mu::image_file_to_pdf(native_path(item.path));
        } catch (const mu::MuError &e) {
            fail(e.code(), QStringLiteral("Không chuyển được ảnh sang PDF"), item.path, e.message());
        }
        mu::PageCopier copier(image, out_, mu::PageCopier::Links::Detached);
        for (int i = 0, n = image.page_count(); i < n; ++i)
            copier.append_page(i);
        list_.take_appended();
    }

    void append_pdf_page(const AssemblyItem &item)
    {
        if (item.path == base_path_) {
            if (item.page_index < 0 || item.page_index >= list_.original_count())
                fail_missing_page(item.path, item.page_index);
            mu::PageReading reading = read_whole(out_, item);
            if (list_.take_original(item.page_index)) {
                warnings_.push_back(std::move(reading.warnings));
                return;
            }
        }
        // Another file's page, or a second use of a page of the base.
        OpenSource &source = open(item.path);
        if (item.page_index < 0 || item.page_index >= source.table->count())
            fail_missing_page(item.path, item.page_index);
        mu::PageReading reading = read_whole(source.doc, item);
        source.copier_for(item.page_index, out_).append_page(item.page_index);
        list_.take_appended();
        warnings_.push_back(std::move(reading.warnings));
    }

    // What interpreting the page meets. A page MuPDF cannot read whole would
    // be saved white, or with its broken drawing cleaned away so that the
    // written file passes its check: it is refused.
    static mu::PageReading read_whole(const mu::Document &doc, const AssemblyItem &item)
    {
        mu::PageReading reading = doc.read_page(item.page_index);
        if (!reading.fault.empty())
            fail(ErrorCode::Damaged, QStringLiteral("Trang %1 bị hỏng, không lưu được").arg(item.page_index + 1),
                 item.path, QString::fromStdString(reading.fault));
        return reading;
    }

    OpenSource &open(const QString &path)
    {
        if (auto it = sources_.find(path); it != sources_.end())
            return it->second;
        OpenSource source;
        source.doc = open_pdf_source(path);
        source.table = std::make_shared<const mu::PageTable>(source.doc);
        return sources_.emplace(path, std::move(source)).first->second;
    }

    // Mirror about the page as shown (its own rotation taken into account),
    // then the item's turn on top of that rotation. A mirrored page's
    // annotations and form widgets are drawn into it first, so that they are
    // mirrored with it; true when that took any off the page.
    bool apply_edits(int page, const AssemblyItem &item)
    {
        const int shown = shown_quarter_turn(mu::page_rotation(out_, page));
        const bool sideways = shown == 90 || shown == 270;
        const bool left_right = sideways ? item.flip_v : item.flip_h;
        const bool top_bottom = sideways ? item.flip_h : item.flip_v;
        const bool drawn_in = (left_right || top_bottom) && mu::flatten_annotations(out_, page) > 0;
        mu::mirror_page_content(out_, page, left_right, top_bottom);
        if (shown_quarter_turn(item.rotation) != 0)
            mu::set_page_rotation(out_, page, (shown + shown_quarter_turn(item.rotation)) % 360);
        return drawn_in;
    }

    QString base_path_;
    mu::Document out_;
    mu::PageListBuilder list_;
    std::map<QString, OpenSource> sources_;
    std::vector<std::pair<int, const AssemblyItem *>> edits_;
    mu::SourceWarnings warnings_;   // by output page, of the PDF pages appended so far
};

// Only what the pages use is written; streams not compressed yet are deflated,
// pictures and fonts stay as they are.
mu::PdfWriteOptions output_options()
{
    mu::PdfWriteOptions o;
    o.garbage = 1;
    o.compress = true;
    return o;
}

// The written page that failed its check named by the file and page it was
// copied from; a drawn picture's page, or the file as a whole, by the check's
// own failure (which names the written file).
[[noreturn]] void fail_written_page(const std::vector<AssemblyItem> &items, const AssemblyLayout &layout,
                                    const mu::CheckFailure &failure)
{
    const int page = failure.page();
    for (std::size_t i = 0; i < items.size() && page >= 0; ++i) {
        const AssemblyLayout::Span &span = layout.items[i];
        const AssemblyItem &item = items[i];
        if (page < span.first || page >= span.first + span.count || item.kind == AssemblyItem::Kind::Picture)
            continue;
        const int source_page = item.kind == AssemblyItem::Kind::PdfPage ? item.page_index : page - span.first;
        fail(failure.code(), QStringLiteral("Không chép được trang %1 của tệp").arg(source_page + 1), item.path,
             QStringLiteral("bản chép có lỗi mà trang gốc không có (%1)").arg(failure.fault()));
    }
    throw failure;
}

void save_checked(const mu::Document &doc, const QString &path, SaveMode mode, const mu::AtomicSave &how)
{
    const QFileInfo target(path);
    if (!QFileInfo(target.absolutePath()).isDir())
        fail(ErrorCode::FileSystem, QStringLiteral("Thư mục lưu không tồn tại"), target.absolutePath());
    if (mode == SaveMode::ReplaceFile && (target.isSymLink() || !target.isFile()))
        fail(ErrorCode::NotAFile, QStringLiteral("Không lưu đè được: không phải tệp thường"), path);
    if (mode == SaveMode::NewFile && (target.exists() || target.isSymLink()))
        fail(ErrorCode::NameTaken, QStringLiteral("Tệp đã tồn tại"), path);

    // The written file is read back and checked before it takes the path.
    fsafe::TempFile temp = mu::save_beside(doc, path, how);
    const fsafe::Result moved = fsafe::commit_file(temp.path(), path, mode == SaveMode::ReplaceFile);
    if (!moved && mode == SaveMode::ReplaceFile)
        throw EngineError(ErrorCode::ReplaceFailed, QStringLiteral("Không thay được tệp"), path, moved.error);
    if (!moved)
        fail(moved.code, QStringLiteral("Không đưa được tệp vào chỗ"), path, moved.error);
    temp.release();
}

}  // namespace

void save_pages_document(const mu::Document &doc, int expected_pages, const QString &path, SaveMode mode)
{
    save_pages_document(doc, expected_pages, path, mode, output_options());
}

void save_pages_document(const mu::Document &doc, int expected_pages, const QString &path, SaveMode mode,
                         const mu::PdfWriteOptions &options)
{
    save_checked(doc, path, mode, {options, expected_pages, {}});
}

mu::Document assemble_pages(const std::vector<AssemblyItem> &items, AssemblyLayout *layout)
{
    AssemblyLayout local;
    AssemblyLayout &l = layout ? *layout : local;
    l.items.assign(items.size(), {});
    try {
        Assembler assembler(base_source(items));
        for (std::size_t i = 0; i < items.size(); ++i)
            assembler.append(items[i], l.items[i]);
        l.page_count = assembler.page_count();
        mu::Document doc = assembler.finish();
        l.source_warnings = assembler.take_warnings();
        return doc;
    } catch (const EngineError &) {
        throw;
    } catch (const std::exception &e) {
        fail(EngineError::code_of(e), QStringLiteral("Không dựng được tệp PDF"), {}, QString::fromUtf8(e.what()));
    }
}

AssemblyLayout write_pages_pdf(const std::vector<AssemblyItem> &items, const QString &path, SaveMode mode)
{
    AssemblyLayout layout;
    const mu::Document doc = assemble_pages(items, &layout);
    if (layout.page_count == 0)
        fail(ErrorCode::BadInput, QStringLiteral("Không có trang nào để ghi"), path);
    try {
        save_checked(doc, path, mode, {output_options(), layout.page_count, layout.source_warnings});
    } catch (const mu::CheckFailure &e) {
        fail_written_page(items, layout, e);
    }
    return layout;
}

}  // namespace pages
