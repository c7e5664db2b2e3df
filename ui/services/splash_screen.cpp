/*
 * Builds a frameless, always-on-top splash window of fixed size, centred on the primary screen,
 * holding one rounded card with a header above a footer. The constructor sets the window flags and
 * shared stylesheet, positions the window, then builds the card from build_header (logo, title,
 * version badge, subtitle lines) and build_footer (status line and progress bar). Those two
 * builders store lbl_logo, lbl_status and progress_bar, which set_progress later updates. The bar
 * starts full at 100 until set_progress moves it, and finish_and_close simply closes the window.
 */
#include "ui/services/splash_screen.h"

#include "base/version.h"
#include "ui/services/theme.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Used both by setFixedSize and by center_on_primary_screen, so the window's size and its centring
// always agree.
constexpr int kWidth = 740;
constexpr int kHeight = 480;
constexpr int kLogoSize = 72;

// The #SplashCard rules reach only the QFrame given that object name in the constructor. The
// QLabel rule keeps labels inside the card borderless and transparent so the card's gradient shows
// through them.
const char *kSplashStyle = R"(
#SplashCard {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #0F172A, stop:0.5 #1E293B, stop:1 #0F172A);
    border: 1.5px solid #3B82F6;
    border-radius: 18px;
}
#SplashCard QLabel {
    border: none;
    background: transparent;
}
QProgressBar {
    background-color: #1E293B;
    border: none;
    border-radius: 4px;
}
QProgressBar::chunk {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #10B981, stop:1 #2563EB);
    border-radius: 4px;
}
)";

// The label has no parent until a layout adds it, which reparents it into the card.
QLabel *styled_label(const QString &text, const QString &style)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(style);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Integer division rounded towards minus infinity.
int floor_half(int value)
{
    // For example, floor_half(5) is 2 and floor_half(-5) is -((5 + 1) / 2) = -3, whereas plain -5
    // / 2 would give -2. Negative values occur when the screen is smaller than the window.
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

}  // namespace

SplashScreen::SplashScreen() : QWidget(nullptr)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen);
    // Together with the 6 px outer margins, this leaves the area outside the card's rounded
    // corners see-through instead of filling it with an opaque window rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    setStyleSheet(QString::fromUtf8(kSplashStyle));
    // Only the size constants are needed here, so centring can run before any child widget exists.
    center_on_primary_screen();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto *card = new QFrame;
    // This name is what the #SplashCard rules in kSplashStyle match.
    card->setObjectName(QStringLiteral("SplashCard"));
    outer->addWidget(card);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(32, 22, 32, 22);
    column->setSpacing(10);
    column->addWidget(build_header());
    // The stretch pushes the footer to the bottom of the card, whatever height the header takes.
    column->addStretch();
    column->addWidget(build_footer());
}

QWidget *SplashScreen::build_header()
{
    auto *header = new QWidget;
    header->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignHCenter);

    lbl_logo = new QLabel;
    lbl_logo->setObjectName(QStringLiteral("lbl_logo"));
    lbl_logo->setAlignment(Qt::AlignCenter);
    const QString logo_path = app_logo_path();
    // An empty path or a file that fails to load both give a null pixmap, in which case the logo
    // label stays blank but keeps its place in the column.
    const QPixmap logo = logo_path.isEmpty() ? QPixmap() : QPixmap(logo_path);
    if (!logo.isNull())
        lbl_logo->setPixmap(logo.scaled(kLogoSize, kLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    column->addWidget(lbl_logo);

    auto *title_row = new QHBoxLayout;
    title_row->setSpacing(10);
    title_row->addStretch();
    title_row->addWidget(styled_label(QStringLiteral("VELMORAN"),
                                      QStringLiteral("font-size: 22pt; font-weight: 900; color: #FFFFFF; "
                                                     "letter-spacing: 1px;")));
    // The version macro is joined to "v" by string-literal concatenation, so it must expand to a
    // string literal.
    title_row->addWidget(styled_label(QStringLiteral("v" VELMORAN_VERSION),
                                      QStringLiteral("background-color: #2563EB; color: #FFFFFF; font-size: 10pt; "
                                                     "font-weight: bold; padding: 3px 10px; border-radius: 10px;")));
    title_row->addStretch();
    column->addLayout(title_row);

    auto *subtitle = styled_label(
        QStringLiteral("Giải pháp tự động hóa quy trình số hóa Hồ sơ Đảng viên theo Công văn 7402-CV/BTCTW"),
        QStringLiteral("font-size: 9.5pt; color: #CBD5E1; font-weight: 500;"));
    column->addWidget(subtitle);
    column->addWidget(styled_label(QStringLiteral("BẢN QUYỀN THUỘC VỀ TAVIREL LAB"),
                                   QStringLiteral("font-size: 11pt; font-weight: bold; color: #F59E0B; "
                                                  "margin-top: 2px;")));
    column->addWidget(styled_label(QStringLiteral("PHÁT TRIỂN BỞI NHÓM PHÁT TRIỂN VELMORAN"),
                                   QStringLiteral("font-size: 11pt; font-weight: bold; color: #06B6D4; "
                                                  "margin-top: 2px;")));
    return header;
}

QWidget *SplashScreen::build_footer()
{
    auto *footer = new QWidget;
    footer->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // The status line starts with the finished message; set_progress replaces it only when given
    // non-empty text.
    lbl_status = styled_label(QStringLiteral("Khởi động hoàn tất!"),
                              QStringLiteral("font-size: 9.5pt; color: #CBD5E1;"));
    lbl_status->setObjectName(QStringLiteral("lbl_status"));
    column->addWidget(lbl_status);

    progress_bar = new QProgressBar;
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    progress_bar->setFixedHeight(8);
    progress_bar->setRange(0, 100);
    progress_bar->setTextVisible(false);
    // The bar is shown full from the start.
    progress_bar->setValue(100);
    column->addWidget(progress_bar);
    return footer;
}

void SplashScreen::center_on_primary_screen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the window is left wherever Qt places it.
    if (!screen)
        return;
    const QRect full = screen->geometry();
    // For example, a 1920 x 1080 screen gives move(590, 300), since (1920 - 740) / 2 = 590 and
    // (1080 - 480) / 2 = 300.
    move(floor_half(full.width() - kWidth), floor_half(full.height() - kHeight));
}

void SplashScreen::set_progress(int val, const QString &text)
{
    // The range was set to 0–100 in build_footer, and QProgressBar ignores values outside that
    // range.
    progress_bar->setValue(val);
    if (!text.isEmpty())
        lbl_status->setText(text);
}

void SplashScreen::finish_and_close() { close(); }
