/*
 * Runs the booklet dialog around the input path, its PdfInfo and the load error, and wires a
 * header, an options pane, the previews and a save run together. Option and turn changes redraw
 * the previews, while choosing another file reloads everything through _load_input, which also
 * decides whether saves are allowed. A full save closes the previews and hands the input, output
 * and engine options to BookletSaveRun. Its outcome signals then close the dialog, or reload the
 * input, or unlock the controls. While a run is going, the dialog refuses to be closed or
 * rejected.
 */
#include "ui/booklet/booklet_preview_dialog.h"

#include "pdf/output_paths.h"
#include "ui/booklet/booklet_header.h"
#include "ui/booklet/booklet_options_pane.h"
#include "ui/booklet/booklet_previews.h"
#include "ui/booklet/booklet_save_run.h"
#include "ui/booklet/dialog_parts.h"
#include "ui/booklet/guarded_slot.h"
#include "ui/booklet/page_selection_dialog.h"
#include "ui/booklet/working_file.h"
#include "ui/services/prompts.h"
#include "widgets/flow_layout.h"
#include "widgets/screen_sizing.h"
#include "widgets/toast_notification.h"
#include "widgets/widget_style.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kDefaultTitle = QStringLiteral("📖 Cắt & Ghép Chỉ Định");
// The execute button's idle text, set back by _set_running(false).
const QString kRunText = QStringLiteral("🚀 LƯU TOÀN BỘ");
// Room for a whole path of an ordinary depth.
constexpr int kOutputFieldWidth = 320;

}  // namespace

BookletPreviewDialog::BookletPreviewDialog(const QString &input_pdf_path, QWidget *parent, bool default_keep_first,
                                           const QString &window_title)
    : QDialog(parent),
      input_pdf_path(input_pdf_path),
      default_output_path(generate_default_output_path(input_pdf_path))
{
    setWindowTitle(window_title.isEmpty() ? kDefaultTitle : window_title);
    setFont(ui_font());
    size_to_primary_screen(this, 0.94, 0.92, QSize(1080, 600), QSize(1480, 900), QSize(1380, 820));
    set_minimum_within_screen(this, QSize(980, 540));
    setStyleSheet(QStringLiteral("BookletPreviewDialog { background-color: #F1F5F9; }"));

    // The header shows the window title upper-cased, or a fixed upper-case default when no title
    // is given.
    _build_ui(window_title.isEmpty() ? QStringLiteral("📖 CẮT & GHÉP CHỈ ĐỊNH") : window_title.toUpper(),
              default_keep_first);
    keep_return_in_fields(this);
    // The widgets must exist before _load_input, which fills the previews and the header;
    // update_previews then draws them.
    _load_input();
    update_previews();
}

// The save run, a child, ends its thread before it goes.
BookletPreviewDialog::~BookletPreviewDialog() = default;

// ---- layout ----

void BookletPreviewDialog::_build_ui(const QString &header_title, bool keep_first)
{
    // The save run is created first because _load_input and _enable_saves ask it whether it is
    // running.
    save_run_ = new BookletSaveRun(this);
    options_ = new BookletOptionsPane(keep_first);
    // The previews call back for the controls and options whenever they need them, so they see the
    // pane's current values and the current pdf_info.
    previews_ = new BookletPreviews({[this] { return options_->controls(); },
                                     [this] { return build_processing_options(); }});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    header_ = new BookletHeader(header_title);
    // _load_input writes this line again once the input has been read.
    _refresh_file_info();
    layout->addWidget(header_);
    layout->addWidget(options_);
    layout->addWidget(previews_, 1);
    layout->addWidget(_build_bottom_bar());
    point_at_buttons(this);
    _connect_controls();
}

