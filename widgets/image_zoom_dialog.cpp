/*
 * Shows one picture in a frameless, always-on-top, translucent dialog whose dark rounded card
 * holds a title row and the picture scaled to fit. The dialog is sized before the card is built
 * and the picture is scaled, because the scaling reads the dialog's width and height. A mouse
 * press, a key press, the close button and reject() all end in accept(), so every way out returns
 * Accepted.
 */
#include "widgets/image_zoom_dialog.h"

#include "widgets/screen_sizing.h"
#include "widgets/widget_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QSize ZOOM_MIN_SIZE(750, 580);
const QSize ZOOM_MAX_SIZE(1100, 880);
const QSize ZOOM_FALLBACK_SIZE(1000, 750);
constexpr double ZOOM_WIDTH_SHARE = 0.85;
constexpr double ZOOM_HEIGHT_SHARE = 0.9;

// The object-name selector keeps the dark fill and border on the card alone, so the translucent
// dialog stays see-through in its 10-pixel outer margin.
const char *const ZOOM_CARD_QSS =
    "#ZoomCard { background-color: rgba(15, 23, 42, 0.94); border: 2px solid #3B82F6; border-radius: 12px; }"
    " #ZoomCard QLabel { color: #FFFFFF; background: transparent; }";

}  // namespace

ImageZoomDialog::ImageZoomDialog(const QPixmap &pixmap, const QString &title_text, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(title_text);
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground);
    size_to_primary_screen(this, ZOOM_WIDTH_SHARE, ZOOM_HEIGHT_SHARE, ZOOM_MIN_SIZE, ZOOM_MAX_SIZE,
                           ZOOM_FALLBACK_SIZE);
    _build_card(title_text);
    // The picture is fit into the dialog's size less 50 by 80 pixels, keeping its shape: at the
    // fallback 1000x750 the box is 950x670, and a 2000x1000 picture becomes 950x475.
    if (!pixmap.isNull())
        image_label->setPixmap(
            pixmap.scaled(width() - 50, height() - 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QSize ImageZoomDialog::size_for_area(const QSize &available)
{
    return share_of_area(available, ZOOM_WIDTH_SHARE, ZOOM_HEIGHT_SHARE, ZOOM_MIN_SIZE, ZOOM_MAX_SIZE);
}

void ImageZoomDialog::_build_card(const QString &title_text)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("ZoomCard"));
    card->setStyleSheet(QLatin1String(ZOOM_CARD_QSS));
    outer->addWidget(card);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->addWidget(styled_label(QStringLiteral("🔍 ") + title_text,
                                   QStringLiteral("color: #60A5FA; ") + font_css(12, true)));
    header->addStretch();
    header->addWidget(styled_label(QStringLiteral("(Nhấp chuột bất kỳ đâu hoặc ấn phím Esc để đóng)"),
                                   QStringLiteral("color: #94A3B8; ") + font_css(9, false, true)));
    auto *close_button = new QPushButton(QStringLiteral("✕ Đóng"));
    close_button->setFont(ui_font());
    close_button->setStyleSheet(solid_button_css(QStringLiteral("#DC2626"), QStringLiteral("#B91C1C"), 9, 4, 12, 5));
    close_button->setCursor(Qt::PointingHandCursor);
    // Without focus the button takes no key presses, so they reach the dialog's keyPressEvent.
    close_button->setFocusPolicy(Qt::NoFocus);
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(close_button);
    layout->addLayout(header);

    image_label = new QLabel;
    image_label->setObjectName(QStringLiteral("image_label"));
    image_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(image_label, 1);
}

// QDialog sends its close request through reject(), so closing the window also ends Accepted.
void ImageZoomDialog::reject() { accept(); }

void ImageZoomDialog::mousePressEvent(QMouseEvent *event)
{
    // Accepting the event stops it from passing on to the parent widget.
    event->accept();
    accept();
}

void ImageZoomDialog::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    accept();
}
