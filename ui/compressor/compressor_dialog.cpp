// The compressor dialog's look and layout.

#include "ui/compressor/compressor_dialog.h"

#include "pdf/sizing/size_engine.h"
#include "ui/compressor/compressor_style.h"
#include "ui/compressor/page_size_chart.h"
#include "widgets/flow_layout.h"
#include "widgets/table_setup.h"
#include "widgets/widget_style.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *named_label(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

QPushButton *named_button(const QString &text, const QString &style_name, const QString &accessible)
{
    auto *button = new QPushButton(text);
    button->setObjectName(style_name);
    return button;
}

QLineEdit *path_box(const QString &placeholder, const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    edit->setObjectName(name);
    return edit;
}

// A tooltip shown as the very text, even one that looks like markup.
QString plain_tip(const QString &text)
{
    return Qt::mightBeRichText(text) ? QStringLiteral("<span>") + text.toHtmlEscaped() + QStringLiteral("</span>")
                                     : text;
}

// A row of widgets without margins.
QWidget *plain_row(std::initializer_list<QWidget *> widgets, int spacing = 8)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("Plain"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *w : widgets)
        layout->addWidget(w, w->inherits("QLineEdit") ? 1 : 0);
    return row;
}

// A column that asks for no more width than it needs, so that what follows it
// on a wrapping row keeps its line as long as it fits.
class NarrowColumn : public QWidget {
public:
    QSize sizeHint() const override { return minimumSizeHint(); }
};

// A scroll area's content that is made only as tall as it needs, so the table
// takes the height that is left rather than the window scrolling.
class ScrollBody : public QWidget {
public:
    int heightForWidth(int width) const override
    {
        return layout() ? layout()->totalMinimumHeightForWidth(width) : QWidget::heightForWidth(width);
    }
};

}  // namespace

PdfCompressorDialog::PdfCompressorDialog(UserActivityLogger *activity_logger, QWidget *parent)
    : QDialog(parent), logger(activity_logger)
{
    setObjectName(QStringLiteral("PdfCompressorDialog"));
    setWindowTitle(QStringLiteral("Giảm dung lượng PDF — chuẩn CSDL 4.0"));
    setFont(ui_font());
    setMinimumSize(960, 600);
    _size_to_screen();
    setAcceptDrops(true);
    setStyleSheet(_DIALOG_QSS());
    refresh_timer_ = new QTimer(this);
    refresh_timer_->setSingleShot(true);
    refresh_timer_->setInterval(40);
    connect(refresh_timer_, &QTimer::timeout, this, &PdfCompressorDialog::_refresh_view);
    _build();
    keep_return_in_fields(this);
    widen_to_headers(table);
    _connect();
    _on_mode_changed();
}

PdfCompressorDialog::~PdfCompressorDialog() { _cancel_scans(); }

void PdfCompressorDialog::_size_to_screen()
{
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        resize(1120, 800);
        return;
    }
    const QRect area = screen->availableGeometry();
    resize(std::min(1180, area.width() - 40), std::min(900, area.height() - 40));
}

QFrame *PdfCompressorDialog::_card(QVBoxLayout *&layout)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("Card"));
    layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(7);
    return frame;
}

QWidget *PdfCompressorDialog::_step_header(const QString &number, const QString &title, QLabel *extra)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("Plain"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    QLabel *num = named_label(number, QStringLiteral("StepNum"));
    num->setAlignment(Qt::AlignCenter);
    layout->addWidget(num);
    layout->addWidget(named_label(title, QStringLiteral("StepTitle")));
    if (extra)
        layout->addWidget(extra, 1);
    else
        layout->addStretch();
    return row;
}

QFrame *PdfCompressorDialog::_rule_card(const QString &icon, const QString &check_text, const QString &desc,
                                        QLabel *&badge, QCheckBox *&check)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("Card"));
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    layout->addWidget(styled_label(icon, QStringLiteral("font-size: 20pt;")));

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    check = new QCheckBox(check_text);
    check->setChecked(true);
    check->setCursor(Qt::PointingHandCursor);
    check->setAccessibleName(check_text);
    check->setStyleSheet(QStringLiteral("QCheckBox { font-size: 11pt; font-weight: 800; color: #0F172A; spacing: 8px; }"));
    column->addWidget(check);
    QLabel *text = styled_label(desc, QStringLiteral("font-size: 8.6pt; color: #64748B; margin-left: 26px;"));
    text->setWordWrap(true);
    column->addWidget(text);
    layout->addLayout(column, 1);

    badge = new QLabel;
    badge->setAlignment(Qt::AlignCenter);
    badge->setMinimumWidth(140);
    layout->addWidget(badge, 0, Qt::AlignVCenter);
    _style_rule_state(frame, badge, std::nullopt, QStringLiteral("Chưa có file"));
    return frame;
}

