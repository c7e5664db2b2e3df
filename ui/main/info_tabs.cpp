/*
 * Builds the guide, history and information tabs of the main window and the pages inside them.
 * Each is a LazyTab: build_once runs build at most once, the first time the tab is shown or made
 * current, so none of the building below happens at window start. GuideTab's pages come from
 * loading HTML into a throwaway QTextEdit and handing it to the card builders. HistoryTab parses
 * the change log's plain text into version cards, and ContactTab lays out fixed rows of rich-text
 * lines. ContactTab's recovery button is the one widget made in a constructor; build later moves
 * it into the page's layout.
 */
#include "ui/main/info_tabs.h"

#include "base/resource_paths.h"
#include "base/version.h"
#include "ui/services/theme.h"
#include "ui/main/guide_documents.h"
#include "ui/main/info_cards.h"
#include "widgets/scaled_image_label.h"
#include "widgets/widget_style.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QWidget *guide_panel(const QString &html, const QString &title, const QString &subtitle)
{
    // The editor lives only for this call: the panel is built from its document's texts before the
    // editor goes out of scope.
    QTextEdit source;
    source.setReadOnly(true);
    source.setHtml(html);
    return info_cards::_build_styled_guide_panel(&source, title, subtitle);
}

QWidget *build_scanner_picture_box()
{
    auto *box = new QGroupBox(QStringLiteral("Hình ảnh minh họa hướng đặt Sổ Lý Lịch vào máy scan"));
    box->setStyleSheet(QStringLiteral(
        "QGroupBox { background-color: #FFFFFF; border: 1px solid #DCE4EF; border-radius: 10px; %1 }"
        " QGroupBox::title { color: #172554; background: transparent; border: none; }")
                           .arg(font_css(11, true)));
    // A group box title does not wrap: keep room for all of it.
    box->setMinimumWidth(QFontMetrics(info_font(11, true)).horizontalAdvance(box->title()) + 40);
    auto *layout = new QVBoxLayout(box);
    auto *picture = new ScaledImageLabel(QStringLiteral("Ảnh hướng dẫn máy scan"));
    picture->setStyleSheet(QStringLiteral("background: transparent;"));
    const QString path = get_resource_path(QStringLiteral("scanner_guide.png"));
    // A missing image file leaves the label without a pixmap rather than loading a null one.
    if (QFileInfo::exists(path))
        picture->set_preview_pixmap(QPixmap(path));
    layout->addWidget(picture, 1);

    auto *caption = new QLabel(QStringLiteral(
        "📍 HP 3000: Bìa úp | HP 3600: Bìa ngửa (chữ vào trước) | RICOH IM 8000: Bìa ngửa (chữ bên phải)"));
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(ui_font());
    caption->setStyleSheet(QStringLiteral("background-color: #FEF2F2; color: #991B1B; border: 1px solid #FCA5A5;"
                                          " %1 padding: 6px; border-radius: 4px;")
                               .arg(font_css(8.5, true)));
    layout->addWidget(caption);
    return box;
}

QWidget *build_scanner_page()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    // Stretch factors 2 and 1 give the guide two thirds of the row's spare width and the picture
    // one third.
    row->addWidget(guide_panel(scanner_guide_html(), QStringLiteral("HƯỚNG DẪN MÁY IN / SCAN"),
                               QStringLiteral("Thông số cài đặt và cách đặt sổ theo từng dòng máy")),
                   2);
    row->addWidget(build_scanner_picture_box(), 1);
    return page;
}

QWidget *build_developer_note()
{
    auto *note = new QTextEdit;
    note->setReadOnly(true);
    note->setStyleSheet(QStringLiteral("QTextEdit { %1 }").arg(font_css(14, false)));
    // The font is set on the widget, in its style sheet and as the document's default, so HTML
    // text without a font of its own uses the 14-point font.
    note->setFont(info_font(14));
    note->document()->setDefaultFont(info_font(14));
    note->document()->setDocumentMargin(18);
    // The HTML is set last, after the default font and margin it is laid out with.
    note->setHtml(developer_note_html());
    return note;
}

// The information page's rows: label text and its rich-text lines.
struct ContactRow {
    QString label;
    QStringList lines;
};

