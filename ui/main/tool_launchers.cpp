#include "ui/main/tool_launchers.h"

#include "engine/ruleset_manager.h"
#include "services/user_prefs_activity.h"
#include "ui/booklet/booklet_preview_dialog.h"
#include "ui/booklet/pdf_page_manager_dialog.h"
#include "ui/main/file_table_actions.h"
#include "ui/main/overview_audit_dialog.h"
#include "ui/main/rename_tab.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QWidget>

ToolLaunchers::ToolLaunchers(QWidget *window, const ShellStores &stores, RenameTab &rename_tab)
    : QObject(window), window_(window), stores_(stores), rename_tab_(rename_tab)
{
    wire_buttons();
}

void ToolLaunchers::wire_buttons()
{
    // Tools join here as their dialogs are built; until then their buttons stay disabled.
    bind(QStringLiteral("btn_a3_merge"), &ToolLaunchers::run_a3_merge_splitter);
    bind(QStringLiteral("btn_booklet"), &ToolLaunchers::run_booklet_splitter);
    bind(QStringLiteral("btn_pdf_mgr"), &ToolLaunchers::run_pdf_page_manager);
    bind(QStringLiteral("btn_audit_overview"), &ToolLaunchers::open_overview_audit_dialog);
}

void ToolLaunchers::run_a3_merge_splitter()
{
    run_booklet_dialog(QStringLiteral("📰 Chọn file PDF scan Hồ Sơ A3"), false, QStringLiteral("📰 Ghép Hồ Sơ A3"),
                       QStringLiteral("A3_MERGE"), QStringLiteral("Ghép Hồ Sơ A3 thành công tệp: "));
}

void ToolLaunchers::run_booklet_splitter()
{
    run_booklet_dialog(QStringLiteral("📖 Chọn file PDF scan Sổ Lý Lịch Đảng viên (gỡ ghim)"), true, {},
                       QStringLiteral("BOOKLET"), QStringLiteral("Cắt & Ghép Chỉ Định thành công tệp: "));
}

void ToolLaunchers::run_booklet_dialog(const QString &dialog_title, bool default_keep_first,
                                       const QString &window_title, const QString &event_type,
                                       const QString &done_text)
{
    const QString path = rename_tab_.table_actions().get_selected_or_browse_pdf_path(dialog_title);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    BookletPreviewDialog dialog(path, window_, default_keep_first, window_title);
    if (dialog.exec() != QDialog::Accepted)
        return;
    stores_.activity_logger.log(event_type, done_text + QFileInfo(path).fileName(), 1);
    rename_tab_.update_preview();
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

void ToolLaunchers::bind(const QString &object_name, void (ToolLaunchers::*launcher)())
{
    auto *button = window_->findChild<QAbstractButton *>(object_name);
    if (!button)
        return;
    button->setEnabled(true);
    connect(button, &QAbstractButton::clicked, this, launcher);
}