void PdfCompressorDialog::_style_rule_state(QFrame *frame, QLabel *lbl, const std::optional<bool> &ok,
                                            const QString &text)
{
    lbl->setText(text);
    lbl->setStyleSheet(rule_badge_css(ok));
    frame->setStyleSheet(rule_card_css(ok));
}

QWidget *PdfCompressorDialog::_build_rules()
{
    // The two cards share the row; where it is too narrow for both, each takes a line of its own.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("Plain"));
    auto *layout = new FlowLayout(row, 12);
    layout->share_width();
    card_rule_file = _rule_card(
        QStringLiteral("📦"), QStringLiteral("Giảm dung lượng PDF trên %1").arg(FILE_LIMIT_TEXT),
        QStringLiteral("File nào trên %1 sẽ được nén xuống dưới %1. File đã dưới %1 được bỏ qua.").arg(FILE_LIMIT_TEXT),
        lbl_rule_file, chk_rule_file);
    card_rule_page = _rule_card(QStringLiteral("📄"), QStringLiteral("Giảm dung lượng trang trên %1").arg(PAGE_LIMIT_TEXT),
                                QStringLiteral("Trang nào trên %1 sẽ được giảm xuống dưới %1. Đạt khi mọi trang trong "
                                               "file đều dưới %1.")
                                    .arg(PAGE_LIMIT_TEXT),
                                lbl_rule_page, chk_rule_page);
    layout->addWidget(card_rule_file);
    layout->addWidget(card_rule_page);
    return row;
}

QWidget *PdfCompressorDialog::_build_step1()
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = _card(layout);
    layout->addWidget(_step_header(QStringLiteral("1"), QStringLiteral("Chọn hồ sơ cần kiểm tra")));

    btn_mode_single = named_button(QStringLiteral("📄  Một file"), QStringLiteral("SegFirst"), QStringLiteral("btn_mode_single"));
    btn_mode_batch = named_button(QStringLiteral("📁  Một thư mục"), QStringLiteral("Seg"), QStringLiteral("btn_mode_batch"));
    btn_mode_branch = named_button(QStringLiteral("🗂  Cả Chi bộ"), QStringLiteral("SegLast"), QStringLiteral("btn_mode_branch"));
    btn_mode_single->setToolTip(QStringLiteral("Kiểm tra và nén một file PDF"));
    btn_mode_batch->setToolTip(
        QStringLiteral("Kiểm tra tất cả file PDF trong một thư mục; chỉ file chưa đạt mới bị nén"));
    btn_mode_branch->setToolTip(plain_tip(QStringLiteral("Thư mục Chi bộ ➔ thư mục từng Đảng viên ➔ các file PDF. Sao chép toàn "
                                               "bộ sang thư mục mới <tên Chi bộ>_1MB rồi nén trong bản sao")));
    mode_group_ = new QButtonGroup(this);
    mode_group_->setExclusive(true);
    for (QPushButton *b : {btn_mode_single, btn_mode_batch, btn_mode_branch}) {
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        mode_group_->addButton(b);
    }
    btn_mode_single->setChecked(true);
    auto *modes = plain_row({btn_mode_single, btn_mode_batch, btn_mode_branch}, 0);

    txt_single_path = path_box(QStringLiteral("Chọn hoặc kéo thả một file PDF vào cửa sổ này"), QStringLiteral("txt_single_path"));
    btn_browse_single = named_button(QStringLiteral("Chọn file…"), QStringLiteral("Secondary"), QStringLiteral("btn_browse_single"));
    row_single = plain_row({txt_single_path, btn_browse_single});

    txt_batch_folder = path_box(QStringLiteral("Chọn hoặc kéo thả thư mục chứa các file PDF"), QStringLiteral("txt_batch_folder"));
    chk_recursive = new QCheckBox(QStringLiteral("Gồm cả thư mục con"));
    chk_recursive->setObjectName(QStringLiteral("chk_recursive"));
    btn_browse_batch = named_button(QStringLiteral("Chọn thư mục…"), QStringLiteral("Secondary"), QStringLiteral("btn_browse_batch"));
    row_batch = plain_row({txt_batch_folder, chk_recursive, btn_browse_batch});

    txt_branch_folder = path_box(QStringLiteral("Chọn thư mục Chi bộ (bên trong là thư mục từng Đảng viên)"),
                                 QStringLiteral("txt_branch_folder"));
    btn_browse_branch =
        named_button(QStringLiteral("Chọn thư mục Chi bộ…"), QStringLiteral("Secondary"), QStringLiteral("btn_browse_branch"));
    row_branch = plain_row({txt_branch_folder, btn_browse_branch});
    // The modes and the chosen mode's path share one line, leaving the height to the table.
    auto *line = new QHBoxLayout;
    line->setSpacing(14);
    line->addWidget(modes);
    for (QWidget *row : {row_single, row_batch, row_branch})
        line->addWidget(row, 1);
    layout->addLayout(line);
    return card;
}

