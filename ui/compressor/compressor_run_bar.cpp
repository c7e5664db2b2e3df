/*
 * Builds the bottom card of the size tool: a rich-text status banner, a progress bar, the save
 * options with their hint, and the row of action buttons. Button clicks and the overwrite box are
 * forwarded as the bar's own signals, so the dialog holding it reacts without reaching into the
 * widgets. The dialog pushes state back through set_status, set_progress, show_mode,
 * update_save_hint and the button setters. The options column and the buttons share a FlowLayout,
 * and NarrowColumn keeps the options' width request small so the buttons stay beside them while
 * there is room.
 */
#include "ui/compressor/compressor_run_bar.h"

#include "ui/compressor/compressor_parts.h"
#include "ui/compressor/compressor_style.h"
#include "widgets/flow_layout.h"
#include "widgets/mark_room.h"
#include "widgets/widget_style.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace compressor_parts;

namespace {

// Wider than any line the window has.
constexpr int kWidest = 4000;

// A column that asks for no more width than its wrapping label needs to keep
// to two lines, so that what follows it on a wrapping row keeps its line as
// long as that fits, and takes a line of its own where it does not.
class NarrowColumn : public QWidget {
public:
    // The label is not owned here; the column only reads its text and metrics.
    explicit NarrowColumn(const QLabel *label) : label_(label) {}

    QSize sizeHint() const override
    {
        // Starts from minimumSizeHint and only widens it to the two-line width, so an empty label
        // leaves just the minimum and the column gives up its width.
        QSize hint = minimumSizeHint();
        if (label_ && !label_->text().isEmpty())
            hint.setWidth(std::max(hint.width(), two_line_width()));
        return hint;
    }

private:
    // The narrowest width at which the label takes no more than two lines.
    int two_line_width() const
    {
        // The height at a width wider than any line is the one-line height, and two lines is that
        // plus one line spacing.
        const int one_line = label_->heightForWidth(kWidest);
        const int two_lines = one_line + label_->fontMetrics().lineSpacing();
        int low = label_->minimumSizeHint().width();
        int high = std::max(low, kWidest);
        // Binary search between the label's minimum width and kWidest for the smallest width whose
        // height fits in two lines. Height does not rise as width grows, so every width above the
        // answer also fits. With low 100 and high 4000, mid 2050 fits, so high becomes 2050, and
        // the search goes on until low meets high.
        while (low < high) {
            const int mid = (low + high) / 2;
            if (label_->heightForWidth(mid) <= two_lines)
                high = mid;
            else
                low = mid + 1;
        }
        return high;
    }

    const QLabel *label_;
};

}  // namespace

