#pragma once
// The launchers of the tool dialogs: each opens its dialog modally over the
// main window, hands it what it needs (the folder, the rules, the stores, the
// selected files) and, where the tool asks for it, rescans or writes a journal
// record once the dialog has closed. A launcher is one method here, listed for
// its Tool in launcher_of(); the tools' buttons are connected to it directly
// and the table's context menu runs it through run().

#include "services/activity_types.h"
#include "ui/main/shell_stores.h"
#include "ui/main/tools.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QWidget;
class RenameTab;

class ToolLaunchers : public QObject {
    Q_OBJECT
public:
    // Connects every button to its tool's launcher and enables it. A missing
    // button, or a tool without any, is a fault of the window's making: throws
    // std::logic_error.
    ToolLaunchers(QWidget *window, const ShellStores &stores, RenameTab &rename_tab, const ToolButtons &buttons);

    // Runs the tool's launcher.
    void run(Tool tool);

    // The booklet dialog in its A3 dossier preset on the selected (or a chosen) PDF;
    // an accepted save is journalled as A3_MERGE and the folder rescanned.
    void run_a3_merge_splitter();
    // The booklet dialog in its booklet preset; an accepted save is journalled as BOOKLET.
    void run_booklet_splitter();
    // The page manager on the selected PDFs and pictures (or on files chosen in a dialog).
    void run_pdf_page_manager();
    // The audit centre on the rename tab's folder, with the engine and the catalogue's rules.
    void open_overview_audit_dialog();
    // The size-reduction tool, recording its runs in the activity journal.
    void open_pdf_compressor_dialog();
    // The two-way converter between images and PDF.
    void open_image_to_pdf_dialog();
    // The 3x4 portrait tool (and from it the batch tool), recording its saves in the activity journal.
    void open_passport_photo_dialog();
    void open_temp_recovery_dialog();
    void run_auto_delete_invalid_syntax();
    void run_trash_bin_dialog();
    void open_activity_log_dialog();

private:
    // Opens the booklet dialog on the PDF asked for with dialog_title; after an
    // accepted save logs event_type with done_text + the file name and rescans.
    void run_booklet_dialog(const QString &dialog_title, bool default_keep_first, const QString &window_title,
                            ActivityType event_type, const QString &done_text);
    using Launcher = void (ToolLaunchers::*)();
    static Launcher launcher_of(Tool tool);

    // Connects the buttons (see the constructor).
    void connect_buttons(const ToolButtons &buttons);
    // While a batch renames, no tool may start: their buttons wait for its end.
    void set_renaming(bool renaming);
    // The rename tab's rescan of its folder.
    void rescan();

    QWidget *window_;
    ShellStores stores_;
    RenameTab &rename_tab_;
    QList<QPointer<QAbstractButton>> bound_buttons_;
};
