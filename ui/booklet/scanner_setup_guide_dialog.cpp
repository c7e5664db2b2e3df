/*
 * Builds the scanner setup guide: the instructions as rich text made from coloured boxes, a
 * settings flag recording that the guide was shown, and a modal dialog. The dialog sets that text
 * beside a scaled picture, above one button that accepts. The HTML helpers nest: code marks
 * setting names inside the items, lines wraps each item in a paragraph, and guide_box frames a
 * heading over a body. scanner_setup_guide_html joins four boxes and passes the result through
 * whole_keycaps. The flag is read and written through a new QSettings on each call, so the two
 * functions share only the stored value.
 */
#include "ui/booklet/scanner_setup_guide_dialog.h"

#include "base/resource_paths.h"
#include "widgets/elided_group_box.h"
#include "widgets/scaled_image_label.h"
#include "widgets/screen_sizing.h"
#include "widgets/widget_style.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Every call builds its own QSettings for the same organisation and application, so
// scanner_guide_was_shown reads the value that mark_scanner_guide_shown stored.
QSettings guide_settings() { return QSettings(QStringLiteral("Velmoran"), QStringLiteral("BookletSplitter")); }

// One coloured box of the guide: heading, then its lines.
QString guide_box(const QString &border, const QString &background, const QString &heading, const QString &body)
{
    // %1 is used for both the border and the heading colour, so one argument tints both. The
    // multi-argument arg fills %1 to %4 in a single pass, so a % sign inside the body is not
    // substituted again.
    return QStringLiteral("<table width=\"100%\" cellpadding=\"10\" cellspacing=\"0\" style=\"margin-bottom:10px;"
                          " border:2px solid %1; background-color:%2;\"><tr><td>"
                          "<p style=\"font-size:11pt; font-weight:bold; color:%1;\">%3</p>%4</td></tr></table>")
        .arg(border, background, heading, body);
}

QString code(const QString &text)
{
    // The result is spliced into the items with arg, so the text goes into the markup unescaped.
    return QStringLiteral("<code style=\"background-color:#FFFFFF; color:#B91C1C;\">%1</code>").arg(text);
}

QString lines(const QStringList &items)
{
    // An empty list yields an empty string, which leaves a box with only its heading.
    QString html;
    for (const QString &item : items)
        html += QStringLiteral("<p style=\"margin:4px 0; font-size:10pt; color:#0F172A;\">%1</p>").arg(item);
    return html;
}

// The guide picture: the resource folder, else beside the program; null when neither has it.
QPixmap guide_picture()
{
    const QString name = QStringLiteral("scanner_guide.png");
    // The resource path is tried first. A file that exists but does not load as a pixmap falls
    // through to the next path instead of ending the search.
    for (const QString &path :
         {get_resource_path(name), QDir(QCoreApplication::applicationDirPath()).filePath(name)}) {
        if (QFileInfo(path).isFile()) {
            const QPixmap pixmap(path);
            if (!pixmap.isNull())
                return pixmap;
        }
    }
    return {};
}

}  // namespace

QString scanner_setup_guide_html()
{
    const QString settings = guide_box(
        QStringLiteral("#DC2626"), QStringLiteral("#FEF2F2"),
        QStringLiteral("⚙️ CẤU HÌNH THÔNG SỐ CÀI ĐẶT CHUNG TRÊN PHẦN MỀM SCAN"),
        lines({QStringLiteral("<b>📌 Tất cả các thông số khác: GIỮ NGUYÊN MẶC ĐỊNH (DEFAULT).</b>"),
               QStringLiteral("<b>1️⃣ Tại mục SCAN:</b>"),
               QStringLiteral("&nbsp;&nbsp;• Tắt %1 <i>(Tắt tự động xoay hướng trang)</i>").arg(code("Auto Orient")),
               QStringLiteral("&nbsp;&nbsp;• Nhấn %1").arg(code("More")),
               QStringLiteral("&nbsp;&nbsp;• %1 chọn %2").arg(code("Page Sides:"), code("2-sided (book)")),
               QStringLiteral("&nbsp;&nbsp;• %1 chọn %2").arg(code("Page Orientation:"), code("Portrait - Top Edge")),
               QStringLiteral("<b>2️⃣ Tại mục DOCUMENT:</b>"),
               QStringLiteral("&nbsp;&nbsp;• %1 chọn %2 <i>(Tắt tự động cắt và xoay ảnh)</i>")
                   .arg(code("Split and Rotate Image:"), code("Disabled"))}));
    const QString hp3000 =
        guide_box(QStringLiteral("#2563EB"), QStringLiteral("#EFF6FF"), QStringLiteral("📌 DÒNG MÁY HP SCANJET PRO 3000 S3, S4:"),
                  lines({QStringLiteral("• Tháo ghim sắt giữa sổ."),
                         QStringLiteral("• <b>ĐẶT SỔ VÀO KHAY SCAN: MẶT BÌA CÓ CHỮ NẰM BÊN DƯỚI (ÚP XUỐNG KHAY SCAN).</b>")}));
    const QString hp3600 =
        guide_box(QStringLiteral("#059669"), QStringLiteral("#ECFDF5"), QStringLiteral("📌 DÒNG MÁY HP SCANJET PRO 3600 F1:"),
                  lines({QStringLiteral("• Tháo ghim sắt giữa sổ."),
                         QStringLiteral("• <b>ĐẶT SỔ VÀO KHAY SCAN: HƯỚNG BÌA LẬT NGỬA LÊN TRÊN.</b>"),
                         QStringLiteral("• <b>PHẦN BÌA CÓ CHỮ (GÁY/ĐẦU BÌA) ĐƯA VÀO MÁY SCAN TRƯỚC.</b>")}));
    const QString ricoh =
        guide_box(QStringLiteral("#7C3AED"), QStringLiteral("#F5F3FF"), QStringLiteral("📌 DÒNG MÁY SCAN RICOH IM 8000:"),
                  lines({QStringLiteral("• Tháo ghim sắt giữa sổ."),
                         QStringLiteral("• <b>ĐẶT SỔ VÀO KHAY SCAN: MẶT BÌA LẬT NGỬA LÊN TRÊN.</b>"),
                         QStringLiteral("• <b>PHẦN BÌA CÓ CHỮ NẰM BÊN PHẢI.</b>")}));
    // The boxes stack in a fixed order: the general settings first, then the three tray-placement
    // boxes, before whole_keycaps runs over the joined HTML.
    return whole_keycaps(settings + hp3000 + hp3600 + ricoh);
}

