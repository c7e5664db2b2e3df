#pragma once
// The booklet dialog's two previews side by side: a scan with its cut drawn,
// and a page of the engine's real output for the current options; the open
// input they show, their page indices, navigation and zooms.

#include "mupdf/mupdf_core.h"
#include "ui/booklet/booklet_choices.h"

#include <QImage>
#include <QSplitter>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class ScaledPreviewLabel;
class WorkingFile;

class BookletPreviews : public QSplitter {
    Q_OBJECT
public:
    // Where the previews read the dialog's current controls and engine options.
    struct Source {
        std::function<BookletControls()> controls;
        std::function<booklet::ProcessingOptions()> options;
    };

    explicit BookletPreviews(Source source, QWidget *parent = nullptr);
    ~BookletPreviews() override;

    // Opens the input for the previews (throws when MuPDF cannot); the pages shown stay.
    void open(const QString &input_path);
    // Both previews back to their first page (another input).
    void rewind() { scan_index_ = result_page_ = 0; }
    // Lets go of the input: nothing holds it open (its pictures stay on show).
    void close();
    // close(), and nothing of the input stays on show.
    void clear();
    // close(), and the working file of the result preview removed.
    void close_with_working_file();
    // Why the input could not be read, told in place of both previews; empty once it was.
    void set_failure(const QString &reason) { failure_ = reason; }
    int scan_count() const { return scan_count_; }

    // Draws both previews again for the current options.
    void refresh();
    // An engine option changed: the result preview starts again at its first page.
    void restart_result() { result_page_ = 0; }

private:
    friend class BookletDialogProbe;   // tests

    void build_side(const QString &title, ScaledPreviewLabel *&picture, const QString &placeholder,
                    QPushButton *&prev, const QString &prev_text, QLabel *&info, const QString &info_text,
                    QPushButton *&next, const QString &next_text, QLabel *&detail, const QString &detail_colour,
                    const QString &prefix);
    void connect_controls();
    void move_scan(int step);
    void move_result(int step);
    QImage render_scan(int k, double dpi) const;
    void show_failure();
    void update_scan_preview();
    void update_result_preview();
    // Runs the engine into the working file and opens the result.
    mu::Document run_result_engine();
    void zoom_scan();
    void zoom_result();

    const Source source_;
    QString input_path_;
    mu::Document document_;
    int scan_count_ = 0;
    int scan_index_ = 0;
    int result_page_ = 0;
    std::unique_ptr<WorkingFile> working_file_;
    QString failure_;

    ScaledPreviewLabel *lbl_scan_preview;
    QPushButton *btn_prev_scan;
    QLabel *lbl_scan_info;
    QPushButton *btn_next_scan;
    QLabel *lbl_scan_detail;
    ScaledPreviewLabel *lbl_result_preview;
    QPushButton *btn_prev_result;
    QLabel *lbl_result_info;
    QPushButton *btn_next_result;
    QLabel *lbl_result_detail;
};
