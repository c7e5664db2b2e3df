#pragma once
// The page manager's three exports: save all (as a new file or over the first
// source), save selected, save and delete.

#include <QString>
#include <QStringList>

class PageListEditor;
class QCheckBox;
class QWidget;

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
    QString default_base_name() const;
    QString first_source_pdf() const;
    // The first PDF given at opening, while the list still holds a page of it.
    QString overwrite_target() const;
    QString ask_save_path(const QString &title, const QString &fallback_name);

    PageListEditor &pages_;
    QWidget *window_;
    const QStringList initial_paths_;
    QCheckBox *auto_open_;
    QCheckBox *overwrite_;
};
