#pragma once
// The rename preview as its user corrects it: a name typed over a proposal,
// and the words the preview shows for each status.

#include "engine/rename_records.h"

#include <QString>

// "Đã đúng tên", "Cần đổi tên", the engine's text for a name that is not UTF-8,
// or "Không khớp" for a file without a rule or code.
QString preview_status_word(PreviewStatus status);

// name, with the extension of original_name added unless name already ends in it
// (any letter case): "02.Ban_sao_ly_lich" for "02 scan.pdf" is "02.Ban_sao_ly_lich.pdf".
QString with_own_extension(const QString &name, const QString &original_name);

// Takes a name typed into an item's proposed-name cell. The name is the text's
// last path component (what follows the last slash or backslash), trimmed, with
// the file's own extension when it does not end in it (with_own_extension); the
// item gets it as new_name and new_path in its own folder, and becomes SAME_NAME
// when it equals the original name exactly, READY otherwise. A blank text, one
// whose last component is no plain name, or an item whose own name is not
// UTF-8 changes nothing and returns false.
bool apply_proposed_name(PreviewItem &item, const QString &typed);