QWidget *PdfCompressorDialog::_build_step2()
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = _card(layout);
    lbl_summary = named_label(QString(), QStringLiteral("Summary"));
    lbl_summary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_summary->setWordWrap(true);
    lbl_summary->setTextFormat(Qt::RichText);
    layout->addWidget(_step_header(QStringLiteral("2"), QStringLiteral("Kết quả kiểm tra"), lbl_summary));

    table = make_table(QStringLiteral("table_files"),
                       {QStringLiteral("Tên file"), QStringLiteral("Số trang"), QStringLiteral("Tổng dung lượng"),
                        QStringLiteral("Trang trên %1").arg(PAGE_LIMIT_TEXT), QStringLiteral("Sau khi nén"),
                        QStringLiteral("Trạng thái")},
                       {{ColumnWidth::Stretch},
                        {ColumnWidth::Pixels, 72},
                        {ColumnWidth::Pixels, 140},
                        {ColumnWidth::Pixels, 196},
                        {ColumnWidth::Pixels, 138},
                        {ColumnWidth::Pixels, 220}});
    table->horizontalHeaderItem(COL_RULE_FILE)->setToolTip(QStringLiteral("Tổng dung lượng file, giới hạn %1").arg(FILE_LIMIT_TEXT));
    table->horizontalHeaderItem(COL_RULE_PAGE)->setToolTip(QStringLiteral("File có trang nào lớn hơn %1 không").arg(PAGE_LIMIT_TEXT));
    table->setTextElideMode(Qt::ElideMiddle);
    table->setWordWrap(false);
    table->setMinimumHeight(118);
    table->verticalHeader()->setDefaultSectionSize(28);
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(table, 1);

    auto *inspector = new QWidget;
    inspector->setObjectName(QStringLiteral("Plain"));
    inspector->setMinimumHeight(104);
    auto *inspector_layout = new QHBoxLayout(inspector);
    inspector_layout->setContentsMargins(0, 0, 0, 0);
    auto *left = new QWidget;
    left->setObjectName(QStringLiteral("Plain"));
    left->setFixedWidth(270);
    auto *left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->addWidget(styled_label(QStringLiteral("Dung lượng từng trang"), QStringLiteral("font-weight: 700; color: #0F172A;")));
    lbl_inspector = named_label(QStringLiteral("Chọn một file trong bảng để xem."), QStringLiteral("Hint"));
    lbl_inspector->setTextFormat(Qt::RichText);
    lbl_inspector->setWordWrap(true);
    left_layout->addWidget(lbl_inspector);
    left_layout->addStretch();
    QLabel *legend = named_label(
        QStringLiteral("<span style=\"color:#10B981;\">■</span> Đạt &nbsp; <span style=\"color:#EF4444;\">■</span> Vượt "
                       "1 MB &nbsp; <span style=\"color:#B45309;\">- - -</span> Giới hạn"),
        QStringLiteral("Hint"));
    legend->setTextFormat(Qt::RichText);
    left_layout->addWidget(legend);
    inspector_layout->addWidget(left);
    chart = new PageSizeChart;
    inspector_layout->addWidget(chart, 1);
    layout->addWidget(inspector);
    return card;
}

