// The quick fix of audited member folders: images to JPEG, standard PDF
// names, compression of oversized PDFs, then a fresh audit.

#include "base/file_safety.h"
#include "base/native_names.h"
#include "audit/member_audit_internal.h"
#include "engine/renamer_logic.h"
#include "pdf/image_codec.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <unistd.h>

namespace {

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

std::vector<const FixableItem *> of_type(const std::vector<FixableItem> &items, FixableType type)
{
    std::vector<const FixableItem *> out;
    for (const FixableItem &it : items)
        if (it.type == type)
            out.push_back(&it);
    return out;
}

QString sibling(const QString &path, const QString &name) { return QFileInfo(path).absolutePath() + u'/' + name; }

// ---- images

// Writes picture as a JPEG at target, which must be free: through a temporary
// beside it, moved into place only when complete.
void write_jpeg_copy(const cv::Mat &picture, const QString &source, const QString &target)
{
    std::string jpeg;
    try {
        jpeg = image_codec::encode_jpeg(picture, 95);
    } catch (const EngineError &e) {
        throw EngineError(QStringLiteral("Không mã hóa được ảnh sang JPEG"), QFileInfo(source).fileName(), e.why());
    }

    // Created afresh beside the target (never through a file or link already
    // there); a failure names the target.
    try {
        fsafe::TempFile temp = fsafe::TempFile::create(QFileInfo(target).absolutePath(),
                                                       QStringLiteral("__tmp_img_%1.tmp.jpg").arg(::getpid()));
        temp.write(QByteArray::fromStdString(jpeg));
        temp.commit(target, false);
    } catch (const EngineError &e) {
        throw EngineError(QStringLiteral("Không ghi được tệp"), QFileInfo(target).fileName(), EngineError::reason_of(e));
    }
}

void convert_images(const std::vector<const FixableItem *> &items, QuickFixOutcome &out)
{
    try {
        for (const FixableItem *it : items) {
            const QString source = it->file_path;
            const QString name = QFileInfo(source).fileName();   // its bytes, for the new name
            const QString shown = native::shown(name);
            const native::Kind kind = native::kind_of(source, false);
            if (kind == native::Kind::Link) {   // judged by the link itself: its target may be another member's
                out.log_lines << QStringLiteral("⚠️ Bỏ qua '%1': là liên kết tượng trưng, không chuyển ảnh").arg(shown);
                continue;
            }
            if (kind == native::Kind::Missing)
                continue;
            const QString target_name = split_ext(name).first + QStringLiteral(".jpg");
            const QString target = sibling(source, target_name);
            if (fsafe::entry_exists(target))   // a broken link takes the name too
                continue;
            const std::string bytes = image_codec::read_image_file(source);
            const int pictures = image_codec::picture_count(bytes, shown);
            write_jpeg_copy(image_codec::decode_bgr(bytes, shown), source, target);
            out.log_lines << QStringLiteral("📷 Đã chuyển ảnh '%1' ➔ '%2'").arg(shown, native::shown(target_name));
            ++out.fixed_count;
            if (pictures == 1)
                ::unlink(native::encode(source).constData());   // a failure leaves both files
            else
                out.log_lines << QStringLiteral("⚠️ Giữ lại ảnh gốc '%1': tệp có nhiều trang, chỉ trang đầu được "
                                                "chuyển sang .jpg")
                                     .arg(shown);
        }
    } catch (const std::exception &e) {
        out.log_lines << QStringLiteral("❌ Lỗi chuyển ảnh sang .jpg: ") + EngineError::text_of(e);
    }
}

// ---- compression

// True when the compressed file may replace the original.
bool accepted(const CompressResult &r, const QString &input, double max_pdf_size_mb)
{
    return r.ok && static_cast<double>(r.new_size) <= max_pdf_size_mb * 1048576.0 &&
           fsafe::entry_exists(r.actual_output_path) && r.actual_output_path != input;
}

// renamed: where step three moved a file, so a compression follows its new name.
void compress_pdfs(const std::vector<const FixableItem *> &items, const QHash<QString, QString> &renamed,
                   double max_pdf_size_mb, QuickFixOutcome &out)
{
    try {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const QString path = renamed.value(items[i]->file_path, items[i]->file_path);
            const QFileInfo info(path);
            const QString name = native::shown(info.fileName());
            const native::Kind kind = native::kind_of(path, false);
            if (kind == native::Kind::Link) {
                out.log_lines << QStringLiteral("⚠️ Bỏ qua '%1': là liên kết tượng trưng, không nén").arg(name);
                continue;
            }
            if (kind != native::Kind::File)
                continue;
            fsafe::TempFile temp = fsafe::TempFile::create(
                info.absolutePath(), QStringLiteral("__tmp_comp_%1_%2.tmp.pdf").arg(::getpid()).arg(i));
            const CompressResult r = compress_pdf_file(
                path, temp.path(), {.compression_level = 2, .compress_under_20mb = true, .ensure_unique = false});
            if (!accepted(r, path, max_pdf_size_mb)) {
                out.log_lines << QStringLiteral(
                                     "⚠️ Giữ nguyên file '%1' (chưa đạt giới hạn trong mức chất lượng đã chọn)")
                                     .arg(name);
                continue;
            }
            temp.commit(path, true);
            out.log_lines << QStringLiteral("⚡ Đã nén file '%1' (%2 ➔ %3 - Chuẩn CSDL 4.0)")
                                 .arg(name, format_bytes(r.orig_size), format_bytes(r.new_size));
            ++out.fixed_count;
        }
    } catch (const std::exception &e) {
        out.log_lines << QStringLiteral("❌ Lỗi nén file PDF: ") + EngineError::text_of(e);
    }
}

}  // namespace