// Defaults to false when the key was never written, so a first run reports the guide as unseen.
bool scanner_guide_was_shown() { return guide_settings().value(SCANNER_GUIDE_SHOWN_KEY, false).toBool(); }

// The dialog's constructor does not set this flag, so a caller has to mark it after showing the
// guide.
void mark_scanner_guide_shown() { guide_settings().setValue(SCANNER_GUIDE_SHOWN_KEY, true); }

ScannerSetupGuideDialog::ScannerSetupGuideDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("🖨️ HƯỚNG DẪN CÀI ĐẶT MÁY SCAN (SCANJET PRO 3000 S3/S4 & 3600 F1)"));
    setModal(true);
    setFont(ui_font());
    // Asks for 0.88 of the primary screen on each axis; the three sizes are passed on to
    // size_to_primary_screen unchanged.
    size_to_primary_screen(this, 0.88, 0.88, QSize(750, 540), QSize(960, 720), QSize(920, 660));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("GuideHeader"));
    // The object-name selector keeps the gradient on this frame alone. The QLabel rule makes the
    // labels transparent so the gradient shows behind their text.
    header->setStyleSheet(QStringLiteral("#GuideHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                         " stop:0 #7F1D1D, stop:1 #DC2626); border-radius: 8px; }"
                                         " QLabel { background: transparent; }"));
    auto *header_layout = new QVBoxLayout(header);
    header_layout->setContentsMargins(16, 10, 16, 10);
    auto *title = new QLabel(QStringLiteral("🖨️ HƯỚNG DẪN THÔNG SỐ CÀI ĐẶT MÁY SCAN HP SCANJET (3000 S3/S4 & 3600 F1)"));
    title->setStyleSheet(font_css(13, true) + QStringLiteral(" color: #FFFFFF;"));
    auto *subtitle = new QLabel(
        QStringLiteral("Hướng dẫn thiết lập chuẩn để scan Sổ Lý Lịch Đảng viên gỡ ghim không bị ngược trang"));
    subtitle->setStyleSheet(font_css(9.5, false) + QStringLiteral(" color: #FECACA;"));
    for (QLabel *label : {title, subtitle}) {
        // Plain text keeps the titles from being parsed as markup, and word wrap lets them break
        // on a narrow window.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        header_layout->addWidget(label);
    }
    layout->addWidget(header);

    auto *splitter = new QSplitter(Qt::Horizontal);
    // Neither pane can be dragged down to zero width.
    splitter->setChildrenCollapsible(false);
    txt_guide = new QTextBrowser;
    name_widget(txt_guide, QStringLiteral("txt_guide"));
    txt_guide->setReadOnly(true);
    txt_guide->setHtml(scanner_setup_guide_html());
    splitter->addWidget(txt_guide);

    auto *picture_box = new ElidedGroupBox(QStringLiteral("Hình ảnh hướng dẫn đặt Sổ vào khay máy scan"));
    picture_box->setStyleSheet(QStringLiteral("QGroupBox { %1 color: #172554; }").arg(font_css(10, true)));
    auto *picture_layout = new QVBoxLayout(picture_box);
    lbl_picture = new ScaledImageLabel(QStringLiteral("Ảnh hướng dẫn đặt sổ vào máy scan"));
    name_widget(lbl_picture, QStringLiteral("lbl_picture"));
    lbl_picture->set_preview_pixmap(guide_picture());
    // Stretch 1 gives the picture all spare height in the box, leaving the caption at its natural
    // height.
    picture_layout->addWidget(lbl_picture, 1);
    auto *caption = new QLabel(QStringLiteral(
        "📍 PRO 3000 S3/S4: Bìa úp xuống khay  |  PRO 3600 F1: Bìa ngửa lên trên & đưa phần chữ vào trước"));
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("background-color: #FEF2F2; color: #991B1B; border: 1px solid #FCA5A5;"
                                          " %1 padding: 6px; border-radius: 4px;")
                               .arg(font_css(9, true)));
    picture_layout->addWidget(caption);
    splitter->addWidget(picture_box);
    // Equal stretch factors and equal starting sizes split the width evenly at first and share any
    // extra width evenly on resize.
    splitter->setStretchFactor(0, 5);
    splitter->setStretchFactor(1, 5);
    splitter->setSizes({430, 430});
    layout->addWidget(splitter, 1);

    btn_ok = make_button(literal_label(QStringLiteral("✅ ĐÃ HIỂU - TIẾP TỤC CẮT & GHÉP SỔ")), palette::GREEN, 10.5, {10, 28, 6});
    name_widget(btn_ok, QStringLiteral("btn_ok"));
    btn_ok->setCursor(Qt::PointingHandCursor);
    // The button accepts; Esc still rejects through QDialog's default handling.
    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(btn_ok, 0, Qt::AlignHCenter);
}
