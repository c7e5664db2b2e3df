#pragma once
// The tools the main window launches: each has a launcher in ToolLaunchers and
// at least one button (on the rename tab or the information tab) or menu entry.

#include <utility>
#include <vector>

class QAbstractButton;

enum class Tool {
    overview_audit,
    a3_merge,
    booklet,
    pdf_page_manager,
    pdf_compressor,
    image_to_pdf,
    passport_photo,
    trash,
    activity_log,
    auto_delete_invalid,
    temp_recovery,
};

// The buttons that start a tool, as the window's tabs made them.
using ToolButtons = std::vector<std::pair<Tool, QAbstractButton *>>;
