/*
 * Maps each preview status to the word shown for it. Applies a name typed by the user to a preview
 * item, rebuilding its path, shown name and status from that name.
 */
#include "engine/preview_edit.h"

#include "base/name_text.h"
#include "engine/renamer_logic.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString preview_status_word(PreviewStatus status)
{
    switch (status) {
    case PreviewStatus::SAME_NAME: return QStringLiteral("Đã đúng tên");
    case PreviewStatus::READY: return QStringLiteral("Cần đổi tên");
    case PreviewStatus::UNREADABLE_NAME: return status_text_for(status);
    // Every other status, NO_CODE and NO_RULE included, is shown as "Không khớp".
    default: return QStringLiteral("Không khớp");
    }
}

QString with_own_extension(const QString &name, const QString &original_name)
{
    const QString ext = split_ext(original_name).second;
    // When the original has no extension, ext is empty and endsWith is true, so name is returned
    // unchanged.
    return name.endsWith(ext, Qt::CaseInsensitive) ? name : name + ext;
}

bool apply_proposed_name(PreviewItem &item, const QString &typed)
{
    const QString text = typed.trimmed();
    // With no slash of either kind, both indexes are -1 and cut + 1 is 0, so the whole text is
    // kept; "a/b\c.pdf" gives "c.pdf".
    const qsizetype cut = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    const QString name = text.mid(cut + 1);
    // A name that is not valid UTF-8 cannot be renamed by its text, whatever is typed.
    if (text.isEmpty() || !is_safe_file_name(name) || item.status == PreviewStatus::UNREADABLE_NAME)
        return false;
    item.new_name = with_own_extension(name, item.original_name);
    item.new_path = QFileInfo(item.original_path).dir().filePath(item.new_name);
    item.display_new = item.rel_dir.isEmpty() ? item.new_name : item.rel_dir + u'/' + item.new_name;
    // The comparison is exact and case-sensitive, so "A.pdf" typed over "a.pdf" counts as READY.
    item.status = item.new_name == item.original_name ? PreviewStatus::SAME_NAME : PreviewStatus::READY;
    item.status_text = preview_status_word(item.status);
    return true;
}
