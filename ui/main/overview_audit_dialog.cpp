// The audit centre's frame: construction, layout and sizing of its parts, the
// full-screen view and closing.

#include "ui/main/overview_audit_dialog.h"

#include "ui/main/audit_centre_parts.h"
#include "ui/main/audit_fix_controller.h"
#include "ui/main/audit_header.h"
#include "ui/main/audit_report_actions.h"
#include "ui/main/audit_results_pane.h"
#include "ui/main/audit_results_scope.h"
#include "ui/main/audit_run_controller.h"
#include "ui/main/audit_settings_pane.h"
#include "ui/main/audit_unit_pane.h"
#include "ui/services/log_console.h"
#include "ui/services/theme.h"
#include "widgets/screen_sizing.h"
#include "widgets/widget_style.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace auditcentre;

namespace {

// The member rows the results keep in view after a run, whatever the settings above would take.
constexpr int kResultRowsShown = 10;
// The least height in pixels of the settings' scroll area, so after a run the settings still keep
// a 30-pixel strip.
constexpr int kStagePaneLeast = 30;

// Uses the given rules when they are non-null and non-empty, otherwise the engine's. When both are
// missing it makes a fresh empty map, so rules_dict is never null.
RuleMapPtr chosen_rules(const RuleMapPtr &given, const RenamerEngine &engine)
{
    if (given && !given->empty())
        return given;
    return engine.rules() ? engine.rules() : std::make_shared<RuleMap>();
}

}  // namespace

OverviewAuditDialog::OverviewAuditDialog(RenamerEngine &renamer, const QString &initial_folder, RuleMapPtr rules,
                                         QWidget *parent)
    : QDialog(parent), engine(renamer), rules_dict(chosen_rules(rules, renamer))
{
    setObjectName(QStringLiteral("OverviewAuditDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("📊 TRUNG TÂM KIỂM TRA & XỬ LÝ HỒ SƠ ALL-IN-ONE (CÔNG VĂN 7402)"));
    size_to_primary_screen(this, 0.9, 0.9, {880, 540}, {1280, 860}, {1120, 680});
    setMinimumSize(860, 500);
    setFont(ui_font());
    setStyleSheet(STYLE_SHEET() + AuditSettingsPane::style_rules() + u' ' + AuditResultsPane::style_rules());

    // The order matters: build_layout creates the panes and lbl_status, the controllers and scope_
    // take references to them, and connect_parts wires all of these. fixes_ gets a callback so
    // that it asks whether a worker runs at the moment of asking.
    build_layout();
    run_ = new AuditRunController(renamer, this);
    fixes_ = new AuditFixController(renamer, *results_, [this] { return worker_running(); }, this);
    scope_ = std::make_unique<AuditResultsScope>(*unit_, *results_, lbl_status);
    connect_parts();
    keep_return_in_fields(this);
    results_->fit_columns_to_headers();

    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, [this] { handle_global_f3_shortcut(this); });

    // A blank or missing folder leaves the unit pane without a folder.
    const QString start = initial_folder.trimmed();
    if (!start.isEmpty() && QFileInfo::exists(start))
        unit_->set_folder(initial_folder);
    // Both action buttons were created disabled, so this sets their first real state.
    update_actions();
}

// Workers are stopped before the panes and controllers they report to are destroyed.
OverviewAuditDialog::~OverviewAuditDialog() { stop_workers_now(); }

const std::vector<AuditResult> &OverviewAuditDialog::results() const { return results_->results(); }

// ---------------------------------------------------------------------------
// Layout

void OverviewAuditDialog::build_layout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    header_ = new AuditHeader;
    layout->addWidget(header_);

    auto *stages = new QWidget;
    auto *stages_layout = new QVBoxLayout(stages);
    stages_layout->setContentsMargins(0, 0, 4, 0);
    stages_layout->setSpacing(8);
    unit_ = new AuditUnitPane(engine);
    settings_ = new AuditSettingsPane(rules_dict);
    stages_layout->addWidget(unit_);
    stages_layout->addWidget(settings_);
    stages_layout->addStretch();
    stage_pane = new QScrollArea;
    stage_pane->setObjectName(QStringLiteral("stage_pane"));
    stage_pane->setWidgetResizable(true);
    stage_pane->setFrameShape(QFrame::NoFrame);
    stage_pane->setWidget(stages);
    // After a run the results take the room of their first rows; the settings keep a strip and scroll.
    stage_pane->setMinimumHeight(kStagePaneLeast);

    splitter_stages = new QSplitter(Qt::Vertical);
    splitter_stages->setObjectName(QStringLiteral("splitter_stages"));
    splitter_stages->setChildrenCollapsible(false);
    // Stretch factors 0 and 1 give all extra height on a resize to the results. The splitter's own
    // sizing is left to size_stage_panes_for.
    splitter_stages->addWidget(stage_pane);
    splitter_stages->addWidget(build_results_area());
    splitter_stages->setStretchFactor(0, 0);
    splitter_stages->setStretchFactor(1, 1);
    layout->addWidget(splitter_stages, 1);
    // Any drag marks the sizes as the user's, and from then on showEvent, resizeEvent and
    // rows_fitted stop resizing the panes.
    connect(splitter_stages, &QSplitter::splitterMoved, this, [this] { stages_moved_ = true; });
    layout->addLayout(build_footer());
}

