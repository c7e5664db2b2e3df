// The compressor dialog: its parts laid out and wired, the modes and rules
// changing what is listed, drops on the window.

#include "ui/compressor/compressor_dialog.h"

#include "pdf/sizing/size_scan.h"
#include "ui/compressor/compressor_file_table.h"
#include "ui/compressor/compressor_modes_pane.h"
#include "ui/compressor/compressor_parts.h"
#include "ui/compressor/compressor_rules_pane.h"
#include "ui/compressor/compressor_run_bar.h"
#include "ui/compressor/compressor_runs.h"
#include "ui/compressor/compressor_scans.h"
#include "ui/compressor/compressor_style.h"
#include "widgets/widget_style.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using compressor_parts::named_label;

namespace {

// Both helpers refuse an empty path before asking the file system, so a cleared path box never
// counts as a file or folder.
bool is_existing_file(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }
bool is_existing_folder(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// A scroll area's content that is made only as tall as it needs, so the table
// takes the height that is left rather than the window scrolling.
class ScrollBody : public QWidget {
public:
    int heightForWidth(int width) const override
    {
        // With a layout, the height for a given width is the layout's total minimum for that
        // width, so the body asks for no more than its content needs; without a layout it falls
        // back to QWidget's answer.
        return layout() ? layout()->totalMinimumHeightForWidth(width) : QWidget::heightForWidth(width);
    }
};

}  // namespace

// The order matters: build creates table_ and bar_, which CompressorScans and CompressorRuns take
// by reference, and connect_parts needs scans_ and runs_ to exist. on_mode_changed runs last,
// showing the starting mode's row and scanning its path if that already names something.
PdfCompressorDialog::PdfCompressorDialog(UserActivityLogger *activity_logger, QWidget *parent)
    : QDialog(parent), logger(activity_logger)
{
    setObjectName(QStringLiteral("PdfCompressorDialog"));
    setWindowTitle(QStringLiteral("Giảm dung lượng PDF — chuẩn CSDL 4.0"));
    setFont(ui_font());
    setMinimumSize(960, 600);
    size_to_screen();
    setAcceptDrops(true);
    setStyleSheet(compressor::_DIALOG_QSS());
    // The single-shot timer merges bursts of view_changed_soon: refresh_view runs 40 ms after the
    // first of them, and refresh_controls stops the timer when a refresh comes sooner.
    refresh_timer_ = new QTimer(this);
    refresh_timer_->setSingleShot(true);
    refresh_timer_->setInterval(40);
    connect(refresh_timer_, &QTimer::timeout, this, &PdfCompressorDialog::refresh_view);
    build();
    keep_return_in_fields(this);
    scans_ = new CompressorScans(*table_, *bar_, this);
    runs_ = new CompressorRuns(*this, logger, *table_, *bar_);
    connect_parts();
    on_mode_changed();
}

// A scan still in progress is cancelled before the window and its table are destroyed.
PdfCompressorDialog::~PdfCompressorDialog() { scans_->cancel(); }

void PdfCompressorDialog::size_to_screen()
{
    // The parent's screen is used, so the dialog fits the monitor it opens on; without a parent
    // the primary screen is used, and without any screen the size is a fixed 1120×800.
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        resize(1120, 800);
        return;
    }
    const QRect area = screen->availableGeometry();
    // The size is capped at 1180×900 and kept 40 px inside the usable area. A 1366×728 area gives
    // 1180×688, and the 960×600 minimum set above still applies on smaller screens.
    resize(std::min(1180, area.width() - 40), std::min(900, area.height() - 40));
}