CompressorRunBar::CompressorRunBar(QWidget *parent) : QFrame(parent)
{
    QVBoxLayout *layout = card_layout(this);
    // card_layout sets spacing 7; it is tightened to 4 here.
    layout->setSpacing(4);
    lbl_status = new QLabel;
    lbl_status->setWordWrap(true);
    // Rich text, since banners carry <b> tags and escaped names.
    lbl_status->setTextFormat(Qt::RichText);
    layout->addWidget(lbl_status);
    progress_bar = new QProgressBar;
    // The bar counts in thousandths, so set_progress takes 0 to 1000 and a caller holding a
    // fraction must scale it.
    progress_bar->setRange(0, 1000);
    progress_bar->setValue(0);
    progress_bar->setTextVisible(false);
    layout->addWidget(progress_bar);

    // The buttons keep one line at the right end: beside the options where
    // there is room, on a line of their own under them where there is not.
    auto *bottom = new FlowLayout(nullptr, 8);
    lbl_save_hint = named_label(QString(), QStringLiteral("Hint"));
    lbl_save_hint->setTextFormat(Qt::RichText);
    lbl_save_hint->setWordWrap(true);
    // The column sizes itself by the hint label, so its width request follows the save hint's
    // text.
    auto *options_column = new NarrowColumn(lbl_save_hint);
    options_column->setObjectName(QStringLiteral("Plain"));
    auto *options = new QVBoxLayout(options_column);
    options->setContentsMargins(0, 0, 0, 0);
    chk_overwrite = new QCheckBox(QStringLiteral("Lưu đè file gốc"));
    chk_overwrite->setObjectName(QStringLiteral("chk_overwrite"));
    chk_open_result = new QCheckBox(QStringLiteral("Mở kết quả khi xong"));
    chk_open_result->setObjectName(QStringLiteral("chk_open_result"));
    auto *ticks = plain_row({chk_overwrite, chk_open_result}, 16);
    // A trailing stretch keeps the two boxes at the left of their row.
    static_cast<QHBoxLayout *>(ticks->layout())->addStretch();
    options->addWidget(ticks);
    options->addWidget(lbl_save_hint);
    bottom->addWidget(options_column);
    bottom->set_filler(options_column);
    bottom->add_stretch();

    btn_undo = named_button(QStringLiteral("↩  Hoàn tác"), QStringLiteral("Secondary"));
    // Undo starts disabled; set_undo_enabled turns it on.
    btn_undo->setEnabled(false);
    btn_undo->setToolTip(QStringLiteral("Khôi phục các file gốc đã bị lưu đè (chỉ dùng được trước khi đóng cửa sổ)"));
    btn_close = named_button(QStringLiteral("Đóng"), QStringLiteral("Secondary"));
    btn_signed = named_button(literal_label(QStringLiteral("🔏  Gỡ chữ ký số & nén")), QStringLiteral("Blue"));
    btn_signed->setToolTip(QStringLiteral("Tạo bản PDF mới không có chữ ký số rồi nén. File đã ký được giữ nguyên; bản "
                                          "mới cần ký lại."));
    // The signature button starts hidden until show_run_buttons is told to show it.
    btn_signed->hide();
    btn_compress = named_button(QStringLiteral("⚡  Nén file chưa đạt"), QStringLiteral("Primary"));
    btn_compress->setCursor(Qt::PointingHandCursor);
    // Compress starts disabled until show_run_buttons enables it.
    btn_compress->setEnabled(false);
    QWidget *buttons = plain_row({btn_undo, btn_close, btn_signed, btn_compress});
    static_cast<QHBoxLayout *>(buttons->layout())->setAlignment(Qt::AlignBottom);
    bottom->addWidget(buttons);
    // The buttons are bottom-aligned both inside their row and in the flow, so they line up with
    // the foot of the options column when the hint wraps.
    bottom->setAlignment(buttons, Qt::AlignBottom);
    layout->addLayout(bottom);

    // Each control is forwarded as a bar signal, so callers connect to the bar and never to its
    // widgets.
    connect(chk_overwrite, &QCheckBox::toggled, this, &CompressorRunBar::overwrite_toggled);
    connect(btn_compress, &QPushButton::clicked, this, &CompressorRunBar::compress_clicked);
    connect(btn_signed, &QPushButton::clicked, this, &CompressorRunBar::signed_clicked);
    connect(btn_undo, &QPushButton::clicked, this, &CompressorRunBar::undo_clicked);
    connect(btn_close, &QPushButton::clicked, this, &CompressorRunBar::close_clicked);
}

void CompressorRunBar::set_status(BannerKind kind, const QString &rich_text)
{
    lbl_status->setStyleSheet(banner_css(kind));
    lbl_status->setText(rich_text);
}

void CompressorRunBar::set_progress(int value) { progress_bar->setValue(value); }

bool CompressorRunBar::overwrite() const { return chk_overwrite->isChecked(); }

bool CompressorRunBar::open_result() const { return chk_open_result->isChecked(); }

void CompressorRunBar::show_mode(CompressorMode mode)
{
    // In branch mode the box is cleared before it is hidden, so overwrite() reads false there even
    // if the box was ticked in another mode.
    if (mode == CompressorMode::branch)
        chk_overwrite->setChecked(false);
    chk_overwrite->setVisible(mode != CompressorMode::branch);
}

// Reads the overwrite box at call time, so it must be called again after overwrite_toggled for the
// hint to follow the box.
void CompressorRunBar::update_save_hint(CompressorMode mode, const QString &branch_path)
{
    // Room inside the text for the bold underscores that sink below its last line.
    lbl_save_hint->setText(
        with_mark_room(save_hint(mode, chk_overwrite->isChecked(), branch_path), lbl_save_hint->font()));
}

// Each button takes its text, enabled state and visibility from its view, so a hidden button can
// stay enabled and acts as soon as it is shown.
void CompressorRunBar::show_run_buttons(const ButtonView &run, const ButtonView &signature)
{
    btn_signed->setText(literal_label(signature.text));
    btn_signed->setEnabled(signature.enabled);
    btn_signed->setVisible(signature.shown);
    btn_compress->setText(literal_label(run.text));
    btn_compress->setEnabled(run.enabled);
    btn_compress->setVisible(run.shown);
}

// Both run buttons go off and the progress returns to 0; undo and close keep their state.
void CompressorRunBar::disable_run_buttons()
{
    btn_compress->setEnabled(false);
    btn_signed->setEnabled(false);
    progress_bar->setValue(0);
}

void CompressorRunBar::set_undo_enabled(bool enabled) { btn_undo->setEnabled(enabled); }