QWidget *BookletPreviewDialog::_build_bottom_bar()
{
    // The output place and the actions share a line where there is room for both.
    auto *bar = new QWidget;
    auto *row = new FlowLayout(bar, 8);
    QWidget *place = nullptr;
    QHBoxLayout *place_row = flat_row(place, 8);
    place_row->addWidget(caption_label(QStringLiteral("Lưu file kết quả tại:")));
    txt_output = new QLineEdit(default_output_path);
    name_widget(txt_output, QStringLiteral("txt_output"));
    txt_output->setStyleSheet(QStringLiteral("QLineEdit { background-color: #FFFFFF; border: 1px solid #CBD5E1;"
                                             " border-radius: 5px; padding: 5px 8px; }"
                                             " QLineEdit:disabled { background-color: #E2E8F0; color: #64748B; }"));
    txt_output->setMinimumWidth(kOutputFieldWidth);
    btn_browse_output = make_named_button(QStringLiteral("btn_browse_output"), QStringLiteral("Chọn Vị Trí..."),
                                          palette::SLATE, 9, kButtonShape);
    place_row->addWidget(txt_output, 1);
    place_row->addWidget(btn_browse_output);

    QWidget *actions = nullptr;
    QHBoxLayout *actions_row = flat_row(actions, 8);
    chk_overwrite = new QCheckBox(QStringLiteral("💾 Lưu đè file gốc"));
    name_widget(chk_overwrite, QStringLiteral("chk_overwrite"));
    chk_overwrite->setStyleSheet(font_css(9.5, true) + QStringLiteral(" color: #DC2626;"));
    chk_overwrite->setToolTip(QStringLiteral("Khi tick chọn: Nút '🚀 LƯU TOÀN BỘ' sẽ lưu đè trực tiếp lên file gốc đang"
                                             " chọn mà không mở cửa sổ Save As tạo file mới"));
    btn_execute = make_named_button(QStringLiteral("btn_execute"), QStringLiteral("🚀 LƯU TOÀN BỘ"),
                                    palette::GREEN, 10.5, {8, 18, 6});
    btn_execute_selected = make_named_button(QStringLiteral("btn_execute_selected"), QStringLiteral("📋 LƯU CHỈ ĐỊNH"),
                                             palette::BLUE, 10.5, {8, 18, 6});
    btn_close = make_named_button(QStringLiteral("btn_close"), QStringLiteral("Đóng"), palette::SLATE, 10, {8, 16, 6});
    for (QWidget *w : std::initializer_list<QWidget *>{chk_overwrite, btn_execute, btn_execute_selected, btn_close})
        actions_row->addWidget(w);

    row->addWidget(place);
    row->set_filler(place);
    row->add_stretch();
    row->addWidget(actions);
    return bar;
}

void BookletPreviewDialog::_connect_controls()
{
    const auto on = [this](auto *sender, auto signal, const char *where, auto handler) {
        connect_guarded(sender, signal, this, where, handler);
    };
    // An engine option restarts the result preview before redrawing, while a turn only redraws and
    // keeps the shown result page.
    connect(options_, &BookletOptionsPane::options_changed, this, [this] {
        previews_->restart_result();
        update_previews();
    });
    connect(options_, &BookletOptionsPane::turn_changed, this, [this] { update_previews(); });
    on(header_, &BookletHeader::other_file_asked, "BookletPreviewDialog: other file", [this] { _choose_other_file(); });
    on(btn_browse_output, &QPushButton::clicked, "BookletPreviewDialog: output place",
       [this] { _choose_output_place(); });
    on(chk_overwrite, &QCheckBox::toggled, "BookletPreviewDialog: overwrite", [this](bool on) { _on_overwrite_toggled(on); });
    on(btn_execute, &QPushButton::clicked, "BookletPreviewDialog::execute_split", [this] { execute_split(); });
    on(btn_execute_selected, &QPushButton::clicked, "BookletPreviewDialog::execute_split_selected",
       [this] { execute_split_selected(); });
    on(btn_close, &QPushButton::clicked, "BookletPreviewDialog: close", [this] { reject(); });
    on(save_run_, &BookletSaveRun::succeeded, "BookletPreviewDialog::_on_worker_finished", [this] { _on_saved(); });
    on(save_run_, &BookletSaveRun::failed, "BookletPreviewDialog::_on_worker_finished",
       [this](const QString &detail) { _report_failure(detail); });
    // A cancelled run reloads the input, since execute_split closed the previews before starting
    // it.
    on(save_run_, &BookletSaveRun::cancelled, "BookletPreviewDialog::_on_worker_cancel", [this] {
        _load_input();
        update_previews();
    });
    // The controls come back on ended rather than on each outcome, so every outcome unlocks them
    // the same way.
    on(save_run_, &BookletSaveRun::ended, "BookletPreviewDialog: worker ended", [this] { _set_running(false); });
}

// ---- input and output places ----

