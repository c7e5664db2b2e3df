/*
 * Checks the theme service. ensure_checkbox_icons paints four 40×40 checkbox pictures into a
 * folder, or into a per-user fallback folder when that folder cannot be made, and it leaves
 * pictures that already exist alone. build_global_stylesheet points the QCheckBox indicators at
 * those pictures through quoted absolute url() values. SplashScreen shows its fixed texts and the
 * progress it is given. Pixel probes compare colours with a per-channel tolerance, and a scoped Qt
 * message handler collects messages so that a stylesheet which fails to parse is caught.
 */
#include "base/resource_paths.h"
#include "base/version.h"
#include "engine/ruleset_manager.h"
#include "ui/services/splash_screen.h"
#include "ui/services/theme.h"
#include "support_gui/gui_helpers.h"
#include "support_gui/text_clipping.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace guitest;

namespace {

// The four file names ensure_checkbox_icons must produce; the painting tests loop over all of
// them, and the stylesheet test looks for two of them.
const QStringList kIconNames = {"chk_checked_tick.png", "chk_checked_red_tick.png", "chk_checked_x.png",
                                "chk_unchecked.png"};

// Compares red, green and blue only, ignoring alpha; each channel may differ by at most tolerance.
// For example qRgb(0x25,0x63,0xEB) matches (0x2A,0x60,0xEB) at the default 6, because the largest
// gap is 5, but not (0x2C,0x63,0xEB), where the gap is 7.
bool near(QRgb pixel, QRgb expected, int tolerance = 6)
{
    return std::abs(qRed(pixel) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

// Scans every pixel and counts those within the default tolerance of colour, so a checked
// indicator can be told from an unchecked one by how much square colour it draws.
int count_near(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += near(image.pixel(x, y), colour) ? 1 : 0;
    return n;
}

// Collects Qt warnings for its lifetime.
class WarningCapture {
public:
    // Keeps the handler that was active before and clears the shared list, so each capture starts
    // empty even though the list outlives every instance.
    WarningCapture() { previous_ = qInstallMessageHandler(&WarningCapture::handle); messages().clear(); }
    // Puts back the handler saved at construction, so Qt's normal output resumes once the capture
    // goes out of scope.
    ~WarningCapture() { qInstallMessageHandler(previous_); }
    static QStringList &messages()
    {
        // A function-local static, because the plain function pointer given to
        // qInstallMessageHandler has no instance through which to reach a member list.
        static QStringList list;
        return list;
    }

private:
    // Records every message whatever its type, so debug and info output is collected along with
    // warnings.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { messages() << message; }
    QtMessageHandler previous_;
};

}  // namespace

// The folder and its parent do not exist yet; the call must create both and return the same path
// it was given.
TEST(CheckboxIcons, PaintsFourPicturesWhenMissing)
{
    QTemporaryDir tmp;
    const QString assets = tmp.filePath("res/assets");
    EXPECT_EQ(ensure_checkbox_icons(assets), assets);
    for (const QString &name : kIconNames) {
        const QImage image(QDir(assets).filePath(name));
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_EQ(image.size(), QSize(40, 40)) << name.toStdString();
        // Pixel (0,0) must be fully transparent, so the square does not fill the whole 40×40
        // canvas.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << name.toStdString() << ": corner is transparent";
    }
    const auto pixel = [&](const char *name, int x, int y) { return QImage(QDir(assets).filePath(name)).pixel(x, y); };
    // Square colour away from the mark, white on the mark.
    EXPECT_TRUE(near(pixel("chk_checked_tick.png", 8, 32), qRgb(0x25, 0x63, 0xEB)));
    EXPECT_TRUE(near(pixel("chk_checked_tick.png", 17, 26), qRgb(255, 255, 255)));
    EXPECT_TRUE(near(pixel("chk_checked_red_tick.png", 8, 32), qRgb(0xDC, 0x26, 0x26)));
    EXPECT_TRUE(near(pixel("chk_checked_red_tick.png", 29, 13), qRgb(255, 255, 255)));
    EXPECT_TRUE(near(pixel("chk_checked_x.png", 20, 20), qRgb(255, 255, 255)));
    EXPECT_TRUE(near(pixel("chk_checked_x.png", 20, 32), qRgb(0xDC, 0x26, 0x26)));
    EXPECT_TRUE(near(pixel("chk_unchecked.png", 20, 20), qRgb(255, 255, 255)));
    // This probe sits at x = 3, near the left edge, and is compared with a wider tolerance of 30
    // instead of the default 6.
    EXPECT_TRUE(near(pixel("chk_unchecked.png", 3, 20), qRgb(0x94, 0xA3, 0xB8), 30));
    // No temporaries left beside the pictures.
    EXPECT_EQ(testutil::list_dir(assets).size(), 4);
}

// Existing files are judged by name alone: their bytes are not valid images, yet none of them is
// overwritten.
TEST(CheckboxIcons, ExistingPicturesAreLeftAndOnlyMissingOnesPainted)
{
    QTemporaryDir tmp;
    const QString assets = tmp.filePath("assets");
    for (const QString &name : kIconNames)
        testutil::write_file(QDir(assets).filePath(name), QByteArray("kept ") + name.toUtf8());
    ensure_checkbox_icons(assets);
    for (const QString &name : kIconNames)
        EXPECT_EQ(testutil::read_file(QDir(assets).filePath(name)), QByteArray("kept ") + name.toUtf8());

    // Deleting one picture makes the next call paint only that one; the other three keep their
    // placeholder bytes.
    QFile::remove(QDir(assets).filePath("chk_checked_x.png"));
    ensure_checkbox_icons(assets);
    EXPECT_EQ(QImage(QDir(assets).filePath("chk_checked_x.png")).size(), QSize(40, 40));
    EXPECT_EQ(testutil::read_file(QDir(assets).filePath("chk_unchecked.png")), "kept chk_unchecked.png");
}

TEST(CheckboxIcons, FolderThatCannotBeCreatedFallsBackToUserFolder)
{
    // Each case blocks the requested folder in its own way and says whether APPDATA is set, which
    // decides where the fallback goes.
    struct Case {
        const char *label;
        bool with_appdata;
        const char *blocked;  // relative to the temporary folder; "blocker" is a file
    };
    const Case cases[] = {
        {"APPDATA set, parent is a file", true, "blocker/assets"},
        {"APPDATA unset, parent is a file", false, "blocker/assets"},
        {"assets itself is a file", true, "blocker"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TempHome home;
        QTemporaryDir tmp;
        // A regular file named blocker makes it impossible to create either blocker itself or
        // blocker/assets as a folder.
        testutil::write_file(tmp.filePath("blocker"), QByteArray("not a folder"));
        const QString appdata = tmp.filePath("appdata");
        if (c.with_appdata)
            qputenv("APPDATA", appdata.toUtf8());
        // With APPDATA set, the fallback lives under that folder; without it, under the temporary
        // home. Both use the same two-level suffix.
        const QString expected = c.with_appdata ? appdata + "/Velmoran/assets" : home.path() + "/Velmoran/assets";

        EXPECT_EQ(checkbox_icons_fallback_dir(), expected);
        EXPECT_EQ(ensure_checkbox_icons(tmp.filePath(c.blocked)), expected);
        for (const QString &name : kIconNames)
            EXPECT_EQ(QImage(QDir(expected).filePath(name)).size(), QSize(40, 40)) << name.toStdString();
        // Falling back must not delete or replace the file that blocked the requested folder.
        EXPECT_EQ(testutil::read_file(tmp.filePath("blocker")), "not a folder");
        // Unsetting APPDATA keeps it from leaking into the next case or into later tests.
        qunsetenv("APPDATA");
    }
}

TEST(GlobalStyleSheet, NamesAbsoluteQuotedPictureUrls)
{
    // Backslashes become forward slashes and the whole path is double-quoted, so the spaces and
    // parentheses stay inside url().
    EXPECT_EQ(stylesheet_url("C:\\Prog Files\\a (1)\\chk.png"), "url(\"C:/Prog Files/a (1)/chk.png\")");
    // Embedded double quotes are escaped with a backslash so that they cannot end the quoted url
    // early.
    EXPECT_EQ(stylesheet_url("/x/say \"hi\"/c.png"), "url(\"/x/say \\\"hi\\\"/c.png\")");

    const QString sheet = build_global_stylesheet("/opt/v m/assets");
    EXPECT_TRUE(sheet.contains("QCheckBox::indicator:unchecked {\n    image: url(\"/opt/v m/assets/chk_unchecked.png\");"));
    EXPECT_TRUE(sheet.contains("QCheckBox::indicator:checked {\n    image: url(\"/opt/v m/assets/chk_checked_tick.png\");"));

    // The run's sheet points at the resource pictures, which exist once it is built.
    const QString assets = ensure_checkbox_icons();
    EXPECT_EQ(assets, get_resource_path("assets"));
    EXPECT_TRUE(STYLE_SHEET().contains(stylesheet_url(assets + "/chk_unchecked.png")));
    EXPECT_TRUE(QFileInfo(assets + "/chk_checked_tick.png").isFile());
    // Both calls yield the same address, so STYLE_SHEET hands back one shared object rather than
    // building a new sheet each time.
    EXPECT_EQ(&STYLE_SHEET(), &STYLE_SHEET());
}

TEST(GlobalStyleSheet, ParsesAndDrawsTheCheckboxPictures)
{
    // A folder name that an unquoted url() would break on.
    QTemporaryDir tmp;
    const QString assets = tmp.filePath("thư mục (1)/assets");
    ensure_checkbox_icons(assets);

    // Capturing starts before setStyleSheet and the first paint, so any parse warning from either
    // is recorded.
    WarningCapture warnings;
    QWidget host;
    host.setStyleSheet(build_global_stylesheet(assets));
    auto *layout = new QVBoxLayout(&host);
    auto *unchecked = new QCheckBox("Không");
    auto *checked = new QCheckBox("Có");
    checked->setChecked(true);
    layout->addWidget(unchecked);
    layout->addWidget(checked);
    host.show();
    // Events are processed before the messages are read, so the widgets have been styled and
    // drawn.
    pump(20);
    for (const QString &message : WarningCapture::messages())
        EXPECT_FALSE(message.contains("parse", Qt::CaseInsensitive)) << message.toStdString();

    const QImage on = checked->grab().toImage();
    const QImage off = unchecked->grab().toImage();
    // More than 50 pixels of the checked square colour show that the picture was really drawn; the
    // unchecked box must contain none of it.
    EXPECT_GT(count_near(on, qRgb(0x25, 0x63, 0xEB)), 50);
    EXPECT_EQ(count_near(off, qRgb(0x25, 0x63, 0xEB)), 0);
}

TEST(Splash, CardTextsAndProgress)
{
    // A new splash already shows 100 and its completion status, before any set_progress call.
    SplashScreen splash;
    EXPECT_EQ(splash.size(), QSize(740, 480));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_NE(splash.findChild<QWidget *>("SplashCard"), nullptr);
    const QLabel *status = child<QLabel>(splash, "lbl_status");
    const QProgressBar *bar = child<QProgressBar>(splash, "progress_bar");
    EXPECT_EQ(status->text(), "Khởi động hoàn tất!");
    EXPECT_EQ(bar->value(), 100);
    EXPECT_FALSE(bar->isTextVisible());

    QStringList texts;
    for (const QLabel *label : splash.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("VELMORAN"));
    EXPECT_TRUE(texts.contains("v" VELMORAN_VERSION));
    EXPECT_TRUE(texts.contains("Giải pháp tự động hóa quy trình số hóa Hồ sơ Đảng viên theo Công văn 7402-CV/BTCTW"));

    splash.set_progress(45, "Đang nạp Danh mục 104 Quy tắc Hồ sơ Đảng viên...");
    EXPECT_EQ(bar->value(), 45);
    EXPECT_EQ(status->text(), "Đang nạp Danh mục 104 Quy tắc Hồ sơ Đảng viên...");
    // A set_progress call without a message changes only the bar and keeps the previous status
    // text.
    splash.set_progress(70);
    EXPECT_EQ(bar->value(), 70);
    EXPECT_EQ(status->text(), "Đang nạp Danh mục 104 Quy tắc Hồ sơ Đảng viên...");

    splash.show();
    pump(10);
    splash.finish_and_close();
    EXPECT_FALSE(splash.isVisible());
}

// Runs only when the resource folder has neither logo file, because the test writes logo.png there
// itself.
TEST(Splash, LogoFallsBackToLogoPng)
{
    const QString app_logo = get_resource_path("app_logo.png");
    const QString logo = get_resource_path("logo.png");
    if (QFileInfo::exists(app_logo) || QFileInfo::exists(logo))
        GTEST_SKIP() << "the resource folder ships a logo";

    {
        SplashScreen splash;
        // With no logo at all, the label has no pixmap and app_logo_path returns an empty string.
        EXPECT_TRUE(child<QLabel>(splash, "lbl_logo")->pixmap().isNull());
        EXPECT_TRUE(app_logo_path().isEmpty());
    }

    QImage wide(144, 72, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(logo));
    // Removes the written logo when the test's scope ends, even if a later check fails.
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } cleanup{logo};
    EXPECT_EQ(app_logo_path(), logo);
    SplashScreen splash;
    // The 144×72 picture is shown at 72×36, which keeps its 2:1 shape.
    EXPECT_EQ(child<QLabel>(splash, "lbl_logo")->pixmap().size(), QSize(72, 36));
}

TEST(Splash, NoGlyphIsCut)
{
    SplashScreen splash;
    splash.show();
    pump();
    // After the splash is shown and events are processed, no label text may be cut; an empty
    // description means nothing clipped was found.
    EXPECT_EQ(describe(find_clipped_text(&splash)), QString());
}
