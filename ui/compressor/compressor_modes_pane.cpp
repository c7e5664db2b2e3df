/*
 * Builds step 1 of the size tool: three exclusive mode buttons and a path row for each mode, of
 * which show_mode_row leaves only the chosen mode's row visible. The pane keeps no scan state. It
 * turns button toggles, browse dialogs, path box edits and drops into signals, and the dialog
 * reads mode() and the trimmed paths back when it reacts to them.
 */
#include "ui/compressor/compressor_modes_pane.h"

#include "pdf/sizing/size_scan.h"
#include "ui/compressor/compressor_parts.h"
#include "ui/services/prompts.h"
#include "widgets/flow_layout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace compressor_parts;

namespace {

// A path box's padding, frame and cursor room around its text.
constexpr int kBoxPadding = 28;

}  // namespace

CompressorModesPane::CompressorModesPane(QWidget *parent) : QFrame(parent)
{
    QVBoxLayout *layout = card_layout(this);
    QWidget *modes = build_mode_buttons();
    QWidget *paths = build_path_rows();
    // The step's title, the modes and the chosen mode's path share one line
    // where it is wide enough, leaving the height to the table; the path goes
    // to a line of its own where it is not.
    auto *line = new FlowLayout(nullptr, 14);
    line->addWidget(step_header(QStringLiteral("1"), QStringLiteral("Chọn hồ sơ cần kiểm tra")));
    line->addWidget(modes);
    line->addWidget(paths);
    line->set_filler(paths);
    layout->addLayout(line);
    connect_controls();
}

QWidget *CompressorModesPane::build_mode_buttons()
{
    btn_mode_single = named_button(QStringLiteral("📄  Một file"), QStringLiteral("SegFirst"));
    btn_mode_batch = named_button(QStringLiteral("📁  Một thư mục"), QStringLiteral("Seg"));
    btn_mode_branch = named_button(QStringLiteral("🗂  Cả Chi bộ"), QStringLiteral("SegLast"));
    btn_mode_single->setToolTip(QStringLiteral("Kiểm tra và nén một file PDF"));
    btn_mode_batch->setToolTip(
        QStringLiteral("Kiểm tra tất cả file PDF trong một thư mục; chỉ file chưa đạt mới bị nén"));
    btn_mode_branch->setToolTip(plain_tip(QStringLiteral("Thư mục Chi bộ ➔ thư mục từng Đảng viên ➔ các file PDF. Sao chép toàn "
                                                         "bộ sang thư mục mới <tên Chi bộ>_1MB rồi nén trong bản sao")));
    // The exclusive group unchecks the other buttons when one is checked, so each switch toggles
    // two buttons: one off and one on.
    mode_group_ = new QButtonGroup(this);
    mode_group_->setExclusive(true);
    for (QPushButton *b : {btn_mode_single, btn_mode_batch, btn_mode_branch}) {
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        mode_group_->addButton(b);
    }
    // Single is checked before connect_controls runs, so no mode_changed is sent for it; the
    // dialog calls on_mode_changed itself at start.
    btn_mode_single->setChecked(true);
    return plain_row({btn_mode_single, btn_mode_batch, btn_mode_branch}, 0);
}

QWidget *CompressorModesPane::build_path_rows()
{
    txt_single_path = path_box(QStringLiteral("Chọn hoặc kéo thả một file PDF vào cửa sổ này"), QStringLiteral("txt_single_path"));
    btn_browse_single = named_button(QStringLiteral("Chọn file…"), QStringLiteral("Secondary"));
    row_single = plain_row({txt_single_path, btn_browse_single});

    txt_batch_folder = path_box(QStringLiteral("Chọn hoặc kéo thả thư mục chứa các file PDF"), QStringLiteral("txt_batch_folder"));
    chk_recursive = new QCheckBox(QStringLiteral("Gồm cả thư mục con"));
    chk_recursive->setObjectName(QStringLiteral("chk_recursive"));
    btn_browse_batch = named_button(QStringLiteral("Chọn thư mục…"), QStringLiteral("Secondary"));
    row_batch = plain_row({txt_batch_folder, chk_recursive, btn_browse_batch});

    txt_branch_folder = path_box(QStringLiteral("Chọn thư mục Chi bộ (bên trong là thư mục từng Đảng viên)"),
                                 QStringLiteral("txt_branch_folder"));
    btn_browse_branch = named_button(QStringLiteral("Chọn thư mục Chi bộ…"), QStringLiteral("Secondary"));
    row_branch = plain_row({txt_branch_folder, btn_browse_branch});
    // Each path box is wide enough for its placeholder.
    for (QLineEdit *box : {txt_single_path, txt_batch_folder, txt_branch_folder})
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(box->placeholderText()) + kBoxPadding);
    auto *paths = new QWidget;
    paths->setObjectName(QStringLiteral("Plain"));
    auto *paths_layout = new QHBoxLayout(paths);
    paths_layout->setContentsMargins(0, 0, 0, 0);
    // All three rows sit side by side with stretch 1; show_mode_row hides two of them, so the
    // visible one takes the width.
    for (QWidget *row : {row_single, row_batch, row_branch})
        paths_layout->addWidget(row, 1);
    return paths;
}

