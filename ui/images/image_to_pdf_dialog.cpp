// The converter's frame: its size, the two tabs' shared layout and the runs on
// the worker. The tabs' own work is in image_to_pdf_images.cpp and
// image_to_pdf_pages.cpp.

#include "ui/images/image_to_pdf_dialog.h"

#include "ui/images/convert_worker.h"
#include "ui/images/scaled_image_thumb_label.h"
#include "widgets/elided_label.h"
#include "widgets/heading_label.h"
#include "widgets/screen_sizing.h"
#include "widgets/table_setup.h"
#include "widgets/widget_style.h"
#include "widgets/worker_progress_dialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const ButtonShape kToolShape{6, 12, 6};
const ButtonShape kRunShape{11, 16, 8};

QPushButton *plain_button(const QString &name, const QString &text)
{
    auto *button = new QPushButton(text);
    name_widget(button, name, false);
    button->setFont(ui_font());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

ImageToPdfDialog::ImageToPdfDialog(UserActivityLogger *logger, QWidget *parent)
    : QDialog(parent), logger(logger), tabs(new QTabWidget)
{
    setWindowTitle(QStringLiteral("📷 CHUYỂN ĐỔI 2 CHIỀU PDF ↔ HÌNH ẢNH (300 DPI)"));
    setModal(true);
    size_to_primary_screen(this, 0.84, 0.86, QSize(1060, 620), QSize(1280, 820), QSize(1240, 720));
    set_minimum_within_screen(this, QSize(980, 540));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    name_widget(tabs, QStringLiteral("tabs"), false);
    tabs->addTab(_build_images_tab(), QStringLiteral("🖼️ CHUYỂN ĐỔI ÁNH ➔ PDF"));
    tabs->addTab(_build_pages_tab(), QStringLiteral("📑 TRÍCH XUẤT PDF ➔ ÁNH (300 DPI)"));
    layout->addWidget(tabs);
    _connect_images_tab();
    _connect_pages_tab();
}

ImageToPdfDialog::~ImageToPdfDialog() { _stop_run(); }

bool ImageToPdfDialog::is_running() const { return !worker.isNull(); }

QWidget *ImageToPdfDialog::_build_tab(ConvertTab &tab, const QString &title, const QString &add_text,
                                      const QString &list_title, const QStringList &headers, const QString &run_text)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *heading = new HeadingLabel(title);
    heading->setFont(ui_font());
    heading->setStyleSheet(QStringLiteral("color: #1E3A8A; ") + font_css(11.5, true));
    header->addWidget(heading);
    header->addStretch();
    tab.btn_add = make_named_button(QStringLiteral("btn_add"), add_text, palette::BLUE, 10, kToolShape);
    header->addWidget(tab.btn_add);
    layout->addLayout(header);

    auto *body = new QHBoxLayout;
    body->setSpacing(8);
    auto *list_group = new QGroupBox(list_title);
    auto *list_layout = new QVBoxLayout(list_group);
    tab.table = make_table(QStringLiteral("table"), headers,
                           {{ColumnWidth::Fit}, {ColumnWidth::Stretch}, {ColumnWidth::Fit}, {ColumnWidth::Fit},
                            {ColumnWidth::Fit}});
    tab.table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_layout->addWidget(tab.table, 1);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(6);
    tab.btn_up = plain_button(QStringLiteral("btn_up"), QStringLiteral("⬆️ Lên"));
    tab.btn_down = plain_button(QStringLiteral("btn_down"), QStringLiteral("⬇️ Xuống"));
    tab.btn_rotate = plain_button(QStringLiteral("btn_rotate"), QStringLiteral("↷ Xoay 90°"));
    tab.btn_crop = make_named_button(QStringLiteral("btn_crop"), QStringLiteral("✂️ Crop Ảnh"), palette::GREEN, 10,
                                     kToolShape);
    tab.btn_delete = plain_button(QStringLiteral("btn_delete"), QStringLiteral("✖ Xóa"));
    tab.btn_clear = plain_button(QStringLiteral("btn_clear"), QStringLiteral("🧹 Clear All"));
    for (QPushButton *b : {tab.btn_up, tab.btn_down, tab.btn_rotate, tab.btn_crop})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(tab.btn_delete);
    bar->addWidget(tab.btn_clear);
    list_layout->addLayout(bar);
    body->addWidget(list_group, 7);

    auto *side = new QGroupBox(literal_label(QStringLiteral("Xem trước & Tùy chọn")));
    auto *side_layout = new QVBoxLayout(side);
    side_layout->setSpacing(6);
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("preview_frame"));
    // 340 pixels tall where the screen has room; shorter rather than over the options below.
    frame->setMaximumHeight(340);
    frame->setMinimumHeight(160);
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    frame->setStyleSheet(QStringLiteral(
        "QFrame#preview_frame { background-color: #FFFFFF; border: 1px dashed #CBD5E1; border-radius: 8px; }"));
    auto *frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(4, 4, 4, 4);
    tab.preview = new ScaledImageThumbLabel;
    tab.preview->setObjectName(QStringLiteral("preview"));
    frame_layout->addWidget(tab.preview);
    side_layout->addWidget(frame, 1);
    tab.info = new ElidedLabel;   // one line: a long name is cut in the middle
    tab.info->setFont(ui_font());
    tab.info->setStyleSheet(QStringLiteral("color: #64748B; ") + font_css(8.5, true));
    tab.info->setObjectName(QStringLiteral("info"));
    tab.info->setAlignment(Qt::AlignCenter);
    side_layout->addWidget(tab.info);
    tab.options = new QVBoxLayout;
    tab.options->setSpacing(4);
    side_layout->addLayout(tab.options);
    side_layout->addStretch(0);   // what the preview, at its full height, leaves
    tab.btn_run = make_named_button(QStringLiteral("btn_run"), run_text, palette::GREEN, 10.5, kRunShape);
    side_layout->addWidget(tab.btn_run);
    body->addWidget(side, 3);
    layout->addLayout(body, 1);
    return page;
}

