/*
 * Shows page 1 of a record's file as a picture scaled to fit the panel, with a line giving the
 * file name and rendered pixel size. When the file is missing, has no pages, or fails to open or
 * render, the image label shows the reason as text instead. The constructor lays out a title, the
 * image label and the info label, and show_record redraws them for each record it is given.
 */
#include "ui/services/temp_recovery_preview.h"

#include "mupdf/mupdf_core.h"
#include "widgets/page_picture.h"
#include "widgets/widget_style.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

QString label_css(double point_size, bool bold, const QString &color)
{
    return font_css(point_size, bold) + QStringLiteral(" color: %1;").arg(color);
}

}  // namespace

RecoveryPreviewPanel::RecoveryPreviewPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName("preview_panel");
    setStyleSheet("QFrame#preview_panel { background-color: #FFFFFF; border: 1px solid #CBD5E1;"
                  " border-radius: 6px; }");
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(10, 10, 10, 10);
    box->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("📄 XEM TRƯỚC TRANG ĐẦU (SO KÈ)"));
    title->setStyleSheet(label_css(9, true, "#1E3A8A") + " border: none;");
    image_ = new QLabel(QStringLiteral("Chọn một dòng để soi nhanh nội dung trang 1"));
    image_->setObjectName("lbl_preview_img");
    image_->setAlignment(Qt::AlignCenter);
    // The Ignored policy stops a large page pixmap from widening the pane. The page is instead
    // scaled to the label's current size in show_record.
    image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    image_->setWordWrap(true);   // the hint and a reason, in a pane narrower than they are
    image_->setStyleSheet(label_css(8.5, false, "#64748B") + " border: 1px dashed #CBD5E1; border-radius: 4px;");
    info_ = new QLabel();
    info_->setObjectName("lbl_preview_info");
    info_->setWordWrap(true);
    info_->setStyleSheet(label_css(8, false, "#334155") + " border: none;");
    box->addWidget(title);
    box->addWidget(image_, 1);
    box->addWidget(info_);
}

void RecoveryPreviewPanel::show_record(const TempRenameRecord &record)
{
    // The previous page is dropped before any new outcome is shown.
    image_->setPixmap(QPixmap());
    if (!QFileInfo::exists(record.file_path)) {
        image_->setText(QStringLiteral("Tệp không tồn tại"));
        info_->clear();
        return;
    }
    try {
        QImage page;
        {
            // The document lives only inside this block, so it is closed once the page has been
            // rendered into page, before scaling.
            const mu::Document doc = mu::Document::open(QFile::encodeName(record.file_path).toStdString());
            // A document with no pages shows this message and returns early, before rendering.
            if (doc.page_count() == 0) {
                image_->setText(QStringLiteral("PDF rỗng không có trang"));
                return;
            }
            page = render_page_image(doc, 0, 110);
        }
        // The 8 px leaves room for the dashed border, and both sides are at least 100. For
        // example, a 300 x 50 label gives a 292 x 100 box.
        const QSize box(std::max(100, image_->width() - 8), std::max(100, image_->height() - 8));
        image_->setPixmap(QPixmap::fromImage(page.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        // The pixel size reported is that of the rendered page, not of the scaled pixmap on
        // screen.
        info_->setText(QStringLiteral("📄 Tệp: %1 (%2x%3 px)")
                           .arg(QFileInfo(record.file_path).fileName())
                           .arg(page.width())
                           .arg(page.height()));
    } catch (const std::exception &e) {
        // Exceptions from opening or rendering end up here and show their message as the reason.
        image_->setText(QStringLiteral("Không thể xem trước: %1").arg(QString::fromUtf8(e.what())));
        info_->clear();
    }
}
