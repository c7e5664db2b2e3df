// The quick fix of audited member folders: images to JPEG, standard PDF
// names, compression of oversized PDFs, then a fresh audit.

#include "base/file_safety.h"
#include "base/native_names.h"
#include "audit/member_audit.h"
#include "audit/member_audit_internal.h"
#include "engine/renamer_logic.h"
#include "codec/image_codec.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <unistd.h>

namespace {

// Without a filter every item is fixed. With one, items are kept in their own order when some
// filter entry has the same file_path, and filter entries not among the items are ignored.
std::vector<FixableItem> selected_items(const std::vector<FixableItem> &items,
                                        const FixableSelection &filter)
{
    if (!filter)
        return items;
    QSet<QString> paths;
    for (const FixableItem &it : *filter)
        paths.insert(it.file_path);
    std::vector<FixableItem> chosen;
    for (const FixableItem &it : items)
        if (paths.contains(it.file_path))
            chosen.push_back(it);
    return chosen;
}

// The pointers refer into the vector passed in, so it must outlive them; quick_fix_member_folder
// keeps chosen alive through all three steps.
std::vector<const FixableItem *> of_type(const std::vector<FixableItem> &items, FixableType type)
{
    std::vector<const FixableItem *> out;
    for (const FixableItem &it : items)
        if (it.type == type)
            out.push_back(&it);
    return out;
}

QString sibling(const QString &path, const QString &name) { return QFileInfo(path).absolutePath() + u'/' + name; }

// A selected item left as it was: its line goes to the log and to the list of what is left.
void not_fixed(QuickFixOutcome &out, const QString &line)
{
    out.log_lines << line;
    out.unfixed_lines << line;
}

// The items from `from` on, left as they were because their step stopped at an error.
void stopped_after_error(const std::vector<const FixableItem *> &items, std::size_t from, const QString &line_template,
                         QuickFixOutcome &out)
{
    // Each remaining item gets the template filled with its shown name, and the line is logged and
    // listed as left.
    for (std::size_t i = from; i < items.size(); ++i)
        not_fixed(out, line_template.arg(items[i]->file_name));
}

// ---- images

// Writes picture as a JPEG at target, which must be free: through a temporary
// beside it, moved into place only when complete.
void write_jpeg_copy(const cv::Mat &picture, const QString &source, const QString &target)
{
    std::string jpeg;
    try {
        // Quality 95; a failure is reported again under the source file's name, keeping the
        // codec's code and reason.
        jpeg = image_codec::encode_jpeg(picture, 95);
    } catch (const EngineError &e) {
        throw EngineError(e.code(), QStringLiteral("Không mã hóa được ảnh sang JPEG"), QFileInfo(source).fileName(),
                          e.why());
    }

    // Created afresh beside the target (never through a file or link already
    // there); a failure names the target.
    try {
        // Any failure of the temporary, its write or its move is rethrown under the target's name.
        fsafe::TempFile temp = fsafe::TempFile::beside(target);
        temp.write(QByteArray::fromStdString(jpeg));
        temp.commit(target, false);
    } catch (const EngineError &e) {
        throw EngineError(e.code(), QStringLiteral("Không ghi được tệp"), QFileInfo(target).fileName(),
                          EngineError::reason_of(e));
    }
}

void convert_image(const FixableItem &it, QuickFixOutcome &out)
{
    const QString source = it.file_path;
    const QString name = QFileInfo(source).fileName();   // its bytes, for the new name
    const QString shown = native::shown(name);
    const native::Kind kind = native::kind_of(source, false);
    if (kind == native::Kind::Link) {   // judged by the link itself: its target may be another member's
        not_fixed(out, QStringLiteral("⚠️ Bỏ qua '%1': là liên kết tượng trưng, không chuyển ảnh").arg(shown));
        return;
    }
    // A source gone since the audit is left out without an error.
    if (kind == native::Kind::Missing) {
        not_fixed(out, QStringLiteral("⚠️ Chưa chuyển ảnh '%1': tệp không còn trong thư mục").arg(shown));
        return;
    }
    // The new name keeps the stem and swaps the extension, e.g. "scan.png" ➔ "scan.jpg".
    const QString target_name = split_ext(name).first + QStringLiteral(".jpg");
    const QString target = sibling(source, target_name);
    if (fsafe::entry_exists(target)) {   // a broken link takes the name too
        not_fixed(out, QStringLiteral("⚠️ Chưa chuyển ảnh '%1': thư mục đã có '%2', giữ nguyên cả hai tệp")
                           .arg(shown, native::shown(target_name)));
        return;
    }
    // The page count is read before decoding, and the JPEG is written before the source is
    // touched. Any exception up to here therefore leaves the source in place and is caught by
    // convert_images.
    const std::string bytes = image_codec::read_image_file(source);
    const int pictures = image_codec::picture_count(bytes, shown);
    write_jpeg_copy(image_codec::decode_bgr(bytes, shown), source, target);
    out.log_lines << QStringLiteral("📷 Đã chuyển ảnh '%1' ➔ '%2'").arg(shown, native::shown(target_name));
    ++out.fixed_count;
    // Only a single-picture source is deleted. One with more pages is kept and noted in the log
    // only, since the conversion still counts as fixed.
    if (pictures == 1)
        ::unlink(native::encode(source).constData());   // a failure leaves both files
    else
        out.log_lines << QStringLiteral("⚠️ Giữ lại ảnh gốc '%1': tệp có nhiều trang, chỉ trang đầu được "
                                        "chuyển sang .jpg")
                             .arg(shown);
}

// Each picture is a step of its own: one that fails keeps its source and
// leaves the pictures after it to be converted.
void convert_images(const std::vector<const FixableItem *> &items, QuickFixOutcome &out)
{
    for (const FixableItem *it : items) {
        try {
            convert_image(*it, out);
        } catch (const std::exception &e) {
            not_fixed(out, QStringLiteral("❌ Lỗi chuyển ảnh sang .jpg: ") + EngineError::text_of(e));
        }
    }
}

// ---- renames

void not_renamed(const PreviewItem &item, const QString &reason, QuickFixOutcome &out)
{
    // Only the list of what is left gets this line; the log already has the engine's own lines or
    // the error.
    QString line = QStringLiteral("🏷️ Chưa đổi tên '%1' ➔ '%2'").arg(item.original_name, item.new_name);
    if (!reason.isEmpty())
        line += QStringLiteral(" (%1)").arg(reason);
    out.unfixed_lines << line;
}

// Gives the selected PDFs their standard names in one engine call; returns
// where each renamed file went, so a compression follows it.
QHash<QString, QString> rename_pdfs(RenamerEngine &engine, const std::vector<const FixableItem *> &items,
                                    QuickFixOutcome &out)
{
    QHash<QString, QString> renamed;
    // No PDFs selected: the engine is not called and nothing is counted.
    if (items.empty())
        return renamed;
    std::vector<PreviewItem> renames;
    for (const FixableItem *it : items)
        renames.push_back(it->item_data);
    try {
        // One call renames all selected PDFs; fixed_count grows by the engine's success count, and
        // the engine's log lines are copied with a tag.
        const RenameOutcome r = engine.execute_rename(renames);
        out.fixed_count += r.success;
        for (const QString &line : r.log)
            out.log_lines << QStringLiteral("🏷️ ") + line;
        // The engine's last history, read as original path to new path, gives the map returned.
        // Any selected item absent from it is reported with the engine's reason, or with none when
        // the engine gave none.
        for (const auto &[from, to] : engine.last_history())
            renamed.insert(from, to);
        for (const PreviewItem &item : renames)
            if (!renamed.contains(item.original_path))
                not_renamed(item, r.not_renamed.value(item.original_path), out);
    } catch (const std::exception &e) {
        // A thrown error fails the whole step: it is logged once, and each selected rename is
        // listed as left with it.
        const QString line = QStringLiteral("❌ Lỗi đổi tên file PDF: ") + QString::fromUtf8(e.what());
        out.log_lines << line;
        for (const PreviewItem &item : renames)
            not_renamed(item, line, out);
    }
    return renamed;
}

// ---- compression

// True when the compressed file may replace the original.
bool accepted(const CompressResult &r, const QString &input, double max_pdf_size_mb)
{
    // The limit is in mebibytes: 5 MB allows up to 5 × 1048576 = 5242880 bytes. The output must
    // also exist and differ from the input, so a result that points back at the original is never
    // committed over it.
    return r.ok && static_cast<double>(r.new_size) <= max_pdf_size_mb * 1048576.0 &&
           fsafe::entry_exists(r.actual_output_path) && r.actual_output_path != input;
}

// renamed: where step three moved a file, so a compression follows its new name.
void compress_pdfs(const std::vector<const FixableItem *> &items, const QHash<QString, QString> &renamed,
                   double max_pdf_size_mb, QuickFixOutcome &out)
{
    // i lives outside the try so the catch knows where the loop stopped: the failing item gets the
    // error line and the items after it get the stopped line.
    std::size_t i = 0;
    try {
        for (; i < items.size(); ++i) {
            // A file renamed in the previous step is looked up by its old path and compressed
            // under its new one; a file not renamed keeps its own path.
            const QString path = renamed.value(items[i]->file_path, items[i]->file_path);
            const QFileInfo info(path);
            const QString name = native::shown(info.fileName());
            const native::Kind kind = native::kind_of(path, false);
            if (kind == native::Kind::Link) {
                not_fixed(out, QStringLiteral("⚠️ Bỏ qua '%1': là liên kết tượng trưng, không nén").arg(name));
                continue;
            }
            // Anything other than a plain file, such as a folder or a missing entry, is skipped as
            // gone.
            if (kind != native::Kind::File) {
                not_fixed(out, QStringLiteral("⚠️ Chưa nén file '%1': tệp không còn trong thư mục").arg(name));
                continue;
            }
            // The compressed copy goes to a temporary beside the file; it replaces the original
            // only after the checks below pass.
            fsafe::TempFile temp = fsafe::TempFile::beside(path);
            const CompressResult r = compress_pdf_file(
                path, temp.path(), {.compression_level = 2, .compress_under_20mb = true, .ensure_unique = false});
            // Unreadable input and lost protection are reported with the compressor's own error
            // text. Other failures fall through to accepted and get the generic quality-limit
            // line.
            if (r.failure == CompressFailure::unreadable_input) {
                not_fixed(out, QStringLiteral("⚠️ Giữ nguyên file '%1' (file PDF bị hỏng hoặc không đọc được: %2)")
                                   .arg(name, r.error));
                continue;
            }
            if (r.failure == CompressFailure::protection_not_kept) {
                not_fixed(out, QStringLiteral("⚠️ Giữ nguyên file '%1' (%2)").arg(name, r.error));
                continue;
            }
            if (!accepted(r, path, max_pdf_size_mb)) {
                not_fixed(out, QStringLiteral("⚠️ Giữ nguyên file '%1' (chưa đạt giới hạn trong mức chất lượng đã chọn)")
                                   .arg(name));
                continue;
            }
            temp.commit(path, true);
            out.log_lines << QStringLiteral("⚡ Đã nén file '%1' (%2 ➔ %3 - Chuẩn CSDL 4.0)")
                                 .arg(name, format_bytes(r.orig_size), format_bytes(r.new_size));
            ++out.fixed_count;
        }
    } catch (const std::exception &e) {
        not_fixed(out, QStringLiteral("❌ Lỗi nén file PDF: ") + EngineError::text_of(e));
        stopped_after_error(items, i + 1, QStringLiteral("⚠️ Chưa nén file '%1' (bước nén đã dừng vì lỗi trên)"), out);
    }
}

}  // namespace