void ImageToPdfDialog::_run(const QString &title, int total,
                            std::function<void(const RunControl &)> job,
                            std::function<void(bool ok, const QString &error, int done)> done)
{
    auto *w = new ConvertWorker(std::move(job), this);
    worker = w;
    auto *dialog = new WorkerProgressDialog(this, title, QStringLiteral("Đang chuẩn bị..."), total, 0);
    progress_dialog = dialog;
    tabs->setEnabled(false);
    connect(dialog, &QProgressDialog::canceled, w, [w] { w->request_cancel(); });
    connect(w, &ConvertWorker::progress_signal, dialog, [dialog](int current, int all) {
        dialog->setValue(current);
        dialog->set_label(QStringLiteral("Đã xong %1 / %2").arg(current).arg(all));
    });
    connect(w, &ConvertWorker::finished_signal, this, [this, w, done = std::move(done)](bool ok, const QString &error) {
        w->wait();   // run() is past its last step
        const int items = w->done();
        w->deleteLater();
        worker = nullptr;
        if (progress_dialog) {   // hidden, not closed: closing would cancel
            progress_dialog->hide();
            progress_dialog->deleteLater();
        }
        tabs->setEnabled(true);
        done(ok, error, items);
    });
    w->start();
    dialog->show();
}

void ImageToPdfDialog::_stop_run()
{
    if (!worker)
        return;
    worker->request_cancel();
    worker->wait();
}

void ImageToPdfDialog::reject()
{
    if (is_running()) {   // the run's own progress dialog is the way to stop it
        worker->request_cancel();
        return;
    }
    QDialog::reject();
}

void ImageToPdfDialog::closeEvent(QCloseEvent *event)
{
    if (is_running()) {
        worker->request_cancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QWidget *ImageToPdfDialog::_toast_host() { return parentWidget() ? parentWidget() : this; }
