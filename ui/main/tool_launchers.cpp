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

ToolLaunchers::ToolLaunchers(QWidget *window, const ShellStores &stores, RenameTab &rename_tab)
    : QObject(window), window_(window), stores_(stores), rename_tab_(rename_tab)
{
    wire_buttons();
    connect(&rename_tab_, &RenameTab::renaming_changed, this, &ToolLaunchers::set_renaming);
}

void ToolLaunchers::wire_buttons()
{
    offer(QStringLiteral("open_temp_recovery_dialog"), &ToolLaunchers::open_temp_recovery_dialog,
          {QStringLiteral("btn_temp_recovery")});
    offer(QStringLiteral("run_auto_delete_invalid_syntax"), &ToolLaunchers::run_auto_delete_invalid_syntax,
          {QStringLiteral("btn_auto_delete_invalid")});
    offer(QStringLiteral("run_trash_bin_dialog"), &ToolLaunchers::run_trash_bin_dialog, {QStringLiteral("btn_trash")});
    offer(QStringLiteral("open_activity_log_dialog"), &ToolLaunchers::open_activity_log_dialog,
          {QStringLiteral("btn_activity_log")});
    offer(QStringLiteral("run_a3_merge_splitter"), &ToolLaunchers::run_a3_merge_splitter,
          {QStringLiteral("btn_a3_merge")});
    offer(QStringLiteral("run_booklet_splitter"), &ToolLaunchers::run_booklet_splitter, {QStringLiteral("btn_booklet")});
    offer(QStringLiteral("run_pdf_page_manager"), &ToolLaunchers::run_pdf_page_manager, {QStringLiteral("btn_pdf_mgr")});
    offer(QStringLiteral("open_overview_audit_dialog"), &ToolLaunchers::open_overview_audit_dialog,
          {QStringLiteral("btn_audit_overview")});
    offer(QStringLiteral("open_pdf_compressor_dialog"), &ToolLaunchers::open_pdf_compressor_dialog,
          {QStringLiteral("btn_compress_pdf")});
    offer(QStringLiteral("open_image_to_pdf_dialog"), &ToolLaunchers::open_image_to_pdf_dialog,
          {QStringLiteral("btn_img_to_pdf")});
    offer(QStringLiteral("open_passport_photo_dialog"), &ToolLaunchers::open_passport_photo_dialog,
          {QStringLiteral("btn_passport_photo")});
    // Tools join here as their dialogs are built; until then their buttons stay disabled.
}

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
    OverviewAuditDialog dialog(stores_.renamer_engine, rename_tab_.folder(), stores_.rules_manager.get_rules(),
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

std::function<void()> ToolLaunchers::launcher(const QString &launcher_name)
{
    const auto it = offered_.find(launcher_name);
    if (it == offered_.end())
        return {};
    return [this, fn = it->second] { (this->*fn)(); };
}

void ToolLaunchers::offer(const QString &launcher_name, Launcher launcher, const QStringList &buttons)
{
    offered_[launcher_name] = launcher;
    for (const QString &button : buttons)
        bind(button, launcher);
}

void ToolLaunchers::bind(const QString &object_name, Launcher launcher)
{
    auto *button = window_->findChild<QAbstractButton *>(object_name);
    if (!button)
        return;
    button->setEnabled(true);
    bound_buttons_ << button;
    connect(button, &QAbstractButton::clicked, this, launcher);
}

void ToolLaunchers::set_renaming(bool renaming)
{
    for (const QPointer<QAbstractButton> &button : std::as_const(bound_buttons_))
        if (button)
            button->setEnabled(!renaming);
}

void ToolLaunchers::rescan() { rename_tab_.update_preview(); }

void ToolLaunchers::open_temp_recovery_dialog()
{
    TempRenameRecoveryDialog dialog(rename_tab_.folder(), stores_.rules_manager.get_rules(), window_);
    dialog.exec();
    rescan();
}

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

void ToolLaunchers::run_trash_bin_dialog()
{
    TrashBinDialog dialog(stores_.trash_manager, window_);
    dialog.exec();
    if (dialog.has_restored && !rename_tab_.folder().isEmpty())
        rescan();
}

void ToolLaunchers::open_activity_log_dialog()
{
    ActivityLogDialog dialog(stores_.activity_logger, window_);
    dialog.exec();
}
