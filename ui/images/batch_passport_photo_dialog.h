#pragma once
// The batch 3x4 portrait tool: every photo of one folder (its own entries
// only) gets the box the engine proposes, is cut, resized and written as a
// 300 dpi JPEG into a new output folder inside it. Runs on the GUI thread,
// processing events once per photo; the scan and the run show their progress
// and stop at the next photo when asked.

#include <QDialog>
#include <QString>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class UserActivityLogger;
namespace portrait_ui {
enum class Look;
}

struct ScannedPhoto {
    QString file_path;
    QString filename;
    bool found_face = false;
    QString status;
};

class BatchPassportPhotoDialog : public QDialog {
    Q_OBJECT
public:
    explicit BatchPassportPhotoDialog(UserActivityLogger *logger = nullptr, QWidget *parent = nullptr);

    // Asks for the folder, then choose_input_folder.
    void browse_input_folder();
    // Takes an existing folder as the input, names the output folder from the
    // time, and scans.
    void choose_input_folder(const QString &folder);
    void scan_folder_files();
    void execute_batch_export();
    // Stops the scan or run under way after its current photo.
    void request_stop();
    // While a scan or run is under way, closing stops it and closes once it has.
    void reject() override;

    UserActivityLogger *logger() const { return logger_; }

    // The folder scanned, the photos found in it, and the folder the last run wrote into.
    const QString &source_folder() const { return input_folder; }
    const std::vector<ScannedPhoto> &photos() const { return scanned_items; }
    const QString &written_folder() const { return output_folder; }

private:
    UserActivityLogger *logger_ = nullptr;
    QString input_folder;
    QString output_folder;
    std::vector<ScannedPhoto> scanned_items;

    QLineEdit *txt_input_folder = nullptr;
    QPushButton *btn_browse = nullptr;
    QLabel *lbl_status = nullptr;
    QTableWidget *table = nullptr;
    QComboBox *combo_output = nullptr;
    QPushButton *btn_run = nullptr;
    QPushButton *btn_stop = nullptr;
    QProgressBar *progress_bar = nullptr;

    enum Column { COL_NO, COL_NAME, COL_FACE, COL_RATIO, COL_EXPORT, COLUMN_COUNT };

    QWidget *build_folder_group();
    QWidget *build_list_group();
    QWidget *build_run_group();
    void set_status(const QString &text, portrait_ui::Look look);
    // Puts the controls in their state for a scan or run under way (or not).
    void set_busy(bool busy);
    // Shows progress i of n and lets the window breathe; false once a stop was asked.
    bool step(int i, int n);
    // Closes the window when that was asked during the scan or run just ended.
    void close_if_asked();
    void show_scanned_row(int row, const ScannedPhoto &item, const QString &reason);
    void show_export_status(int row, bool ok, const QString &reason);

    bool busy_ = false;
    bool stop_requested_ = false;
    bool close_requested_ = false;
};