void PdfCompressorDialog::build()
{
    // The whole window scrolls where it is shorter than its cards need.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("Plain"));
    scroll->setFrameShape(QFrame::NoFrame);
    // With horizontal scrolling off and the body resized to the viewport's width, only the height
    // can overflow into a scroll bar.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new ScrollBody;
    body->setObjectName(QStringLiteral("Plain"));
    scroll->setWidget(body);
    // The window's own layout holds only the scroll area, with no margins; every card goes into
    // outer, inside body.
    auto *window_layout = new QVBoxLayout(this);
    window_layout->setContentsMargins(0, 0, 0, 0);
    window_layout->addWidget(scroll);

    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(14, 8, 14, 8);
    outer->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->addWidget(named_label(QStringLiteral("Giảm dung lượng PDF"), QStringLiteral("H1")));
    header->addSpacing(12);
    header->addWidget(named_label(QStringLiteral("Tick yêu cầu cần đạt (chuẩn CSDL 4.0) · phần mềm tự chọn mức nén "
                                                 "giữ nét nhất"),
                                  QStringLiteral("Sub")),
                      0, Qt::AlignBottom);
    header->addStretch();
    outer->addLayout(header);
    // Made under the window, so the table measures its headers in the window's style.
    rules_ = new CompressorRulesPane(this);
    modes_ = new CompressorModesPane(this);
    table_ = new CompressorFileTable(this);
    bar_ = new CompressorRunBar(this);
    outer->addWidget(rules_);
    outer->addWidget(modes_);
    // Stretch 1 gives the table any spare height, while the other cards keep their natural size.
    outer->addWidget(table_, 1);
    outer->addWidget(bar_);
}

void PdfCompressorDialog::connect_parts()
{
    connect(rules_, &CompressorRulesPane::rules_changed, this, &PdfCompressorDialog::on_rules_changed);
    connect(modes_, &CompressorModesPane::mode_changed, this, &PdfCompressorDialog::on_mode_changed);
    connect(modes_, &CompressorModesPane::single_path_edited, this, &PdfCompressorDialog::on_single_path_edited);
    connect(modes_, &CompressorModesPane::single_path_finished, this, &PdfCompressorDialog::on_single_path_finished);
    connect(modes_, &CompressorModesPane::single_chosen, this, &PdfCompressorDialog::scan_single_file);
    connect(modes_, &CompressorModesPane::batch_chosen, this, &PdfCompressorDialog::scan_batch_folder);
    connect(modes_, &CompressorModesPane::branch_chosen, this, &PdfCompressorDialog::scan_branch_folder);
    connect(bar_, &CompressorRunBar::overwrite_toggled, this, &PdfCompressorDialog::update_save_hint);
    connect(bar_, &CompressorRunBar::compress_clicked, this, &PdfCompressorDialog::execute_compression);
    connect(bar_, &CompressorRunBar::signed_clicked, this, &PdfCompressorDialog::execute_signed_compression);
    connect(bar_, &CompressorRunBar::undo_clicked, this, &PdfCompressorDialog::perform_undo);
    connect(bar_, &CompressorRunBar::close_clicked, this, &PdfCompressorDialog::reject);
    connect(scans_, &CompressorScans::view_changed, this, &PdfCompressorDialog::refresh_view);
    // A soon-change only starts the timer when it is idle, so a stream of them gives one refresh
    // rather than one each.
    connect(scans_, &CompressorScans::view_changed_soon, this, [this] {
        if (!refresh_timer_->isActive())
            refresh_timer_->start();
    });
    // Runs report in two ways: view_changed also updates the banner, while controls_changed leaves
    // the banner as the run set it.
    connect(runs_, &CompressorRuns::view_changed, this, &PdfCompressorDialog::refresh_view);
    connect(runs_, &CompressorRuns::controls_changed, this, &PdfCompressorDialog::refresh_controls);
}

RunTarget PdfCompressorDialog::run_target() const
{
    // The panes are read when a run starts, so it uses the mode, rules and folders as they stand
    // at the click.
    return {modes_->mode(), rules_->rules(), modes_->batch_folder(), modes_->branch_folder()};
}

// ---- the view ----

void PdfCompressorDialog::refresh_view()
{
    const CompressorView view = refresh_controls();
    // The status is set only when the derived view carries a banner; otherwise the run bar keeps
    // its current one.
    if (view.banner)
        bar_->set_status(view.banner->kind, view.banner->text);
}

CompressorView PdfCompressorDialog::refresh_controls()
{
    // A pending delayed refresh is dropped here, because this call already brings the controls up
    // to date.
    refresh_timer_->stop();
    // The view is derived fresh on each call from the table's records, the count of other files,
    // the rules, the mode and whether a scan is busy.
    const CompressorView view = derive_view(table_->files(), static_cast<int>(table_->other_files().size()),
                                            rules_->rules(), modes_->mode(), scans_->scanning());
    rules_->show_badges(view.file_badge, view.page_badge);
    table_->set_summary(view.summary);
    bar_->show_run_buttons(view.run_button, view.signature_button);
    return view;
}