void BookletPreviewDialog::_load_input()
{
    // Nothing of an earlier input stays on show.
    previews_->clear();
    load_error_.clear();
    // An empty or missing path is reported without asking the engine, and pdf_info is cleared so
    // options built from it no longer use an earlier input's first page.
    if (input_pdf_path.isEmpty() || !QFileInfo(input_pdf_path).isFile()) {
        pdf_info.reset();
        load_error_ = QStringLiteral("Vui lòng chọn 1 file PDF hợp lệ để thao tác:\n'%1'").arg(input_pdf_path);
        prompts::warning(this, QStringLiteral("Lỗi đọc PDF"), load_error_);
    } else {
        try {
            // Either call may throw; the catch closes the previews so no half-opened input stays
            // on show.
            pdf_info = booklet::read_pdf_info(input_pdf_path);
            previews_->open(input_pdf_path);
        } catch (const std::exception &e) {
            previews_->close();
            pdf_info.reset();
            load_error_ = QStringLiteral("Không thể đọc file PDF:\n%1").arg(QString::fromUtf8(e.what()));
            prompts::critical(this, QStringLiteral("Lỗi đọc PDF"), load_error_);
        }
    }
    // The previews receive the error text, which is empty when the input was read.
    previews_->set_failure(load_error_);
    _refresh_file_info();
    // This also runs after a failed or cancelled save, so saves stay off while a run is going as
    // well as while load_error_ is set.
    _enable_saves(!save_run_->running());
}

bool BookletPreviewDialog::keeps_first_intact() const { return options_->controls().keep_first_intact; }

int BookletPreviewDialog::scan_count() const { return previews_->scan_count(); }

booklet::ProcessingOptions BookletPreviewDialog::build_processing_options() const
{
    // The options are built fresh from the pane's controls and pdf_info on each call, so a changed
    // option or input shows in the next preview or save.
    return ::build_processing_options(options_->controls(), pdf_info);
}

void BookletPreviewDialog::update_previews() { previews_->refresh(); }

void BookletPreviewDialog::_refresh_file_info()
{
    const QString name = QFileInfo(input_pdf_path).fileName();
    // An unreadable input gets its own line, never a page count.
    header_->show_input_summary(load_error_.isEmpty() ? input_summary(name, scan_count(), pdf_info)
                                                       : unreadable_input_summary(name));
}

void BookletPreviewDialog::_choose_other_file()
{
    const QString chosen = prompts::open_file(this, QStringLiteral("Chọn file PDF scan (gỡ ghim)"),
                                              prompts::folder_of(input_pdf_path),
                                              QStringLiteral("File PDF (*.pdf)"));
    // An empty answer or a path that is not a file leaves the current input untouched.
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    input_pdf_path = chosen;
    default_output_path = generate_default_output_path(chosen);
    // The output field follows the new input: the input's own path when overwriting, otherwise its
    // new default.
    txt_output->setText(chk_overwrite->isChecked() ? input_pdf_path : default_output_path);
    _load_input();
    previews_->rewind();
    update_previews();
}

void BookletPreviewDialog::_choose_output_place()
{
    ask_save_path(this, QStringLiteral("Chọn vị trí lưu file PDF kết quả"), txt_output, default_output_path);
}

void BookletPreviewDialog::_on_overwrite_toggled(bool checked)
{
    // Overwriting pins the output to the input and locks the field and the browse button;
    // unticking restores the default path, not any path typed earlier.
    txt_output->setText(checked ? input_pdf_path : default_output_path);
    txt_output->setEnabled(!checked);
    btn_browse_output->setEnabled(!checked);
}

// ---- saves ----

void BookletPreviewDialog::execute_split()
{
    // A click during a run does nothing, even though _enable_saves has the button off by then
    // anyway.
    if (save_run_->running())
        return;
    QString build_path;
    std::unique_ptr<WorkingFile> build;
    // Overwriting builds into a WorkingFile made by beside(input_pdf_path); the run writes its
    // path and receives the file object along with it.
    if (chk_overwrite->isChecked()) {
        WorkingFileMade made = WorkingFile::beside(input_pdf_path);
        if (!made) {
            // If the working file cannot be made, the toast shows the error for 3000 ms and no run
            // starts.
            show_toast(this, QStringLiteral("❌ Lỗi cắt ghép Sổ Lý Lịch: Lỗi đè file gốc: %1").arg(made.error), {}, 3000);
            return;
        }
        build = std::move(made.file);
        build_path = build->path();
    } else {
        build_path = ask_save_path(this, QStringLiteral("Lưu file PDF cắt & ghép toàn bộ"), txt_output,
                                   default_output_path);
        // An empty answer starts nothing.
        if (build_path.isEmpty())
            return;
    }

    // The source is never held open while the worker reads it or a save replaces it.
    previews_->close();
    // build stays null when not overwriting; the run receives it either way.
    save_run_->start(input_pdf_path, build_path, build_processing_options(), std::move(build));
    _set_running(true);
}

