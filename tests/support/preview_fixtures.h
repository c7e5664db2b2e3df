#pragma once
// Folder trees for the rename preview made inside tests.

#include <QString>

#include <string>
#include <vector>

namespace previewfix {

// Root files that fall between the subfolders in name order, and a folder of
// 150 files, large enough to end a piece of the scan's work before the last
// folders come.
void make_interleaved_tree(const QString &root);
// Its files' shown names in preview order (with subfolders).
std::vector<std::string> interleaved_order();
// Its root files' names in preview order (without subfolders).
std::vector<std::string> interleaved_root_order();

}  // namespace previewfix