QuickFixOutcome MemberAuditEngine::quick_fix_member_folder(AuditResult &res, const AuditOptions &options,
                                                       const FixableSelection &selected_items_filter)
{
    QuickFixOutcome out;
    const std::vector<FixableItem> chosen = selected_items(res.fixable_items, selected_items_filter);

    convert_images(of_type(chosen, FixableType::IMAGE_CONVERT), out);

    QHash<QString, QString> renamed;
    std::vector<PreviewItem> renames;
    for (const FixableItem *it : of_type(chosen, FixableType::PDF_RENAME))
        renames.push_back(it->item_data);
    if (!renames.empty()) {
        try {
            const RenameOutcome r = engine_.execute_rename(renames);
            out.fixed_count += r.success;
            for (const QString &line : r.log)
                out.log_lines << QStringLiteral("🏷️ ") + line;
            for (const auto &[from, to] : engine_.last_history())
                renamed.insert(from, to);
        } catch (const std::exception &e) {
            out.log_lines << QStringLiteral("❌ Lỗi đổi tên file PDF: ") + QString::fromUtf8(e.what());
        }
    }

    compress_pdfs(of_type(chosen, FixableType::PDF_COMPRESS), renamed, options.max_pdf_size_mb, out);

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
                                                           const StepProgressCallback &progress_callback,
                                                           const FixableSelection &selected_items_filter,
                                                           const CancelChecker &cancel_checker)
{
    QuickFixOutcome total;
    const int n = static_cast<int>(results.size());
    for (int i = 0; i < n; ++i) {
        AuditResult &res = results[static_cast<std::size_t>(i)];
        if (res.fixable_count <= 0)
            continue;
        if (cancel_checker && cancel_checker())
            break;
        if (progress_callback)
            progress_callback(i + 1, n,
                              QStringLiteral("⚡ Đang tự động xử lý 1-Click (%1/%2): %3")
                                  .arg(QString::number(i + 1), QString::number(n), res.folder_name));
        const QuickFixOutcome one = quick_fix_member_folder(res, options, selected_items_filter);
        total.fixed_count += one.fixed_count;
        total.log_lines << one.log_lines;
    }
    return total;
}