void BookletPreviewDialog::_on_saved()
{
    // The field's text is the path opened and reported; in overwrite mode it holds the input path.
    const QString reported = txt_output->text();
    if (options_->opens_saved_result() && QFileInfo::exists(reported))
        prompts::open_path(reported);
    // The dialog closes: the window beneath it tells the success.
    QWidget *toast_window = parentWidget() ? parentWidget()->window() : this;
    // The toast window is taken before accept and the toast goes up after it, on the parent's
    // window or, with no parent, on the dialog itself.
    accept();
    show_toast(toast_window, QStringLiteral("🎉 Đã cắt & ghép Sổ Lý Lịch thành công!"), reported, 2500);
}

void BookletPreviewDialog::_set_running(bool running)
{
    btn_execute->setText(running ? QStringLiteral("⏳ Đang xử lý...") : kRunText);
    // During a run, choosing another input and closing are blocked along with both saves.
    header_->set_choosing_enabled(!running);
    btn_close->setEnabled(!running);
    _enable_saves(!running);
}

void BookletPreviewDialog::_enable_saves(bool idle)
{
    // A save needs both an idle run and a read input; e.g. after a failed load, a later ended
    // still leaves both save buttons off.
    const bool can_save = idle && load_error_.isEmpty();
    btn_execute->setEnabled(can_save);
    btn_execute_selected->setEnabled(can_save);
}

void BookletPreviewDialog::_report_failure(const QString &detail)
{
    // The dialog stays open: the failure is told where the user is looking.
    show_toast(this, QStringLiteral("❌ Lỗi cắt ghép Sổ Lý Lịch: %1").arg(detail), {}, 3000);
    // The input is reloaded because execute_split closed the previews before the run started.
    _load_input();
    update_previews();
}

void BookletPreviewDialog::execute_split_selected()
{
    const QString output = txt_output->text().trimmed();
    if (output.isEmpty()) {
        prompts::warning(this, QStringLiteral("Thông báo"), QStringLiteral("Vui lòng chọn đường dẫn file kết quả."));
        return;
    }
    // The picker is offered the name ensure_unique_output_path returns for the trimmed field text.
    const QString proposed = ensure_unique_output_path(output);
    // The hand-off working file goes into working_folder(), and the picker gets its path.
    const WorkingFileMade hand_off = WorkingFile::in_folder(working_folder());
    if (!hand_off) {
        prompts::warning(this, QStringLiteral("Lỗi"), QStringLiteral("Không thể xử lý file:\n%1").arg(hand_off.error));
        return;
    }
    // A refusal of the engine is told by the picker, which then does not open.
    PageSelectionDialog picker(hand_off.file->path(), proposed,
                               {input_pdf_path, build_processing_options(), keeps_first_intact()}, this);
    // exec is modal, and this dialog stays open whatever the picker does.
    picker.exec();
}

void BookletPreviewDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // guide_checked_ limits the check to the first show, and the 300 ms delay lets the dialog
    // appear before the guide opens over it.
    if (!guide_checked_) {
        guide_checked_ = true;
        QTimer::singleShot(300, this, [this] {
            run_guarded([this] { header_->show_guide_once(); });
        });
    }
}

void BookletPreviewDialog::done(int result)
{
    // Only Accepted gets through during a run, which is what _on_saved sends; a reject from the
    // close button or Escape is dropped.
    if (save_run_->running() && result != QDialog::Accepted)
        return;   // a running save keeps the dialog
    // Every way out that gets this far releases the previews' files, the working file included.
    previews_->close_with_working_file();
    QDialog::done(result);
}

void BookletPreviewDialog::closeEvent(QCloseEvent *event)
{
    if (save_run_->running()) {
        // The run keeps its window until its thread has ended.
        event->ignore();
        return;
    }
    previews_->close_with_working_file();
    QDialog::closeEvent(event);
}
