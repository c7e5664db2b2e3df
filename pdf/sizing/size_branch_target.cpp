// The branch run's target: the "_1MB" sibling of a party cell folder, and the
// targets a branch copy refuses.

#include "pdf/sizing/size_run.h"

#include "pdf/sizing/size_run_detail.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

using namespace size_run_detail;

// Accepts target only when it is not the system root, not a link, not a non-directory, and not the
// branch folder or anything under it; an empty Outcome means accepted.
Outcome check_copy_target(const QString &branch_path, const QString &target)
{
    const auto refused = [](ErrorCode code, QString why) { return Outcome::failure(code, std::move(why)); };
    // canonicalFilePath resolves links and is empty for a missing path, so the next check also
    // refuses a branch folder that does not exist.
    const QString source = QFileInfo(branch_path.trimmed()).canonicalFilePath();
    if (source.isEmpty() || !QFileInfo(source).isDir())
        return refused(ErrorCode::BadInput, QStringLiteral("Vui lòng chọn thư mục Chi bộ hợp lệ."));
    if (source == QLatin1String("/"))
        return refused(ErrorCode::BadInput, QStringLiteral("Không thể dùng thư mục gốc của hệ thống làm thư mục Chi bộ."));
    // The target's existing part, resolved; the rest is appended as written.
    QString resolved = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    struct stat st;
    // lstat rather than stat, so a link at the target itself is refused instead of followed.
    if (::lstat(enc(resolved).constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return refused(ErrorCode::NotAFile,
                           QStringLiteral("Thư mục đích '%1' là một liên kết (link); hãy đổi tên hoặc xoá nó trước.")
                               .arg(resolved));
        if (!S_ISDIR(st.st_mode))
            return refused(ErrorCode::NotAFile, QStringLiteral("'%1' đã có và không phải là thư mục.").arg(resolved));
        resolved = QFileInfo(resolved).canonicalFilePath();
    } else {
        // A missing target is compared through its parent's canonical path; a missing parent
        // leaves the cleaned absolute path.
        const QString parent = QFileInfo(folder_of(resolved)).canonicalFilePath();
        if (!parent.isEmpty())
            resolved = (parent == QLatin1String("/") ? QString() : parent) + QLatin1Char('/') + name_of(resolved);
    }
    if (resolved == QLatin1String("/"))
        return refused(ErrorCode::BadInput, QStringLiteral("Không thể dùng thư mục gốc của hệ thống làm thư mục đích."));
    // The trailing slash keeps a sibling out: for source "/data/cell", "/data/cell_1MB" passes but
    // "/data/cell/x" is refused.
    if (resolved == source || resolved.startsWith(source + QLatin1Char('/')))
        return refused(ErrorCode::BadInput, QStringLiteral("Thư mục đích '%1' nằm trong thư mục Chi bộ.").arg(resolved));
    return {};
}

BranchTarget derive_branch_target(const QString &branch_path)
{
    const QString source = QFileInfo(branch_path.trimmed()).canonicalFilePath();
    // "/data/cell" becomes "/data/cell_1MB", a sibling beside the resolved folder rather than the
    // typed one.
    const QString target = source + QStringLiteral("_1MB");
    if (Outcome checked = check_copy_target(branch_path, target); !checked)
        return {std::move(checked), {}};
    return {{}, target};
}

QString shown_branch_target(const QString &branch_path)
{
    const BranchTarget derived = derive_branch_target(branch_path);
    if (!derived)
        return {};
    // Only the name is shown when the typed path's parent resolves to the target's folder, e.g.
    // typed "/data/cell" shows "cell_1MB"; otherwise the full path is shown, and a refused target
    // shows as empty.
    const QString typed = QDir::cleanPath(QFileInfo(branch_path.trimmed()).absoluteFilePath());
    const QString typed_parent = QFileInfo(folder_of(typed)).canonicalFilePath();
    return typed_parent == folder_of(derived.target) ? name_of(derived.target) : derived.target;
}
