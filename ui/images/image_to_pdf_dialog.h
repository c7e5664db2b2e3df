#pragma once
// The two-way converter between images and PDF. The first tab turns a list of
// pictures (each turned and optionally cropped) into one new PDF, a picture a
// page; the second writes listed PDF pages as JPEG, PNG or WEBP files that
// never replace a file. Both tabs: a list with its buttons, a preview and the
// options; each run goes on a worker behind a progress dialog that cancels.

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class ConvertWorker;
class ElidedLabel;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class RunControl;
class ScaledImageThumbLabel;
class UserActivityLogger;
class WorkerProgressDialog;

// One picture of the images tab.
struct ImageItem {
    QString path;
    QString name;       // file name with extension
    QString ext;        // extension without its dot, in capitals
    QString size_str;   // the file's size when it was added
    int angle = 0;      // clockwise: 0, 90, 180 or 270
    QPixmap cropped_pm; // null until a crop is confirmed
};

// One page of the pages tab.
struct PdfPageItem {
    QString pdf_path;
    QString pdf_name;   // file name without folder and extension
    int page_idx = 0;   // from 0
    QString page_name;  // "{pdf_name} - Trang {page_idx + 1}"
    QString size_str;   // "595x842 pt": the page as shown
    int angle = 0;
    QPixmap cropped_pm;
};

// The path the images tab writes for a name chosen in its save dialog.
QString pdf_save_path(const QString &chosen);

// The widgets that both tabs lay out alike.
struct ConvertTab {
    QTableWidget *table = nullptr;
    ScaledImageThumbLabel *preview = nullptr;
    ElidedLabel *info = nullptr;
    QVBoxLayout *options = nullptr;   // the tab's own option rows go here
    QPushButton *btn_add = nullptr;
    QPushButton *btn_up = nullptr;
    QPushButton *btn_down = nullptr;
    QPushButton *btn_rotate = nullptr;
    QPushButton *btn_crop = nullptr;
    QPushButton *btn_delete = nullptr;
    QPushButton *btn_clear = nullptr;
    QPushButton *btn_run = nullptr;
};

class ImageToPdfDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImageToPdfDialog(UserActivityLogger *logger = nullptr, QWidget *parent = nullptr);
    ~ImageToPdfDialog() override;

    UserActivityLogger *logger;   // kept for the launcher; the dialog journals nothing
    std::vector<ImageItem> image_items;
    std::vector<PdfPageItem> pdf_page_items;

    QTabWidget *tabs;
    ConvertTab images_tab;
    ConvertTab pages_tab;
    QComboBox *cmb_page_size;
    QComboBox *cmb_quality;
    QCheckBox *chk_open_pdf;
    QComboBox *cmb_format;
    QComboBox *cmb_dpi;
    QCheckBox *chk_open_folder;

    // The run in progress, if any, and its progress dialog.
    QPointer<ConvertWorker> worker;
    QPointer<WorkerProgressDialog> progress_dialog;
    bool is_running() const;

    // Images tab.
    void add_images();
    void _reload_table();
    void _update_preview();
    // The table filled again, row selected (-1: the first), the preview refreshed.
    void _show_images(int row = -1);
    void move_up();
    void move_down();
    void rotate_selected(int angle = 90);
    void crop_selected_image();
    void delete_selected();
    void clear_all();
    void export_pdf();

    // Pages tab.
    void browse_pdf_to_extract();
    // Appends one entry per page of each PDF; an unreadable one costs only its own pages.
    void add_pdf_files(const QStringList &paths);
    void _reload_pdf2img_table();
    void _update_pdf2img_preview();
    // The table filled again, row selected (-1: the first), the preview refreshed.
    void _show_pages(int row = -1);
    void move_pdf2img_up();
    void move_pdf2img_down();
    void rotate_pdf2img_selected(int angle = 90);
    void crop_pdf2img_selected_image();
    void delete_pdf2img_selected();
    void clear_pdf2img_all();
    void execute_pdf_to_images();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *_build_images_tab();
    QWidget *_build_pages_tab();
    // The header, the list group and the preview group of a tab.
    QWidget *_build_tab(ConvertTab &tab, const QString &title, const QString &add_text, const QString &list_title,
                        const QStringList &headers, const QString &run_text);
    void _connect_images_tab();
    void _connect_pages_tab();

    // The picture an images entry starts from: the file upright, transparency over white.
    static QPixmap _source_picture(const ImageItem &item);
    // Runs job on the worker behind a progress dialog; done(ok, error, items done) follows on this thread.
    void _run(const QString &title, int total, std::function<void(const RunControl &)> job,
              std::function<void(bool ok, const QString &error, int done)> done);
    void _stop_run();
    // The toast after a successful run goes on the parent window, which outlives the dialog.
    QWidget *_toast_host();
};