QuickFixOutcome MemberAuditEngine::quick_fix_member_folder(AuditResult &res, const AuditOptions &options,
                                                       const FixableSelection &selected_items_filter)
{
    QuickFixOutcome out;
    // The order matters: images first, then renames, then compression, which follows the renames
    // through the returned map.
    const std::vector<FixableItem> chosen = selected_items(res.fixable_items, selected_items_filter);

    convert_images(of_type(chosen, FixableType::IMAGE_CONVERT), out);

    const QHash<QString, QString> renamed = rename_pdfs(engine_, of_type(chosen, FixableType::PDF_RENAME), out);
    compress_pdfs(of_type(chosen, FixableType::PDF_COMPRESS), renamed, options.max_pdf_size_mb, out);

    // A fresh audit replaces res. The cell name and syntax verdict come from discovery, which the
    // single-folder audit cannot see, so they are copied back before the verdict is applied.
    AuditResult fresh = audit_single_member_folder(res.folder_path, options);
    fresh.chibo_name = res.chibo_name;
    fresh.is_valid_syntax = res.is_valid_syntax;
    fresh.syntax_error = res.syntax_error;
    apply_member_folder_verdict(fresh);
    res = std::move(fresh);
    return out;
}

QuickFixOutcome MemberAuditEngine::quick_fix_all_party_members(std::vector<AuditResult> &results,
                                                           const AuditOptions &options,
                                                           const RunControl &run,
                                                           const FixableSelection &selected_items_filter)
{
    QuickFixOutcome total;
    const int n = static_cast<int>(results.size());
    for (int i = 0; i < n; ++i) {
        AuditResult &res = results[static_cast<std::size_t>(i)];
        // Folders with nothing to fix are skipped before the cancel check. A cancel stops before
        // the next folder, and folders already fixed stay fixed with their totals kept.
        if (res.fixable_count <= 0)
            continue;
        if (run.cancelled())
            break;
        // The step numbers count every result, skipped folders included, so they can jump.
        if (run.reports_steps())
            run.step(i + 1, n,
                              QStringLiteral("⚡ Đang tự động xử lý 1-Click (%1/%2): %3")
                                  .arg(QString::number(i + 1), QString::number(n), res.folder_name));
        // Copied first because the fix replaces res.
        const QString folder_name = res.folder_name;
        const QuickFixOutcome one = quick_fix_member_folder(res, options, selected_items_filter);
        total.fixed_count += one.fixed_count;
        total.log_lines << one.log_lines;
        for (const QString &line : one.unfixed_lines)
            total.unfixed_lines << QStringLiteral("[%1] %2").arg(folder_name, line);
    }
    return total;
}
