/*
 * Paints the four checkbox pictures into an assets folder when they are missing, then builds the
 * application-wide style sheet that points its checkbox indicators at two of them.
 * ensure_checkbox_icons picks the folder: the preferred one, else a per-user fallback. paint_icon
 * draws each missing picture from its recipe and saves it as PNG through an atomic write.
 * build_global_stylesheet puts the two picture URLs into the sheet text, and STYLE_SHEET keeps the
 * result for the run. apply_application_look sets the font, makes sure the sheet is built and
 * installs the shared widget helpers on the application.
 */
#include "ui/services/theme.h"

#include "base/file_safety.h"
#include "base/resource_paths.h"
#include "engine/ruleset_manager.h"
#include "widgets/accessible_names.h"
#include "widgets/mark_room.h"
#include "widgets/qt_texts_vi.h"
#include "widgets/widget_style.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <functional>
#include <vector>

namespace {

// Side of each painted picture in pixels. The drawing coordinates below assume this 40-pixel
// canvas: squares span 2 to 38 and marks lie between 11 and 29.
constexpr int kIconSize = 40;

// The recipes write these file names and the style sheet reads two of them, so both sides must use
// the same constants.
const QString kUnchecked = QStringLiteral("chk_unchecked.png");
const QString kCheckedTick = QStringLiteral("chk_checked_tick.png");
const QString kCheckedRedTick = QStringLiteral("chk_checked_red_tick.png");
const QString kCheckedX = QStringLiteral("chk_checked_x.png");

// Shared by the tick and the X; round caps and joins give the 4.2-pixel strokes rounded ends and a
// rounded bend at the tick's corner.
QPen white_mark_pen()
{
    QPen pen(Qt::white, 4.2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Background of every checked picture: a rounded square inset 2 pixels on each side of the
// 40-pixel canvas, with no outline.
void fill_checked_square(QPainter &p, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(2, 2, 36, 36), 6, 6);
}

// Three points make one bent stroke, from (11,20) down to (17,26) and then up to (29,13). NoBrush
// keeps the open path from being filled.
void draw_tick(QPainter &p)
{
    QPainterPath tick;
    tick.moveTo(11, 20);
    tick.lineTo(17, 26);
    tick.lineTo(29, 13);
    p.setPen(white_mark_pen());
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void draw_x(QPainter &p)
{
    p.setPen(white_mark_pen());
    p.drawLine(QPointF(12, 12), QPointF(28, 28));
    p.drawLine(QPointF(28, 12), QPointF(12, 28));
}

// The empty box is inset one pixel more than the filled one (3 to 37). Half of its 2.5-pixel
// outline falls outside the rectangle and still stays inside the canvas.
void draw_unchecked(QPainter &p)
{
    p.setPen(QPen(QColor(0x94, 0xA3, 0xB8), 2.5));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawRoundedRect(QRectF(3, 3, 34, 34), 6, 6);
}

// Pairs a file name with the code that paints it, so ensure_checkbox_icons can loop over every
// picture without knowing how each is drawn.
struct IconRecipe {
    QString file_name;
    std::function<void(QPainter &)> draw;
};

// Built once on the first call as a function-local static. The red-tick and X recipes use the same
// fill colour and differ only in the mark drawn over it.
const std::vector<IconRecipe> &icon_recipes()
{
    static const std::vector<IconRecipe> recipes = {
        {kCheckedTick, [](QPainter &p) { fill_checked_square(p, QColor(0x25, 0x63, 0xEB)); draw_tick(p); }},
        {kCheckedRedTick, [](QPainter &p) { fill_checked_square(p, QColor(0xDC, 0x26, 0x26)); draw_tick(p); }},
        {kCheckedX, [](QPainter &p) { fill_checked_square(p, QColor(0xDC, 0x26, 0x26)); draw_x(p); }},
        {kUnchecked, draw_unchecked},
    };
    return recipes;
}

// Saved through a temporary so an interrupted write never leaves a broken picture
// that later runs would take as present. A failed save is ignored.
void paint_icon(const QString &path, const std::function<void(QPainter &)> &draw)
{
    // A transparent premultiplied ARGB canvas, so the corners outside the rounded square stay
    // see-through in the PNG.
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block, so painting has ended before the image is encoded
        // below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    // Encoded to PNG in memory first, because write_file_atomic takes bytes rather than an image.
    // If the buffer cannot open or encoding fails, nothing is written.
    QByteArray png;
    QBuffer buffer(&png);
    if (buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
        static_cast<void>(fsafe::write_file_atomic(path, png));
}

// mkpath also succeeds when the folder already exists. The isDir check confirms that a folder
// really stands at that path afterwards.
bool make_folder(const QString &dir)
{
    return QDir().mkpath(dir) && QFileInfo(dir).isDir();
}

}  // namespace

// APPDATA is read directly; when it is unset or empty, the home folder is the base instead.
QString checkbox_icons_fallback_dir()
{
    const QString appdata = qEnvironmentVariable("APPDATA");
    const QString base = appdata.isEmpty() ? QDir::homePath() : appdata;
    return QDir(base).filePath(QStringLiteral("Velmoran/assets"));
}

// Returns the folder actually used: the preferred one when it can be made, otherwise the fallback.
// Any exception during the work also yields the fallback path. Pictures already present are never
// repainted, so a changed recipe shows only after the old file is removed.
QString ensure_checkbox_icons(const QString &assets_dir)
{
    try {
        QString folder = assets_dir;
        if (!make_folder(folder)) {
            folder = checkbox_icons_fallback_dir();
            make_folder(folder);
        }
        const QDir dir(folder);
        for (const IconRecipe &recipe : icon_recipes()) {
            const QString path = dir.filePath(recipe.file_name);
            if (!QFileInfo::exists(path))
                paint_icon(path, recipe.draw);
        }
        return folder;
    } catch (...) {
        return checkbox_icons_fallback_dir();
    }
}

// The preferred folder is assets under the resource path.
QString ensure_checkbox_icons()
{
    return ensure_checkbox_icons(get_resource_path(QStringLiteral("assets")));
}

// Backslashes become slashes before quotes are escaped, so the backslash added in front of a quote
// is not itself turned into a slash. Example: C:\icons\x.png becomes url("C:/icons/x.png").
QString stylesheet_url(const QString &path)
{
    QString text = path;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("url(\"%1\")").arg(text);
}

// The sheet's %1 and %2 take the unchecked and ticked picture URLs. The two-argument arg() fills
// both in one pass, so a folder name containing %2 is not substituted a second time.
QString build_global_stylesheet(const QString &icons_dir)
{
    const QDir dir(icons_dir);
    const QString unchecked = stylesheet_url(dir.filePath(kUnchecked));
    const QString checked = stylesheet_url(dir.filePath(kCheckedTick));
    return QStringLiteral(R"(
QMainWindow {
    background-color: #F8FAFC;
    color: #0F172A;
    font-family: "Segoe UI", Tahoma, Geneva, Verdana, "DejaVu Sans", "Noto Color Emoji", sans-serif;
}
QWidget {
    background-color: #F8FAFC;
    color: #0F172A;
}
#HeaderFrame {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1E3A8A, stop:0.6 #1E40AF, stop:1 #2563EB);
    border: none;
    border-radius: 8px;
    padding: 10px 16px;
}
#HeaderFrame QLabel {
    background: transparent;
    border: none;
}
#AppTitle {
    font-size: 19pt;
    font-weight: 900;
    color: #FFFFFF;
    background: transparent;
    letter-spacing: 0.5px;
}
#AppSubtitle {
    font-size: 9.5pt;
    color: #F1F5F9;
    background: transparent;
    font-weight: 500;
}
QGroupBox {
    font-weight: bold;
    font-size: 9.5pt;
    border: 1px solid #E2E8F0;
    border-radius: 8px;
    margin-top: 10px;
    padding-top: 14px;
    background-color: #FFFFFF;
}
QGroupBox QLabel, QGroupBox QCheckBox {
    background-color: transparent;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    padding: 2px 10px;
    color: #1E3A8A;
    background-color: #F1F5F9;
    border: 1px solid #E2E8F0;
    border-radius: 4px;
    font-weight: bold;
}
QLineEdit, QComboBox, QSpinBox {
    background-color: #FFFFFF;
    border: 1px solid #CBD5E1;
    border-radius: 5px;
    padding: 6px 10px;
    font-size: 9.5pt;
    color: #0F172A;
}
QLineEdit:focus, QComboBox:focus, QSpinBox:focus {
    border: 1.5px solid #2563EB;
    background-color: #FFFFFF;
}
QCheckBox {
    font-size: 9.5pt;
    color: #1E293B;
    font-weight: 500;
    spacing: 8px;
}
QCheckBox::indicator {
    width: 19px;
    height: 19px;
}
QCheckBox::indicator:unchecked {
    image: %1;
}
QCheckBox::indicator:checked {
    image: %2;
}
QPushButton {
    background-color: #2563EB;
    color: #FFFFFF;
    border: none;
    border-radius: 6px;
    padding: 7px 16px;
    font-weight: bold;
    font-size: 9.5pt;
}
QPushButton:hover {
    background-color: #1D4ED8;
}
QPushButton:pressed {
    background-color: #1E40AF;
}
QPushButton:disabled {
    background-color: #E2E8F0;
    color: #94A3B8;
    border: 1px solid #CBD5E1;
}
QTabWidget::pane {
    border: 1px solid #E2E8F0;
    border-radius: 8px;
    background-color: #FFFFFF;
    top: -1px;
}
QTabBar::tab {
    background-color: #F1F5F9;
    color: #475569;
    border: 1px solid #E2E8F0;
    border-bottom: none;
    border-top-left-radius: 6px;
    border-top-right-radius: 6px;
    padding: 9px 20px;
    font-weight: bold;
    font-size: 9.5pt;
    margin-right: 4px;
}
QTabBar::tab:selected {
    background-color: #FFFFFF;
    color: #1E3A8A;
    border-bottom: 3px solid #B91C1C;
}
QTabBar::tab:hover:!selected {
    background-color: #E2E8F0;
    color: #1E293B;
}
QTableWidget {
    background-color: #FFFFFF;
    gridline-color: #F1F5F9;
    border: 1px solid #E2E8F0;
    border-radius: 6px;
    color: #0F172A;
    font-size: 9.5pt;
    selection-background-color: #EFF6FF;
    selection-color: #1E40AF;
}
QHeaderView::section {
    background-color: #F1F5F9;
    color: #1E3A8A;
    padding: 8px;
    font-weight: bold;
    font-size: 9.5pt;
    border: none;
    border-bottom: 2px solid #CBD5E1;
    border-right: 1px solid #E2E8F0;
}
QProgressBar {
    border: 1px solid #CBD5E1;
    border-radius: 6px;
    text-align: center;
    background-color: #F8FAFC;
    color: #0F172A;
    font-weight: bold;
}
QProgressBar::chunk {
    background-color: #10B981;
    border-radius: 5px;
}
QTextEdit {
    background-color: #FFFFFF;
    border: 1px solid #CBD5E1;
    border-radius: 6px;
    color: #0F172A;
    font-family: "Segoe UI", Tahoma, "DejaVu Sans", "Noto Color Emoji", sans-serif;
    font-size: 9pt;
}
QScrollBar:vertical {
    border: none;
    background: #F1F5F9;
    width: 10px;
    margin: 0px;
    border-radius: 5px;
}
QScrollBar::handle:vertical {
    background: #CBD5E1;
    min-height: 24px;
    border-radius: 5px;
}
QScrollBar::handle:vertical:hover {
    background: #94A3B8;
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
    height: 0px;
}
QScrollBar:horizontal {
    border: none;
    background: #F1F5F9;
    height: 10px;
    margin: 0px;
    border-radius: 5px;
}
QScrollBar::handle:horizontal {
    background: #CBD5E1;
    min-width: 24px;
    border-radius: 5px;
}
QScrollBar::handle:horizontal:hover {
    background: #94A3B8;
}
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal {
    width: 0px;
}
QToolTip {
    background-color: #0F172A;
    color: #FFFFFF;
    border: 1px solid #334155;
    padding: 6px 10px;
    border-radius: 4px;
    font-size: 9pt;
}
QMenu::item:disabled {
    color: #94A3B8;
}
)")
        .arg(unchecked, checked);
}