const std::vector<ContactRow> &contact_rows()
{
    // Built on the first call and kept for the program's life; callers get a reference, not a
    // copy.
    static const std::vector<ContactRow> rows = {
        {QStringLiteral("🎯 CHỈ ĐẠO:"),
         {QStringLiteral("<b>Lãnh đạo Ban Tổ chức cấp ủy</b> – chỉ đạo số hóa hồ sơ Đảng viên"),
          QStringLiteral("<b>Lãnh đạo cấp ủy</b> – theo dõi, đôn đốc thực hiện")}},
        {QStringLiteral("🚀 TRIỂN KHAI:"),
         {QStringLiteral("<b>Bộ phận Tổ chức Đảng, Đảng viên</b> – triển khai tại cơ sở"),
          QStringLiteral("<b>Cán bộ phụ trách số hóa</b> – hướng dẫn sử dụng")}},
        {QStringLiteral("💻 PHÁT TRIỂN PHẦN MỀM:"),
         {QStringLiteral("<b>Nhóm phát triển VELMORAN</b> – Tavirel Lab"),
          QStringLiteral("<b>Tavirel Lab</b> – bảo trì và cập nhật phần mềm")}},
        {QStringLiteral("📞 LIÊN HỆ HỖ TRỢ:"),
         {QStringLiteral("<span style=\"color:#D97706; font-weight:bold;\">Số hỗ trợ kỹ thuật của đơn vị triển khai</span> (Kỹ thuật)"
                         " | <span style=\"color:#D97706; font-weight:bold;\">Số hỗ trợ của Ban Tổ chức</span> (Nghiệp vụ)")}},
        {QStringLiteral("🛡️ BẢO MẬT & AN TOÀN:"),
         {QStringLiteral("Mọi xử lý tài liệu chạy ngoại tuyến trên máy của bạn; phần mềm không gửi dữ liệu nào"
                         " cho nhà phát triển."),
          QStringLiteral("Chỉ cài đặt từ nguồn phát hành chính thức; hệ điều hành hoặc trình duyệt có thể kiểm tra"
                         " tệp cài đặt trước khi chạy.")}},
        {QStringLiteral("🤝 Ý NGHĨA & CHIA SẺ:"),
         {QStringLiteral("Sản phẩm <b>phi thương mại</b>, được làm ra để góp phần đẩy mạnh chuyển đổi số trong"
                         " công tác xây dựng Đảng."),
          QStringLiteral("Rất mong nhận được góp ý và sự hợp tác để phần mềm ngày càng hoàn thiện.")}},
    };
    return rows;
}

QLabel *make_row_label(const QString &text)
{
    QLabel *label = make_text_label(text, 11, true, QStringLiteral("#1E3A8A"));
    // A fixed width lines up the text column of every row, whatever the label's length.
    label->setFixedWidth(235);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return label;
}

QHBoxLayout *make_info_row(int vertical_margin)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, vertical_margin, 0, vertical_margin);
    row->setSpacing(16);
    return row;
}

QLabel *build_contact_logo()
{
    auto *logo = new QLabel;
    logo->setFixedWidth(170);
    logo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    logo->setStyleSheet(QStringLiteral("background: transparent;"));
    const QString path = app_logo_path();
    // An empty path skips loading; a file that does not load leaves the label empty, and its fixed
    // width still holds the row's layout.
    const QPixmap pixmap = path.isEmpty() ? QPixmap() : QPixmap(path);
    if (!pixmap.isNull())
        logo->setPixmap(pixmap.scaled(140, 140, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return logo;
}

void add_product_lines(QVBoxLayout *details)
{
    // The version macro is joined to the literal at compile time, so it has to expand to a string
    // literal.
    details->addWidget(
        make_text_label(QStringLiteral("VELMORAN  v" VELMORAN_VERSION), 20, true, QStringLiteral("#1E3A8A")));
    details->addWidget(make_text_label(QStringLiteral("TAVIREL LAB – NHÓM PHÁT TRIỂN PHẦN MỀM VELMORAN"), 11,
                                       true, QStringLiteral("#D97706")));
    details->addWidget(make_text_label(
        QStringLiteral("ĐỒNG HÀNH CÙNG CÁC CẤP ỦY CƠ SỞ TRONG CÔNG TÁC SỐ HÓA HỒ SƠ ĐẢNG VIÊN"), 11, true,
        QStringLiteral("#0284C7")));
    details->addWidget(make_text_label(
        QStringLiteral("Giải pháp tự động hóa quy trình số hóa Hồ sơ Đảng viên theo Công văn 7402-CV/BTCTW"), 11,
        false, QStringLiteral("#64748B")));

    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background-color: #CBD5E1; border: none;"));
    details->addSpacing(12);
    details->addWidget(divider);
    details->addSpacing(10);
}

}  // namespace

void LazyTab::build_once()
{
    // built_ is set before build runs, so a call that re-enters here during build returns at once
    // instead of building twice.
    if (built_)
        return;
    built_ = true;
    build();
}

void LazyTab::showEvent(QShowEvent *event)
{
    // Building before QWidget's own show handling means the page's content exists when it is first
    // shown.
    build_once();
    QWidget::showEvent(event);
}

void GuideTab::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // A nested tab widget: the guide's three pages are its tabs, and all three are built together
    // here.
    auto *pages = new QTabWidget;
    pages->addTab(guide_panel(user_guide_html(), QStringLiteral("HƯỚNG DẪN SỬ DỤNG PHẦN MỀM"),
                              QStringLiteral("Các quy trình chính được chia thành từng thẻ để bạn tra cứu nhanh")),
                  QStringLiteral("📘 HƯỚNG DẪN SỬ DỤNG PHẦN MỀM"));
    pages->addTab(build_scanner_page(), QStringLiteral("🖨️ HƯỚNG DẪN SETTING MÁY IN / SCAN"));
    pages->addTab(build_developer_note(), QStringLiteral("LƯU Ý TỪ NHÀ PHÁT TRIỂN"));
    layout->addWidget(pages);
}

