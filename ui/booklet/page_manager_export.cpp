// The page manager's three exports: save all (as a new file or over the first
// source), save selected, save and delete.

#include "ui/booklet/page_manager_export.h"

#include "mupdf/mupdf_images.h"
#include "pdf/output_paths.h"
#include "pdf/pages/page_assembly.h"
#include "ui/booklet/page_list_editor.h"
#include "ui/booklet/page_pictures.h"
#include "ui/booklet/smooth_drag_list_widget.h"
#include "ui/services/prompts.h"
#include "widgets/toast_notification.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QSet>

#include <deque>
#include <exception>
#include <optional>
#include <vector>

namespace {

// Both paths are reduced to canonical form, which resolves links and dot segments, so two
// spellings of one file match; a file that does not exist has an empty canonical path and
// therefore never matches, even against itself.
bool same_file(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// The pictures that picture pages draw, kept alive until the output is built.
using PictureStore = std::deque<QImage>;

// How one item is written: a copied PDF page, the PDF library's conversion of
// its image file, or its picture with its edits drawn in.
pages::AssemblyItem assembly_item(const PageItemData &r, PictureStore &pictures)
{
    pages::AssemblyItem item;
    // The source counts only when it is an existing regular file; an item whose file has vanished
    // falls through to the picture branch below.
    const bool source_there = !r.doc_path.isEmpty() && QFileInfo(r.doc_path).isFile();
    // Images MuPDF cannot read (WebP) go through the picture Qt decoded.
    const bool as_picture = !r.cropped_pixmap.isNull() || r.is_merged_pixmap || !source_there ||
                            (r.is_image && !mu::recognises_image_file(QFile::encodeName(r.doc_path).toStdString()));
    if (as_picture) {
        item.kind = pages::AssemblyItem::Kind::Picture;
        // The turn and mirror are drawn into this picture, so a picture item carries no rotation
        // or flip of its own.
        const QPixmap shown = mirrored_and_turned(page_picture(r), r.flip_h, r.flip_v, r.rotation);
        // If the item has no usable picture, the item keeps the Picture kind but has no picture or
        // scale set.
        if (!shown.isNull()) {
            // A deque is used because push_back never moves the images already stored, so the
            // views taken for earlier items stay valid while later ones are added.
            pictures.push_back(opaque_rgb32(shown.toImage()));
            item.picture = bgrx_view(pictures.back());
            item.points_per_pixel = r.points_per_pixel;
        }
        return item;
    }
    // Only unedited pages of existing, readable files get here; their turn and mirror travel as
    // fields for the writer to apply.
    item.kind = r.is_image ? pages::AssemblyItem::Kind::ImageFile : pages::AssemblyItem::Kind::PdfPage;
    item.path = r.doc_path;
    item.page_index = r.page_index;
    item.rotation = r.rotation;
    item.flip_h = r.flip_h;
    item.flip_v = r.flip_v;
    return item;
}

// The first source now holds the written pages: its items point at their new
// pages with their edits drawn in, and deleted ones waiting for an undo keep
// only their picture, since their page is gone from the file.
void after_overwrite(PageListEditor &editor, const QList<QListWidgetItem *> &written, const QString &target,
                     const pages::AssemblyLayout &layout)
{
    for (int i = 0; i < written.size(); ++i) {
        std::optional<PageItemData> r = page_record(written[i]);
        // Items from other files are left alone, because their sources were not rewritten.
        if (!r || !same_file(r->doc_path, target))
            continue;
        // Index i of written matches index i of the layout, because assembly_items emits exactly
        // one part per item, in order.
        const pages::AssemblyLayout::Span span = layout.items[static_cast<std::size_t>(i)];
        // The edits are now part of the page in the file, so they are cleared here to keep them
        // from being applied a second time.
        r->orig_pixmap = shown_picture(*r);
        r->cropped_pixmap = QPixmap();
        r->rotation = 0;
        r->flip_h = r->flip_v = false;
        r->is_image = false;
        r->page_index = span.first;
        // An item that did not become exactly one page cannot point at a single page of the
        // target, so it loses its path.
        if (span.count != 1)
            r->doc_path.clear();
        store_page_record(written[i], *r);
    }
    editor.forget_undo_paths([&target](const QString &path) { return same_file(path, target); });
}

// The items to write, in order; an item without its record writes nothing.
std::vector<pages::AssemblyItem> assembly_items(const QList<QListWidgetItem *> &items, PictureStore &pictures)
{
    std::vector<pages::AssemblyItem> parts;
    for (QListWidgetItem *item : items) {
        const std::optional<PageItemData> r = page_record(item);
        // A part is pushed even when the record is missing, so the parts keep one-to-one positions
        // with the items.
        parts.push_back(r ? assembly_item(*r, pictures) : pages::AssemblyItem{});
        if (!r)
            parts.back().kind = pages::AssemblyItem::Kind::Picture;   // writes nothing
    }
    return parts;
}

// A failed replace of the source file gets its own text built from the engine's message; every
// other error shows what() under the kind's heading, and the save-and-delete export shares the
// text used for saving everything.
QString failure_text(PageExports::Kind kind, const std::exception &e)
{
    const auto *engine = dynamic_cast<const EngineError *>(&e);
    if (engine && engine->code() == ErrorCode::ReplaceFailed)
        return QStringLiteral("❌ Lỗi lưu đè file gốc: %1").arg(engine->message());
    const QString failure = kind == PageExports::Kind::Selected ? QStringLiteral("❌ Lỗi lưu file PDF: %1")
                                                                : QStringLiteral("❌ Lỗi xuất file PDF: %1");
    return failure.arg(QString::fromUtf8(e.what()));
}

// The toast of a finished export, its page count still to fill in.
QString done_text(PageExports::Kind kind, bool overwrite)
{
    // The caller fills %1 with the item count.
    switch (kind) {
    case PageExports::Kind::All:
        return overwrite ? QStringLiteral("🎉 Đã lưu đè file gốc với %1 trang thành công!")
                         : QStringLiteral("🎉 Đã xuất file PDF với %1 trang (toàn bộ) thành công!");
    case PageExports::Kind::Selected:
        return QStringLiteral("🎉 Đã lưu %1 trang đã chọn thành công!");
    case PageExports::Kind::SelectedThenDelete:
        return QStringLiteral("🎉 Đã xuất %1 trang đã chọn và tự động xóa khỏi danh sách thành công!");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

}  // namespace

// The two check boxes are kept as raw pointers and read on later exports, so they must outlive
// this object.
PageExports::PageExports(PageListEditor &pages, QWidget *window, QStringList initial_paths, QCheckBox *auto_open,
                         QCheckBox *overwrite)
    : pages_(pages), window_(window), initial_paths_(std::move(initial_paths)), auto_open_(auto_open),
      overwrite_(overwrite)
{
}

// Paths are gathered into a set first, so the canonical-path lookups run once per distinct source
// rather than once per item.
bool PageExports::holds_file(const QString &path, bool pdf_pages_only) const
{
    QSet<QString> sources;
    for (int i = 0; i < pages_.list()->count(); ++i)
        if (const std::optional<PageItemData> r = page_record(pages_.list()->item(i)); r && !(pdf_pages_only && r->is_image))
            sources.insert(r->doc_path);
    for (const QString &source : sources)
        if (same_file(source, path))
            return true;
    return false;
}

// The name is the complete base name; for example, "scan.v2.pdf" gives "scan.v2". An empty result
// makes ask_save_path use its fallback name.
QString PageExports::default_base_name() const
{
    const QString first = initial_paths_.isEmpty() ? QString() : initial_paths_.first();
    if (QFileInfo::exists(first) && holds_file(first, false))
        return QFileInfo(first).completeBaseName();
    for (int i = 0; i < pages_.list()->count(); ++i)
        if (const std::optional<PageItemData> r = page_record(pages_.list()->item(i));
            r && !r->doc_path.isEmpty() && QFileInfo::exists(r->doc_path))
            return QFileInfo(r->doc_path).completeBaseName();
    return {};
}

// The first path given at opening, when it is a PDF that is still there.
QString PageExports::first_source_pdf() const
{
    if (initial_paths_.isEmpty())
        return {};
    const QString &first = initial_paths_.first();
    // The extension check ignores case, so "Book.PDF" qualifies.
    return QFileInfo::exists(first) && first.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? first : QString();
}

// A file the list no longer takes any page from is never written over: the
// pages saved would replace pages that are not among them.
QString PageExports::overwrite_target() const
{
    const QString first = first_source_pdf();
    return !first.isEmpty() && holds_file(first, true) ? first : QString();
}

void PageExports::update_overwrite_tip()
{
    QString tip = QStringLiteral("Khi tick chọn: Nút '🚀 LƯU TOÀN BỘ' sẽ tự động lưu đè trực tiếp lên tệp PDF gốc đang "
                                 "chọn mà không mở cửa sổ Save As");
    // The tip is built from the list as it is at call time, so it goes stale once pages are added
    // or removed until this runs again.
    const QString target = overwrite_target();
    const QString first = first_source_pdf();
    if (!target.isEmpty())
        tip += QStringLiteral("\n\n📄 Tệp sẽ bị lưu đè: %1").arg(QDir::toNativeSeparators(target));
    else if (!first.isEmpty())
        tip += QStringLiteral("\n\n⚠️ Danh sách không còn trang nào của %1: nút '🚀 LƯU TOÀN BỘ' sẽ mở cửa sổ Save "
                              "As để lưu thành tệp mới.")
                   .arg(QFileInfo(first).fileName());
    else
        tip += QStringLiteral("\n\n⚠️ Không có tệp PDF gốc để lưu đè: nút '🚀 LƯU TOÀN BỘ' sẽ mở cửa sổ Save As.");
    overwrite_->setToolTip(tip);
}

QString PageExports::ask_save_path(const QString &title, const QString &fallback_name)
{
    const QString base = default_base_name();
    const QString name = base.isEmpty() ? fallback_name : base + QStringLiteral(".pdf");
    // Without a remembered folder, the dialog starts in the current directory.
    const QString folder = LAST_SAVE_DIR && !LAST_SAVE_DIR->isEmpty() ? *LAST_SAVE_DIR : QStringLiteral(".");
    // Every output gets a new numbered name, so there is nothing to confirm.
    QString chosen = prompts::save_file(window_, title, QDir(folder).filePath(name), QStringLiteral("File PDF (*.pdf)"),
                                        false);
    if (chosen.isEmpty())
        return {};
    // A name typed without an extension is completed; for example, "out" becomes "out.pdf".
    if (!chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".pdf");
    return ensure_unique_output_path(chosen);
}

QList<QListWidgetItem *> PageExports::pages_to_export(Kind kind) const
{
    QList<QListWidgetItem *> items;
    // Save all takes every row in list order; the other kinds take only the selection, in row
    // order rather than the order of clicking.
    if (kind == Kind::All) {
        for (int i = 0; i < pages_.list()->count(); ++i)
            items << pages_.list()->item(i);
        if (items.isEmpty())
            prompts::warning(window_, QStringLiteral("Thông báo"),
                             QStringLiteral("Danh sách đang trống, chưa có trang nào để xuất."));
        return items;
    }
    items = pages_.selected_in_row_order();
    if (items.isEmpty())
        prompts::warning(window_, QStringLiteral("Thông báo"),
                         kind == Kind::Selected ? QStringLiteral("Vui lòng chọn ít nhất 1 trang để lưu.")
                                                : QStringLiteral("Vui lòng chọn ít nhất 1 trang để xuất và xóa."));
    return items;
}

QString PageExports::ask_output_path(Kind kind)
{
    return kind == Kind::All
               ? ask_save_path(QStringLiteral("Lưu File PDF Thành Phẩm"), QStringLiteral("File_Da_Chinh_Sua.pdf"))
               : ask_save_path(QStringLiteral("Lưu File PDF Trang Đã Chọn"), QStringLiteral("File_Trang_Da_Chon.pdf"));
}

bool PageExports::write_pdf(Kind kind, const QList<QListWidgetItem *> &items, const QString &out_path, bool overwrite,
                            pages::AssemblyLayout &layout)
{
    try {
        // The pictures must live until write_pages_pdf returns, because the picture items only
        // view them.
        PictureStore pictures;
        // The layout is assigned only on success, so after a failure the caller's layout is
        // untouched.
        layout = pages::write_pages_pdf(assembly_items(items, pictures), out_path,
                                        overwrite ? pages::SaveMode::ReplaceFile : pages::SaveMode::NewFile);
        return true;
    } catch (const std::exception &e) {
        show_toast(window_, failure_text(kind, e), {}, 3000);
        return false;
    }
}

void PageExports::record_export(Kind kind, const QList<QListWidgetItem *> &items, const QString &out_path)
{
    // The export count is not raised for save-and-delete, since those items are removed just
    // below.
    if (kind != Kind::SelectedThenDelete) {
        for (QListWidgetItem *item : items)
            if (std::optional<PageItemData> r = page_record(item)) {
                ++r->export_count;
                store_page_record(item, *r);
            }
        pages_.update_item_labels();
    }
    pages_.mark_written(items, kind == Kind::All);
    remember_save_dir(out_path);
    // Deletion comes after mark_written and the folder update, so those steps still see the items.
    if (kind == Kind::SelectedThenDelete)
        pages_.delete_saved_selection();
    else
        pages_.list()->clearSelection();
    // The file is opened only if it exists after the write.
    if (auto_open_->isChecked() && QFileInfo::exists(out_path))
        prompts::open_path(out_path);
}

void PageExports::export_pages(Kind kind)
{
    const QList<QListWidgetItem *> items = pages_to_export(kind);
    if (items.isEmpty())
        return;
    // Only save all can overwrite. With the box ticked but no valid target, the target is empty
    // and the save dialog opens instead.
    const QString target = kind == Kind::All && overwrite_->isChecked() ? overwrite_target() : QString();
    const bool overwrite = !target.isEmpty();
    const QString out_path = overwrite ? target : ask_output_path(kind);
    if (out_path.isEmpty())
        return;
    pages::AssemblyLayout layout;
    if (!write_pdf(kind, items, out_path, overwrite, layout))
        return;
    // after_overwrite runs before record_export, so the count update and label refresh read the
    // rewritten records.
    if (overwrite)
        after_overwrite(pages_, items, target, layout);
    record_export(kind, items, out_path);
    show_toast(window_, done_text(kind, overwrite).arg(static_cast<int>(items.size())), out_path, 2500);
}