// Starts from the application's current default font, so its size and other settings are kept and
// only the family list is replaced.
QFont application_font()
{
    QFont font = QGuiApplication::font();
    font.setFamilies(ui_font_families());
    return font;
}

// app_logo.png is checked first, so it wins when both files exist.
QString app_logo_path()
{
    for (const char *name : {"app_logo.png", "logo.png"}) {
        const QString path = get_resource_path(QLatin1String(name));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// Building the sheet also paints any missing checkbox pictures, because their folder must be known
// before the URLs can be written.
QString get_global_stylesheet()
{
    return build_global_stylesheet(ensure_checkbox_icons());
}

// Derived from application_font, so header labels keep its families, set here to 9.5 points and
// bold.
QFont header_label_font()
{
    QFont font = application_font();
    font.setPointSizeF(9.5);
    font.setBold(true);
    return font;
}

// Initialised on the first call only; every later call returns the same text.
const QString &STYLE_SHEET()
{
    static const QString sheet = get_global_stylesheet();
    return sheet;
}

// The returned list is discarded; the call is made only for its side effect of loading the
// readers.
void load_image_readers() { QImageReader::supportedImageFormats(); }

// Calling STYLE_SHEET here builds and caches the sheet, and paints the pictures, at startup rather
// than when the first dialog asks for it.
void apply_application_look(QApplication &app)
{
    QApplication::setFont(application_font());
    STYLE_SHEET();
    MarkRoom::install(app);
    QtTextsVi::install(app);
    AccessibleNames::install(app);
}