QWidget *PdfCompressorDialog::_build_step3()
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = _card(layout);
    layout->setSpacing(6);
    lbl_status = new QLabel;
    lbl_status->setWordWrap(true);
    lbl_status->setTextFormat(Qt::RichText);
    layout->addWidget(lbl_status);
    progress_bar = new QProgressBar;
    progress_bar->setRange(0, 1000);
    progress_bar->setValue(0);
    progress_bar->setTextVisible(false);
    layout->addWidget(progress_bar);

    // The buttons keep one line at the right end: beside the options where
    // there is room, on a line of their own under them where there is not.
    auto *bottom = new FlowLayout(nullptr, 8);
    auto *options_column = new NarrowColumn;
    options_column->setObjectName(QStringLiteral("Plain"));
    auto *options = new QVBoxLayout(options_column);
    options->setContentsMargins(0, 0, 0, 0);
    chk_overwrite = new QCheckBox(QStringLiteral("Lưu đè file gốc"));
    chk_overwrite->setObjectName(QStringLiteral("chk_overwrite"));
    chk_open_result = new QCheckBox(QStringLiteral("Mở kết quả khi xong"));
    chk_open_result->setObjectName(QStringLiteral("chk_open_result"));
    auto *ticks = plain_row({chk_overwrite, chk_open_result}, 16);
    static_cast<QHBoxLayout *>(ticks->layout())->addStretch();
    options->addWidget(ticks);
    lbl_save_hint = named_label(QString(), QStringLiteral("Hint"));
    lbl_save_hint->setTextFormat(Qt::RichText);
    lbl_save_hint->setWordWrap(true);
    options->addWidget(lbl_save_hint);
    bottom->addWidget(options_column);
    bottom->set_filler(options_column);
    bottom->add_stretch();

    btn_undo = named_button(QStringLiteral("↩  Hoàn tác"), QStringLiteral("Secondary"), QStringLiteral("btn_undo"));
    btn_undo->setEnabled(false);
    btn_undo->setToolTip(QStringLiteral("Khôi phục các file gốc đã bị lưu đè (chỉ dùng được trước khi đóng cửa sổ)"));
    btn_close = named_button(QStringLiteral("Đóng"), QStringLiteral("Secondary"), QStringLiteral("btn_close"));
    btn_signed = named_button(literal_label(QStringLiteral("🔏  Gỡ chữ ký số & nén")), QStringLiteral("Blue"), QStringLiteral("btn_signed"));
    btn_signed->setToolTip(QStringLiteral("Tạo bản PDF mới không có chữ ký số rồi nén. File đã ký được giữ nguyên; bản "
                                          "mới cần ký lại."));
    btn_signed->hide();
    btn_compress = named_button(QStringLiteral("⚡  Nén file chưa đạt"), QStringLiteral("Primary"), QStringLiteral("btn_compress"));
    btn_compress->setCursor(Qt::PointingHandCursor);
    btn_compress->setEnabled(false);
    QWidget *buttons = plain_row({btn_undo, btn_close, btn_signed, btn_compress});
    static_cast<QHBoxLayout *>(buttons->layout())->setAlignment(Qt::AlignBottom);
    bottom->addWidget(buttons);
    bottom->setAlignment(buttons, Qt::AlignBottom);
    layout->addLayout(bottom);
    return card;
}

void PdfCompressorDialog::_build()
{
    // The whole window scrolls where it is shorter than its cards need.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("Plain"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new ScrollBody;
    body->setObjectName(QStringLiteral("Plain"));
    scroll->setWidget(body);
    auto *window_layout = new QVBoxLayout(this);
    window_layout->setContentsMargins(0, 0, 0, 0);
    window_layout->addWidget(scroll);

    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(14, 12, 14, 12);
    outer->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->addWidget(named_label(QStringLiteral("Giảm dung lượng PDF"), QStringLiteral("H1")));
    header->addSpacing(12);
    header->addWidget(named_label(QStringLiteral("Tick yêu cầu cần đạt (chuẩn CSDL 4.0) · phần mềm tự chọn mức nén "
                                                 "giữ nét nhất"),
                                  QStringLiteral("Sub")),
                      0, Qt::AlignBottom);
    header->addStretch();
    outer->addLayout(header);
    outer->addWidget(_build_rules());
    outer->addWidget(_build_step1());
    outer->addWidget(_build_step2(), 1);
    outer->addWidget(_build_step3());
}

QTableWidgetItem *PdfCompressorDialog::_cell(const CellSpec &spec) const
{
    auto *item = new QTableWidgetItem(spec.text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    const Qt::Alignment horizontal = spec.align == CellAlign::Center  ? Qt::AlignHCenter
                                     : spec.align == CellAlign::Right ? Qt::AlignRight
                                                                      : Qt::AlignLeft;
    item->setTextAlignment(horizontal | Qt::AlignVCenter);
    if (!spec.color.isEmpty())
        item->setForeground(QColor(spec.color));
    if (spec.bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    if (!spec.tooltip.isEmpty())
        item->setToolTip(plain_tip(spec.tooltip));
    return item;
}

void PdfCompressorDialog::_set_status(BannerKind kind, const QString &text)
{
    lbl_status->setStyleSheet(banner_css(kind));
    lbl_status->setText(text);
}
