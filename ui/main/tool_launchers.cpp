/*
 * Wires each tool button to the member function that opens its dialog or runs its action, and
 * disables those buttons while the rename tab reports a running batch rename. launcher_of maps
 * each Tool to a member function pointer, which serves both button clicks and run. Several
 * launchers take their input from the rename tab: its selected file, its folder field or its last
 * preview items. Some ask the tab to rescan afterwards so the preview reflects changed files.
 */
#include "ui/main/tool_launchers.h"

#include "engine/ruleset_manager.h"
#include "services/user_prefs_activity.h"
#include "ui/booklet/booklet_preview_dialog.h"
#include "ui/booklet/pdf_page_manager_dialog.h"
#include "ui/compressor/compressor_dialog.h"
#include "ui/images/image_to_pdf_dialog.h"
#include "ui/images/passport_photo_dialog.h"
#include "ui/main/file_table_actions.h"
#include "ui/main/overview_audit_dialog.h"
#include "ui/main/rename_tab.h"
#include "ui/services/activity_log_dialog.h"
#include "ui/services/temp_recovery_tool.h"
#include "ui/services/trash_dialogs.h"
#include "widgets/toast_notification.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

// connect_buttons throws unless every Tool value from 0 up to temp_recovery has a non-null button.
// A constructed object therefore has a handler for each of those values.
ToolLaunchers::ToolLaunchers(QWidget *window, const ShellStores &stores, RenameTab &rename_tab,
                             const ToolButtons &buttons)
    : QObject(window), window_(window), stores_(stores), rename_tab_(rename_tab)
{
    connect_buttons(buttons);
    connect(&rename_tab_, &RenameTab::renaming_changed, this, &ToolLaunchers::set_renaming);
}

// The switch has no default, so a value outside the listed cases reaches the throw. For example, a
// Tool cast from 99 raises "unknown tool 99".
ToolLaunchers::Launcher ToolLaunchers::launcher_of(Tool tool)
{
    switch (tool) {
    case Tool::overview_audit: return &ToolLaunchers::open_overview_audit_dialog;
    case Tool::a3_merge: return &ToolLaunchers::run_a3_merge_splitter;
    case Tool::booklet: return &ToolLaunchers::run_booklet_splitter;
    case Tool::pdf_page_manager: return &ToolLaunchers::run_pdf_page_manager;
    case Tool::pdf_compressor: return &ToolLaunchers::open_pdf_compressor_dialog;
    case Tool::image_to_pdf: return &ToolLaunchers::open_image_to_pdf_dialog;
    case Tool::passport_photo: return &ToolLaunchers::open_passport_photo_dialog;
    case Tool::trash: return &ToolLaunchers::run_trash_bin_dialog;
    case Tool::activity_log: return &ToolLaunchers::open_activity_log_dialog;
    case Tool::auto_delete_invalid: return &ToolLaunchers::run_auto_delete_invalid_syntax;
    case Tool::temp_recovery: return &ToolLaunchers::open_temp_recovery_dialog;
    }
    throw std::logic_error("unknown tool " + std::to_string(static_cast<int>(tool)));
}

void ToolLaunchers::run(Tool tool) { (this->*launcher_of(tool))(); }

// Each button is enabled, remembered for set_renaming and connected to its launcher. The second
// loop then checks that every integer from 0 to temp_recovery was seen as a key, so a tool left
// out throws "has no button".
void ToolLaunchers::connect_buttons(const ToolButtons &buttons)
{
    std::set<Tool> with_button;
    for (const auto &[tool, button] : buttons) {
        if (!button)
            throw std::logic_error("tool " + std::to_string(static_cast<int>(tool)) + " has a missing button");
        with_button.insert(tool);
        button->setEnabled(true);
        bound_buttons_ << button;
        connect(button, &QAbstractButton::clicked, this, launcher_of(tool));
    }
    for (int i = 0; i <= static_cast<int>(Tool::temp_recovery); ++i)
        if (!with_button.contains(static_cast<Tool>(i)))
            throw std::logic_error("tool " + std::to_string(i) + " has no button");
}

// A3 merge and the booklet splitter both use run_booklet_dialog and differ only in the arguments
// they pass. This one starts with default_keep_first off and supplies its own window title.
void ToolLaunchers::run_a3_merge_splitter()
{
    run_booklet_dialog(QStringLiteral("📰 Chọn file PDF scan Hồ Sơ A3"), false, QStringLiteral("📰 Ghép Hồ Sơ A3"),
                       ActivityType::A3_MERGE, QStringLiteral("Ghép Hồ Sơ A3 thành công tệp: "));
}

