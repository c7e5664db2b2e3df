/*
 * Builds the dialog's top strip: a title, an elided line about the input, and two buttons. The
 * choose button only forwards its click as other_file_asked, so the dialog picks and loads the
 * file. The guide button opens the scanner guide modally on the spot. The dialog sets the input
 * line through show_input_summary and locks choosing through set_choosing_enabled while a save
 * runs.
 */
#include "ui/booklet/booklet_header.h"

#include "ui/booklet/dialog_parts.h"
#include "ui/booklet/guarded_slot.h"
#include "ui/booklet/scanner_setup_guide_dialog.h"
#include "widgets/elided_label.h"
#include "widgets/mark_badge_button.h"
#include "widgets/widget_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BookletHeader::BookletHeader(const QString &title, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("BookletHeader"));
    // The selector matches this frame's object name only, so the border and radius do not fall on
    // the labels and buttons inside it.
    setStyleSheet(QStringLiteral("#BookletHeader { background-color: #FFFFFF; border: 1px solid #E2E8F0;"
                                 " border-radius: 8px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    auto *texts = new QVBoxLayout;
    lbl_title = styled_label(title, font_css(13, true) + QStringLiteral(" color: #1E3A8A;"));
    name_widget(lbl_title, QStringLiteral("lbl_title"));
    // A long file name is cut in the middle rather than push the buttons out.
    lbl_file_info = new ElidedLabel;
    lbl_file_info->setFont(ui_font());
    lbl_file_info->setStyleSheet(font_css(9.5, false) + QStringLiteral(" color: #334155;"));
    name_widget(lbl_file_info, QStringLiteral("lbl_file_info"));
    texts->addWidget(lbl_title);
    texts->addWidget(lbl_file_info);
    // Stretch 1 gives the two texts all the spare width, so the buttons keep their size and the
    // file line is what gets cut.
    row->addLayout(texts, 1);

    btn_choose_file = make_named_button(QStringLiteral("btn_choose_file"), QStringLiteral("📂 Chọn File PDF Khác..."),
                                        palette::BLUE, 9.5, kButtonShape,
                                        QStringLiteral("Chọn một tệp PDF scan Sổ Lý Lịch khác ở ngoài máy tính"));
    // The red mark on the red button stands on a white badge.
    btn_guide = dress_button(new MarkBadgeButton(QStringLiteral("❓ Hướng dẫn máy scan")), palette::RED, 9.5, kButtonShape);
    btn_guide->setObjectName(QStringLiteral("btn_guide"));
    btn_guide->setToolTip(QStringLiteral("Xem lại hướng dẫn cấu hình thông số máy scan & cách đặt sổ"));
    row->addWidget(btn_choose_file);
    row->addWidget(btn_guide);

    connect(btn_choose_file, &QPushButton::clicked, this, &BookletHeader::other_file_asked);
    connect_guarded(btn_guide, &QPushButton::clicked, this, "BookletPreviewDialog: guide", [this] { show_guide(); });
}

void BookletHeader::show_input_summary(const QString &summary) { lbl_file_info->set_full_text(summary); }

void BookletHeader::set_choosing_enabled(bool enabled) { btn_choose_file->setEnabled(enabled); }

void BookletHeader::show_guide_once()
{
    // The mark is set only after exec returns, so the guide counts as shown once the user has
    // closed it; any later call finds it shown and returns at once.
    if (scanner_guide_was_shown())
        return;
    show_guide();
    mark_scanner_guide_shown();
}

void BookletHeader::show_guide()
{
    // Parented to the top-level window, the guide sits modal over the whole dialog, and exec
    // blocks until it is closed.
    ScannerSetupGuideDialog guide(window());
    guide.exec();
}
