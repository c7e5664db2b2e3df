#pragma once
// The page manager's three exports: save all (as a new file or over the first
// source), save selected, save and delete.

#include <QList>
#include <QString>
#include <QStringList>

class PageListEditor;
class QCheckBox;
class QListWidgetItem;
class QWidget;

namespace pages {
struct AssemblyLayout;
}

class PageExports {
public:
    enum class Kind { All, Selected, SelectedThenDelete };

    // initial_paths: the paths given at opening; auto_open and overwrite: the window's two boxes.
    PageExports(PageListEditor &pages, QWidget *window, QStringList initial_paths, QCheckBox *auto_open,
                QCheckBox *overwrite);

    void export_pages(Kind kind);
    // The overwrite box's tool tip names the file save all would write over.
    void update_overwrite_tip();

private:
    // The name the save dialogs propose: the first file given at opening
    // while the list holds a page of it, else the file of the list's first page.
    QString default_base_name() const;
    QString first_source_pdf() const;
    // Whether an item of the list comes from the file at path (a PDF page of it, with pdf_pages_only).
    bool holds_file(const QString &path, bool pdf_pages_only) const;
    // The first PDF given at opening, while the list still holds a page of it.
    QString overwrite_target() const;
    QString ask_save_path(const QString &title, const QString &fallback_name);

    // The steps of an export. The pages it takes; none, after a warning, when there are none.
    QList<QListWidgetItem *> pages_to_export(Kind kind) const;
    // The new file's path, chosen in the save dialog; "" when cancelled.
    QString ask_output_path(Kind kind);
    // Writes items into out_path and tells where each went; false, after the failure's toast, when it fails.
    bool write_pdf(Kind kind, const QList<QListWidgetItem *> &items, const QString &out_path, bool overwrite,
                   pages::AssemblyLayout &layout);
    // After a written export: counts, marks, the save folder, the selection or its deletion, the file opened.
    void record_export(Kind kind, const QList<QListWidgetItem *> &items, const QString &out_path);

    PageListEditor &pages_;
    QWidget *window_;
    const QStringList initial_paths_;
    QCheckBox *auto_open_;
    QCheckBox *overwrite_;
};
