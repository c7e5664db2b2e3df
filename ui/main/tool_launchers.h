#pragma once
// The launchers of the tool dialogs: each opens its dialog modally over the
// main window, hands it what it needs (the folder, the rules, the stores, the
// selected files) and, where the tool asks for it, rescans or writes a journal
// record once the dialog has closed. A launcher is one method here, bound to
// its button by the button's object name in wire_buttons().

#include "ui/main/shell_stores.h"

#include <QObject>
#include <QString>

class QWidget;
class RenameTab;

class ToolLaunchers : public QObject {
    Q_OBJECT
public:
    ToolLaunchers(QWidget *window, const ShellStores &stores, RenameTab &rename_tab);

    // The booklet dialog in its A3 dossier preset on the selected (or a chosen) PDF;
    // an accepted save is journalled as "A3_MERGE" and the folder rescanned.
    void run_a3_merge_splitter();
    // The booklet dialog in its booklet preset; an accepted save is journalled as "BOOKLET".
    void run_booklet_splitter();
    // The page manager on the selected PDFs and pictures (or on files chosen in a dialog).
    void run_pdf_page_manager();
    // The audit centre on the rename tab's folder, with the engine and the catalogue's rules.
    void open_overview_audit_dialog();

private:
    // Opens the booklet dialog on the PDF asked for with dialog_title; after an
    // accepted save logs event_type with done_text + the file name and rescans.
    void run_booklet_dialog(const QString &dialog_title, bool default_keep_first, const QString &window_title,
                            const QString &event_type, const QString &done_text);
    // Binds each built launcher to its button and enables the button.
    void wire_buttons();
    // Enables the window's button named object_name and runs launcher on its click.
    void bind(const QString &object_name, void (ToolLaunchers::*launcher)());

    QWidget *window_;
    ShellStores stores_;
    RenameTab &rename_tab_;
};