QWidget *OverviewAuditDialog::build_results_area()
{
    auto *results = new QWidget;
    auto *results_layout = new QVBoxLayout(results);
    results_layout->setContentsMargins(0, 0, 0, 0);
    results_layout->setSpacing(8);
    results_layout->addLayout(build_action_row());
    progress_audit = new QProgressBar;
    progress_audit->setObjectName(QStringLiteral("progress_audit"));
    progress_audit->setFixedHeight(6);
    progress_audit->setTextVisible(false);
    progress_audit->setValue(0);
    progress_audit->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: #E2E8F0; }"
                                                 " QProgressBar::chunk { background: #10B981; border-radius: 3px; }"));
    results_layout->addWidget(progress_audit);
    results_ = new AuditResultsPane;
    results_layout->addWidget(results_, 1);
    return results;
}

QLayout *OverviewAuditDialog::build_action_row()
{
    auto *row = new QHBoxLayout;
    btn_start_audit = make_named_button(QStringLiteral("btn_start_audit"),
                                        QStringLiteral("🚀 KIỂM TRA ALL-IN-ONE (Giai đoạn 2)"), palette::GREEN, 10, kShape);
    btn_fix_all = make_named_button(
        QStringLiteral("btn_fix_all"), QStringLiteral("⚡ 1-CLICK XỬ LÝ TẤT CẢ LỖI SẴN SÀNG"), palette::AMBER, 10, kShape,
        QStringLiteral("Tự động sửa toàn bộ lỗi có thể khắc phục: đổi ảnh sang .jpg, đổi tên file PDF theo chuẩn 7402 "
                       "và nén các file PDF quá nặng."));
    // Both buttons start disabled, and only update_actions turns them on.
    btn_start_audit->setEnabled(false);
    btn_fix_all->setEnabled(false);
    lbl_status = new QLabel(QStringLiteral("Sẵn sàng rà soát..."));
    lbl_status->setObjectName(QStringLiteral("lbl_status"));
    lbl_status->setTextFormat(Qt::PlainText);
    lbl_status->setStyleSheet(QStringLiteral("color: #334155; ") + font_css(9.5, true));
    lbl_status->setWordWrap(true);   // a long report of the run takes a second line beside the buttons
    row->addWidget(btn_start_audit);
    row->addWidget(btn_fix_all);
    row->addWidget(lbl_status, 1);
    connect(btn_start_audit, &QPushButton::clicked, this, &OverviewAuditDialog::start_audit);
    connect(btn_fix_all, &QPushButton::clicked, this, &OverviewAuditDialog::fix_all);
    return row;
}

QLayout *OverviewAuditDialog::build_footer()
{
    auto *row = new QHBoxLayout;
    // The report checks staleness through scope_. The constructor creates scope_ after
    // build_layout returns and before the dialog can be shown, so the callback is never called
    // while scope_ is empty.
    report_ = new AuditReportActions(*results_, *unit_, [this] { return scope_->refuse_stale(this); });
    QPushButton *close = button(QStringLiteral("btn_close"), QStringLiteral("Đóng"), palette::SLATE, 9.5);
    row->addWidget(report_);
    row->addStretch();
    row->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    return row;
}

