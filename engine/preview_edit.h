#pragma once
// The rename preview as its user corrects it: a name typed over a proposal,
// and the words the preview shows for each status.

#include "engine/rename_records.h"

#include <QString>

// "Đã đúng tên", "Cần đổi tên", the engine's text for a name that is not UTF-8,
// or "Không khớp" for a file without a rule or code.
QString preview_status_word(PreviewStatus status);

// Takes a name typed into an item's proposed-name cell. The name is the text's
// last path component (what follows the last slash or backslash), trimmed; the
// item gets it as new_name and new_path in its own folder, and becomes SAME_NAME
// when it equals the original name exactly, READY otherwise. A blank text, one
// whose last component is no plain name, or an item whose own name is not
// UTF-8 changes nothing and returns false.
bool apply_proposed_name(PreviewItem &item, const QString &typed);