void HistoryTab::build()
{
    QTextDocument change_log;
    change_log.setDefaultFont(info_font(12));
    change_log.setDocumentMargin(16);
    change_log.setHtml(change_log_html());
    // The HTML is turned into plain text, where each paragraph and list item is its own line; that
    // is the form parse_change_log reads.
    const std::vector<VersionEntry> entries = parse_change_log(change_log.toPlainText());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(make_banner(QStringLiteral("LỊCH SỬ CẬP NHẬT"),
                                  QStringLiteral("Các thay đổi của VELMORAN, từ phiên bản mới nhất đến những cột mốc"
                                                 " trước đó"),
                                  19, 11));
    QVBoxLayout *column = nullptr;
    layout->addWidget(make_scroll_column(QStringLiteral("#F5F7FB"), column), 1);
    column->setContentsMargins(10, 16, 18, 20);
    column->setSpacing(12);
    // The log lists the newest version first, so only entries[0] gets the expanded, tagged card;
    // an empty log leaves just the banner and the stretch.
    for (size_t i = 0; i < entries.size(); ++i)
        column->addWidget(build_version_card(entries[i], i == 0));
    column->addStretch();
}

ContactTab::ContactTab(QWidget *parent) : LazyTab(parent)
{
    // Made here rather than in build so recovery_button() can hand it to the window before the tab
    // is ever opened.
    recovery_button_ = make_button(QStringLiteral("🚑 Mở Công Cụ Cứu Hộ Tệp Tên Tạm (__temp_rename...)"),
                                   ButtonColours{"#B91C1C", "#991B1B", "#991B1B"}, 9, ButtonShape{7, 18, 6});
    recovery_button_->setObjectName(QStringLiteral("btn_temp_recovery"));
    recovery_button_->setEnabled(false);
    // Parented to the tab until build moves it into the page's layout, so it has an owner even if
    // the tab is never opened.
    recovery_button_->setParent(this);
    // Hidden so it does not appear over the unbuilt tab; because it is hidden explicitly, build
    // has to show it again after adding it to the layout.
    recovery_button_->hide();
}

QAbstractButton *ContactTab::recovery_button() const { return recovery_button_; }

void ContactTab::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *page = nullptr;
    // page receives the scroll content's layout and is filled after the scroll area joins the tab.
    QScrollArea *scroll = make_scroll_column(QStringLiteral("#FFFFFF"), page);
    outer->addWidget(scroll);
    page->setContentsMargins(14, 12, 14, 12);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 22, 24, 24);
    row->setSpacing(24);
    row->addWidget(build_contact_logo(), 0, Qt::AlignTop);
    auto *details = new QVBoxLayout;
    details->setSpacing(5);
    row->addLayout(details, 1);
    page->addLayout(row);
    page->addStretch();

    add_product_lines(details);
    // Each row is a fixed-width bold label beside a column of rich-text labels, one per line.
    const auto add_contact_row = [details](const QString &label_text, const QStringList &lines) {
        QHBoxLayout *contact = make_info_row(5);
        contact->addWidget(make_row_label(label_text), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(5);
        for (const QString &line : lines)
            texts->addWidget(make_text_label(line, 11, false, QStringLiteral("#334155"), Qt::RichText));
        contact->addLayout(texts, 1);
        details->addLayout(contact);
    };
    for (const ContactRow &contact : contact_rows())
        add_contact_row(contact.label, contact.lines);

    QHBoxLayout *tools = make_info_row(8);
    tools->addWidget(make_row_label(QStringLiteral("🛠️ TIỆN ÍCH HỖ TRỢ:")), 0, Qt::AlignTop);
    // Adding the button to the layout reparents it from the tab into the scroll content.
    tools->addWidget(recovery_button_, 0, Qt::AlignLeft | Qt::AlignTop);
    tools->addStretch();
    details->addLayout(tools);
    details->addStretch();
    recovery_button_->show();
    QWidget::setTabOrder(scroll, recovery_button_);   // after the page's other fields, as it is laid out
}