void PdfCompressorDialog::on_rules_changed()
{
    // The rows are redrawn under the new rules first, so the badges, summary and buttons that
    // follow match them.
    table_->judge_by(rules_->rules(), modes_->mode());
    refresh_view();
}

void PdfCompressorDialog::update_save_hint() { bar_->update_save_hint(modes_->mode(), modes_->branch_folder()); }

// ---- modes and scans ----

void PdfCompressorDialog::on_mode_changed()
{
    // A mode switch stops any scan and empties the table, then judges the empty table by the new
    // mode before showing that mode's path row.
    scans_->cancel();
    table_->clear();
    const CompressorMode mode = modes_->mode();
    table_->judge_by(rules_->rules(), mode);
    modes_->show_mode_row();
    bar_->show_mode(mode);
    bar_->set_progress(0);
    update_save_hint();

    // If the new mode's path already names an existing file or folder, it is scanned at once.
    // Otherwise only the view refreshes; for example, switching to batch with an empty folder box
    // just shows an empty table.
    if (mode == CompressorMode::single && is_existing_file(modes_->single_path()))
        scan_single_file(modes_->single_path());
    else if (mode == CompressorMode::batch && is_existing_folder(modes_->batch_folder()))
        scan_batch_folder();
    else if (mode == CompressorMode::branch && is_existing_folder(modes_->branch_folder()))
        scan_branch_folder();
    else
        refresh_view();
}

void PdfCompressorDialog::on_single_path_edited()
{
    // Any keystroke in the single path box drops the previous listing, so the table never shows a
    // file other than the one being typed.
    scans_->cancel();
    table_->clear();
    refresh_view();
}

void PdfCompressorDialog::on_single_path_finished()
{
    const QString path = modes_->single_path();
    if (!is_existing_file(path))
        return;
    const CompressionFileList &files = table_->files();
    // The rescan is skipped when the table already lists exactly this one file, so leaving the box
    // unchanged keeps the current results.
    if (files.size() == 1 && files.front().file_path == path)
        return;
    scan_single_file(path);
}

void PdfCompressorDialog::scan_single_file(const QString &path)
{
    if (!is_existing_file(path))
        return;
    // In single mode the relative path is just the file name, and the scan is given the file's
    // folder as its root.
    CompressionFileInfo info = file_record(path, QFileInfo(path).fileName());
    info.rel_path = info.filename;
    scans_->scan_file(info, QFileInfo(path).absolutePath());
}

void PdfCompressorDialog::scan_batch_folder()
{
    const QString folder = modes_->batch_folder();
    // The recursive box is read at scan time; toggling it emits batch_chosen, which rescans with
    // the new setting.
    if (is_existing_folder(folder))
        scans_->scan_folder(folder, modes_->recursive());
}

void PdfCompressorDialog::scan_branch_folder()
{
    const QString folder = modes_->branch_folder();
    if (!is_existing_folder(folder))
        return;
    // The save hint depends on the branch folder, so it is refreshed before the scan starts.
    update_save_hint();
    scans_->scan_branch(folder);
}

// ---- runs ----

void PdfCompressorDialog::execute_compression() { runs_->run(run_target()); }

void PdfCompressorDialog::execute_signed_compression() { runs_->run_signed(run_target()); }

void PdfCompressorDialog::perform_undo() { runs_->undo(); }

void PdfCompressorDialog::reject()
{
    // Backups are discarded only once closing is confirmed, so a refused close keeps them for an
    // undo.
    if (!runs_->confirm_close())
        return;
    scans_->cancel();
    runs_->discard_backups();
    QDialog::reject();
}

// ---- opening ----

void PdfCompressorDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // shown_before_ limits the stranded-backup notice to the first show; showing the window again
    // later does not repeat it.
    if (shown_before_)
        return;
    shown_before_ = true;
    // Once the window stands, so the notice is shown over it.
    QTimer::singleShot(0, runs_, &CompressorRuns::tell_stranded_backups);
}

// ---- drag and drop ----

void PdfCompressorDialog::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag carrying URLs is accepted; take_dropped decides on drop whether it is a PDF or a
    // folder.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PdfCompressorDialog::dropEvent(QDropEvent *event)
{
    // Only the first URL is used. A non-local URL gives an empty local path, which take_dropped
    // ignores.
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty())
        modes_->take_dropped(urls.front().toLocalFile());
}
