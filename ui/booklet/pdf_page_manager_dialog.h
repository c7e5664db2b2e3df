#pragma once
// The page manager: a list of pages taken from PDFs and image files, reordered,
// inserted, deleted (with undo), turned, mirrored, cropped, joined into spreads
// and written to new PDFs. No source file changes until an export writes.
// The window lays out its parts: the list (page_list_editor.h), the picture
// edits (page_manager_transforms.h), the blank-page sweep
// (page_manager_blank.h) and the exports (page_manager_export.h).

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class BlankPageSweep;
class PageExports;
class PageListEditor;
class PageTransforms;
class QLabel;
class QLayout;

class PdfPageManagerDialog : public QDialog {
    Q_OBJECT
public:
    // One path, several paths or none; existing paths load when the window first shows.
    explicit PdfPageManagerDialog(const QStringList &initial_pdf_path = {}, QWidget *parent = nullptr);
    explicit PdfPageManagerDialog(const QString &initial_pdf_path, QWidget *parent = nullptr);
    ~PdfPageManagerDialog() override;

    // Loads the paths given at construction (once; also run on the first show).
    void load_initial_files();

    // ---- loading and editing ----
    void load_image_file(const QString &path, bool append = true);
    void load_pdf_file(const QString &path, bool append = false);
    void move_selected_left();
    void move_selected_right();
    void move_selected_to_first();
    void move_selected_to_last();
    void delete_selected_pages();
    void clear_all_pages();
    void undo_delete();

    // ---- transforms, crop, merge ----
    void rotate_selected_pages(int angle_delta);
    void flip_selected_pages(bool horizontal = false, bool vertical = false);
    void crop_selected_page();
    void merge_selected_pages();

    // ---- exports, blank pages ----
    void export_pdf();
    void export_selected_pages();
    void export_and_delete_selected();
    void delete_blank_pages();

public slots:
    // Closing also stops a file that is still coming in.
    void done(int result) override;
    // Esc, "Đóng" and the window's close button: with edits no save has
    // written, only once the user agreed to lose them.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class PageManagerProbe;   // tests

    void build_ui();
    QWidget *build_header();
    QLayout *build_toolbar_1();
    QLayout *build_toolbar_2();
    QLayout *build_bottom_row();
    void build_shortcuts();
    void zoom_selected();
    bool zoom_key_allowed() const;

    const QStringList initial_pdf_path_;
    PageListEditor *pages_;
    std::unique_ptr<PageTransforms> transforms_;
    std::unique_ptr<BlankPageSweep> blank_;
    std::unique_ptr<PageExports> exports_;
    QLabel *lbl_page_count_ = nullptr;
    bool initial_loaded_ = false;
};