void OverviewAuditDialog::connect_parts()
{
    connect(unit_, &AuditUnitPane::choice_changed, this, [this] { scope_->on_choice_changed(); });
    // A new discovery can change what may run, so update_actions is called before the rows are
    // prepared.
    connect(unit_, &AuditUnitPane::discovered, this, [this] {
        update_actions();
        // The rows' buttons are made while the user sets the run up, not while it runs.
        if (const std::optional<MemberFolderDiscovery> &found = unit_->discovery())
            results_->prepare_rows(static_cast<int>(found->member_folders.size()));
    });
    connect(settings_, &AuditSettingsPane::status, lbl_status, &QLabel::setText);
    connect(results_, &AuditResultsPane::rendered, this, [this] { header_->show_totals(results()); });
    // Re-sizes after the rows are fitted only if the user has not dragged the splitter, the dialog
    // is shown and there are results. rows_height then reflects the real rows.
    connect(results_, &AuditResultsPane::rows_fitted, this, [this] {
        if (!stages_moved_ && isVisible() && !results().empty())
            size_stage_panes();
    });
    connect(results_, &AuditResultsPane::quick_fix_requested, this, &OverviewAuditDialog::fix_one);
    connect(results_, &AuditResultsPane::expand_requested, this, &OverviewAuditDialog::toggle_expand_screen);
    connect(run_, &AuditRunController::status, lbl_status, &QLabel::setText);
    connect(run_, &AuditRunController::progress, progress_audit, &QProgressBar::setValue);
    connect(run_, &AuditRunController::finished, this, &OverviewAuditDialog::on_audit_finished);
    connect(run_, &AuditRunController::worker_changed, this, &OverviewAuditDialog::update_actions);
    connect(run_, &AuditRunController::worker_ended, this, &OverviewAuditDialog::on_worker_thread_ended);
    connect(fixes_, &AuditFixController::status, lbl_status, &QLabel::setText);
    connect(fixes_, &AuditFixController::progress, progress_audit, &QProgressBar::setValue);
    connect(fixes_, &AuditFixController::worker_changed, this, &OverviewAuditDialog::update_actions);
    connect(fixes_, &AuditFixController::worker_ended, this, &OverviewAuditDialog::on_worker_thread_ended);
}

void OverviewAuditDialog::size_stage_panes_for(bool with_results)
{
    // total is the height that can be shared out; wanted is the height the settings column asks
    // for at the scroll area's viewport width.
    const int total = splitter_stages->height() - splitter_stages->handleWidth();
    const QWidget *stages = stage_pane->widget();
    const int wanted = stages->hasHeightForWidth() ? stages->heightForWidth(stage_pane->viewport()->width())
                                                   : stages->sizeHint().height();
    int top = 0;
    if (!with_results) {
        // Before a run the settings come first: the results keep their filter row, the table's header and a row.
        constexpr int kResultsRoom = 230;
        // Example: total 600 and wanted 500 give min(500, 370) = 370, which lies in [120, 600], so
        // the results get 230. With total 300, min(500, 70) = 70 is raised to 120 and the results
        // get 180. With wanted 80, the bounds become [80, total] and top is 80.
        top = std::clamp(std::min(wanted, total - kResultsRoom), std::min(120, wanted), std::max(0, total));
    } else {
        // With results the table keeps its header and ten rows; the settings take what is left and scroll.
        const int rows = std::min(kResultRowsShown, static_cast<int>(results().size()));
        // rows is at most ten; with three results only three rows are made room for. The settings
        // get whatever is left above that, down to 0.
        top = std::clamp(std::min(wanted, total - results_room(rows)), 0, std::max(0, total));
    }
    splitter_stages->setSizes({top, std::max(0, total - top)});
}

int OverviewAuditDialog::results_room(int rows) const
{
    // The pane's height minus its table viewport is the room taken by everything else in the pane.
    // Adding the rows' height gives the pane height that shows exactly those rows. Example: a pane
    // of 400 with a 300 viewport and rows of 250 gives 350.
    return splitter_stages->widget(1)->height() - results_->table_viewport_height() + results_->rows_height(rows);
}

void OverviewAuditDialog::showEvent(QShowEvent *event)
{
    // The base class runs first, so the dialog is shown before the panes are sized against its
    // height.
    QDialog::showEvent(event);
    if (!stages_moved_)
        size_stage_panes();
}

void OverviewAuditDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (!stages_moved_ && isVisible())
        size_stage_panes();
}

// ---------------------------------------------------------------------------
// Full-screen view

void OverviewAuditDialog::toggle_expand_screen()
{
    // Whether to expand follows the window's current state, so the same request both expands and
    // restores.
    const bool expand = !isMaximized();
    if (expand)
        showMaximized();
    else
        showNormal();
    // In the full-screen view only the results stay, and results_ is told so it can change its own
    // controls.
    unit_->setVisible(!expand);
    settings_->setVisible(!expand);
    stage_pane->setVisible(!expand);
    results_->show_expanded(expand);
}

// ---------------------------------------------------------------------------
// Closing

void OverviewAuditDialog::done(int result)
{
    // Nothing a worker still sends is shown any more.
    run_->abandon();
    // Both controllers are told to drop their reports before the check, so even a worker that ends
    // later shows nothing in the closing dialog.
    fixes_->abandon();
    // With no worker running the dialog closes at once with the given result.
    if (!worker_running()) {
        QDialog::done(result);
        return;
    }
    // A folder in hand is always finished; the dialog closes once the worker ends.
    pending_close_ = result;
    // The result waits in pending_close_, and on_worker_thread_ended completes the close once the
    // worker's thread ends. Calling done again meanwhile only overwrites the result.
    lbl_status->setText(QStringLiteral("⏳ Đang hoàn tất thư mục đang xử lý, cửa sổ sẽ tự đóng..."));
}