void ToolLaunchers::run_booklet_splitter()
{
    run_booklet_dialog(QStringLiteral("📖 Chọn file PDF scan Sổ Lý Lịch Đảng viên (gỡ ghim)"), true, {},
                       ActivityType::BOOKLET, QStringLiteral("Cắt & Ghép Chỉ Định thành công tệp: "));
}

// The path must name an existing regular file. Only an accepted dialog logs the event with the
// file name and a count of 1 and triggers a rescan, so cancelling leaves the preview as it was.
void ToolLaunchers::run_booklet_dialog(const QString &dialog_title, bool default_keep_first,
                                       const QString &window_title, ActivityType event_type,
                                       const QString &done_text)
{
    const QString path = rename_tab_.table_actions().get_selected_or_browse_pdf_path(dialog_title);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    BookletPreviewDialog dialog(path, window_, default_keep_first, window_title);
    if (dialog.exec() != QDialog::Accepted)
        return;
    stores_.activity_logger.log(event_type, done_text + QFileInfo(path).fileName(), 1);
    rescan();
}

// An empty choice does nothing. The dialog's result is ignored and no rescan follows.
void ToolLaunchers::run_pdf_page_manager()
{
    const QStringList paths = rename_tab_.table_actions().get_selected_or_browse_pdf_paths(
        QStringLiteral("📄 Chọn một hoặc nhiều file PDF/Ảnh cần quản lý trang"));
    if (paths.isEmpty())
        return;
    PdfPageManagerDialog dialog(paths, window_);
    dialog.exec();
}

void ToolLaunchers::open_overview_audit_dialog()
{
    OverviewAuditDialog dialog(stores_.renamer_engine, rename_tab_.chosen_folder(), stores_.rules_manager.get_rules(),
                               window_);
    dialog.exec();   // nothing to do afterwards: no rescan
}

void ToolLaunchers::open_pdf_compressor_dialog()
{
    PdfCompressorDialog dialog(&stores_.activity_logger, window_);
    dialog.exec();   // nothing to do afterwards
}

void ToolLaunchers::open_image_to_pdf_dialog()
{
    ImageToPdfDialog dialog(&stores_.activity_logger, window_);
    dialog.exec();   // nothing to do afterwards
}

void ToolLaunchers::open_passport_photo_dialog()
{
    PassportPhotoDialog dialog(&stores_.activity_logger, window_);
    dialog.exec();   // nothing to do afterwards
}

// The buttons are held as QPointer, so any button destroyed since connect_buttons is skipped.
void ToolLaunchers::set_renaming(bool renaming)
{
    for (const QPointer<QAbstractButton> &button : std::as_const(bound_buttons_))
        if (button)
            button->setEnabled(!renaming);
}

void ToolLaunchers::rescan() { rename_tab_.update_preview(); }

// The rescan runs whatever the dialog's result was.
void ToolLaunchers::open_temp_recovery_dialog()
{
    TempRenameRecoveryDialog dialog(rename_tab_.chosen_folder(), stores_.rules_manager.get_rules(), window_);
    dialog.exec();
    rescan();
}

// Works on the items of the last finished scan, not a fresh one. An item counts as invalid when
// its status is NO_RULE or NO_CODE, or when its code is empty whatever its status. With no items
// nothing happens, and with no invalid items only a toast appears.
void ToolLaunchers::run_auto_delete_invalid_syntax()
{
    const std::vector<PreviewItem> &items = rename_tab_.preview_items();
    if (items.empty())
        return;
    std::vector<PreviewItem> invalid;
    std::copy_if(items.begin(), items.end(), std::back_inserter(invalid), [](const PreviewItem &item) {
        return item.status == PreviewStatus::NO_RULE || item.status == PreviewStatus::NO_CODE || item.code.isEmpty();
    });
    if (invalid.empty()) {
        show_toast(window_, QStringLiteral("🎉 Tất cả các file đều hợp lệ!"));
        return;
    }
    InvalidSyntaxFilesDialog dialog(std::move(invalid), stores_.trash_manager, window_);
    if (dialog.exec() == QDialog::Accepted)
        rescan();
}

// Rescans only when the dialog set has_restored and the folder field is not blank.
void ToolLaunchers::run_trash_bin_dialog()
{
    TrashBinDialog dialog(stores_.trash_manager, window_);
    dialog.exec();
    if (dialog.has_restored && !rename_tab_.chosen_folder().isEmpty())
        rescan();
}

void ToolLaunchers::open_activity_log_dialog()
{
    ActivityLogDialog dialog(stores_.activity_logger, window_);
    dialog.exec();
}