void CompressorModesPane::connect_controls()
{
    for (QPushButton *b : {btn_mode_single, btn_mode_batch, btn_mode_branch})
        connect(b, &QPushButton::toggled, this, [this](bool checked) {
            if (checked)
                emit mode_changed();
        });
    connect(btn_browse_single, &QPushButton::clicked, this, &CompressorModesPane::browse_single_pdf);
    connect(btn_browse_batch, &QPushButton::clicked, this, &CompressorModesPane::browse_batch_folder);
    connect(btn_browse_branch, &QPushButton::clicked, this, &CompressorModesPane::browse_branch_folder);
    // textEdited fires on typing but not on setText, so a path set by browsing or dropping does
    // not clear the table.
    connect(txt_single_path, &QLineEdit::textEdited, this, &CompressorModesPane::single_path_edited);
    connect(txt_single_path, &QLineEdit::editingFinished, this, &CompressorModesPane::single_path_finished);
    connect(txt_batch_folder, &QLineEdit::editingFinished, this, &CompressorModesPane::batch_chosen);
    // Toggling the recursive box rescans the batch folder through the same signal used for
    // choosing one.
    connect(chk_recursive, &QCheckBox::toggled, this, &CompressorModesPane::batch_chosen);
    connect(txt_branch_folder, &QLineEdit::editingFinished, this, &CompressorModesPane::branch_chosen);
}

CompressorMode CompressorModesPane::mode() const
{
    // Batch and branch are tested first; single is the fallback, including when no button is
    // checked.
    if (btn_mode_batch->isChecked())
        return CompressorMode::batch;
    if (btn_mode_branch->isChecked())
        return CompressorMode::branch;
    return CompressorMode::single;
}

void CompressorModesPane::show_mode_row()
{
    const CompressorMode now = mode();
    row_single->setVisible(now == CompressorMode::single);
    row_batch->setVisible(now == CompressorMode::batch);
    row_branch->setVisible(now == CompressorMode::branch);
}

// The paths are trimmed, so surrounding spaces never reach the existence checks or the scans.
QString CompressorModesPane::single_path() const { return txt_single_path->text().trimmed(); }
QString CompressorModesPane::batch_folder() const { return txt_batch_folder->text().trimmed(); }
QString CompressorModesPane::branch_folder() const { return txt_branch_folder->text().trimmed(); }
bool CompressorModesPane::recursive() const { return chk_recursive->isChecked(); }

void CompressorModesPane::browse_single_pdf()
{
    const QString path =
        prompts::open_file(this, QStringLiteral("Chọn file PDF"), QString(), QStringLiteral("Tệp PDF (*.pdf)"));
    // An empty answer leaves the box and the table as they are.
    if (path.isEmpty())
        return;
    // setText raises no textEdited, so single_chosen is emitted here to start the scan.
    txt_single_path->setText(path);
    emit single_chosen(path);
}

void CompressorModesPane::browse_batch_folder()
{
    const QString path = prompts::existing_directory(this, QStringLiteral("Chọn thư mục chứa file PDF"), QString());
    if (path.isEmpty())
        return;
    txt_batch_folder->setText(path);
    emit batch_chosen();
}

void CompressorModesPane::browse_branch_folder()
{
    const QString path =
        prompts::existing_directory(this, QStringLiteral("Chọn thư mục Chi bộ (chứa hồ sơ các Đảng viên)"), QString());
    if (path.isEmpty())
        return;
    txt_branch_folder->setText(path);
    emit branch_chosen();
}

void CompressorModesPane::take_dropped(const QString &path)
{
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isDir()) {
        // A dropped folder goes to the branch box in branch mode, and to the batch box in either
        // other mode.
        if (mode() == CompressorMode::branch) {
            txt_branch_folder->setText(path);
            emit branch_chosen();
        } else {
            txt_batch_folder->setText(path);
            // In batch mode the folder is scanned at once. Otherwise checking the batch button
            // switches the mode, and the dialog's on_mode_changed then finds the batch box filled
            // and scans it.
            if (mode() == CompressorMode::batch)
                emit batch_chosen();
            else
                btn_mode_batch->setChecked(true);
        }
    } else if (!path.isEmpty() && info.isFile() && is_pdf_name(path)) {
        txt_single_path->setText(path);
        // As with folders, single mode scans at once, while another mode switches to single first
        // and the scan follows from on_mode_changed.
        if (mode() == CompressorMode::single)
            emit single_chosen(path);
        else
            btn_mode_single->setChecked(true);
    }
}
