/*
 * Tests the portrait photo dialog offscreen on two pictures written into a temporary folder: a
 * copied face photo and a 600 x 800 picture of four flat quadrants. Scripted prompts stand in for
 * the file dialogs and message boxes, and each answer is queued before the click that asks for it.
 * The tests press buttons and send synthetic mouse drags to the crop canvas. They then check the
 * proposed crop box and its status lines, the rotated working picture, the exported JPEG's header
 * and size, the replace question, failed saves, the journal entry and the launch of the batch
 * tool.
 */
#include "photo/portrait_photo_engine.h"
#include "services/user_prefs_activity.h"
#include "support/image_fixtures.h"
#include "support/photo_fixtures.h"
#include "support_gui/gui_helpers.h"
#include "support_gui/text_clipping.h"
#include "ui/images/batch_passport_photo_dialog.h"
#include "ui/images/interactive_crop_canvas.h"
#include "ui/images/passport_photo_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>

using namespace guitest;

namespace {

// Builds the event so a press holds the left button, a move reports no button with the left one
// still held, and a release reports the left button with nothing held. sendEvent delivers it
// synchronously, so the canvas has handled it before the next line runs.
void send_mouse(QWidget *w, QEvent::Type type, QPointF pos)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent ev(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// Sends two move events between press and release, so one drag inside the box fires cropChanged
// twice (see the count of 2 further down).
void drag(QWidget *w, QPointF from, QPointF to)
{
    send_mouse(w, QEvent::MouseButtonPress, from);
    send_mouse(w, QEvent::MouseMove, (from + to) / 2);
    send_mouse(w, QEvent::MouseMove, to);
    send_mouse(w, QEvent::MouseButtonRelease, to);
}

// A box flush with the far edges still counts as inside: x 90 + width 510 = 600 ≤ 600 columns.
bool inside(const cv::Rect &box, const cv::Mat &image)
{
    return box.x >= 0 && box.y >= 0 && box.x + box.width <= image.cols && box.y + box.height <= image.rows;
}

// Accepts either side derived from the other with truncation, since a box may be sized from its
// width or from its height. For example, 100 wide gives 100 / 0.75 = 133.3, truncated to 133; 261
// high gives 195.75, truncated to 195 wide.
bool three_by_four(const cv::Rect &box)
{
    return box.height == static_cast<int>(box.width / 0.75) || box.width == static_cast<int>(box.height * 0.75);
}

class PortraitDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before the dialog exists if the temporary folder could
        // not be made.
        ASSERT_TRUE(dir.isValid());
        face_photo = folder().filePath(QStringLiteral("chân dung.png"));
        // The folder listings later in the tests expect this exact non-ASCII name.
        ASSERT_TRUE(QFile::copy(photofix::astronaut_path(), face_photo));
        // Four flat quadrants: nothing a face detector takes for a face.
        plain_photo = folder().filePath(QStringLiteral("phong_canh.png"));
        testutil::write_file(plain_photo, imgfix::png(imgfix::quadrants(600, 800)));
        host.resize(1200, 800);
        // The dialog receives the fixture's logger, so the journal checks read logger.logs
        // directly; pump lets show and layout settle before any test reads canvas geometry.
        dialog = new PassportPhotoDialog(&logger, &host);
        dialog->resize(1100, 680);
        dialog->show();
        pump();
    }
    // Deleted here while the logger and host it refers to are still alive.
    void TearDown() override { delete dialog; }

    QDir folder() const { return QDir(dir.path()); }
    // The answer must be queued first, because the dialog asks for the file as soon as the button
    // is clicked.
    void open_photo(const QString &path)
    {
        prompts.files.push_back({path});
        dialog->findChild<QPushButton *>("btn_open")->click();
    }
    QPushButton *button(const char *name) { return dialog->findChild<QPushButton *>(QLatin1String(name)); }
    // Exports into the folder under typed_name, answering the file dialog with it.
    void export_as(const QString &typed_name)
    {
        prompts.files.push_back({folder().filePath(typed_name)});
        dialog->findChild<QPushButton *>("btn_export")->click();
    }

    QTemporaryDir dir;
    TempHome home;
    ScriptedPrompts prompts;
    UserActivityLogger logger;
    QWidget host;
    PassportPhotoDialog *dialog = nullptr;
    QString face_photo, plain_photo;
};

// Before any photo, the canvas holds a default 300 x 400 box at the origin.
TEST_F(PortraitDialogTest, ProposesTheFaceBoxOrTheCentredBox)
{
    InteractiveCropCanvas *canvas = dialog->findChild<InteractiveCropCanvas *>();
    EXPECT_EQ(canvas->crop_box(), cv::Rect(0, 0, 300, 400));
    EXPECT_FALSE(canvas->has_picture());

    open_photo(face_photo);
    ASSERT_EQ(prompts.file_requests.size(), 1);
    EXPECT_EQ(prompts.file_requests[0].caption, "Chọn hình ảnh chân dung chụp bằng điện thoại");
    EXPECT_EQ(prompts.file_requests[0].filter, "Tệp hình ảnh (*.jpg *.jpeg *.png *.bmp *.webp *.tiff)");
    const cv::Mat face = photofix::astronaut();
    EXPECT_EQ(dialog->image_path(), face_photo);
    // The proposal is the engine's own face box at 0.65, the default framing; framing entries 1
    // and 2 below give 0.54 and 0.72.
    EXPECT_EQ(canvas->crop_box(), detect_face_crop_box(face, 0.65).box);
    EXPECT_EQ(canvas->crop_box(), cv::Rect(250, 67, 195, 261));
    EXPECT_TRUE(canvas->found_face());
    EXPECT_EQ(dialog->findChild<QLabel *>("lbl_status")->text(),
              "✅ Đã tự động nhận diện khuôn mặt! Khung màu đỏ đã được căn chuẩn tỷ lệ 3x4.");
    EXPECT_TRUE(dialog->findChild<QLabel *>("lbl_status")->styleSheet().contains("#ECFDF5"));
    // The default output size is fixed at 480 x 640, whatever the box measures.
    EXPECT_EQ(dialog->findChild<QLabel *>("lbl_crop_info")->text(), "Kích thước file xuất: 480 x 640 px (Tỷ lệ 3:4 chuẩn)");

    // A dragged box gives way to a newly detected one when the framing changes.
    const QRectF shown = canvas->image_to_canvas_rect(canvas->crop_box());
    drag(canvas, shown.center(), shown.center() + QPointF(-30, 0));
    EXPECT_NE(canvas->crop_box(), detect_face_crop_box(face, 0.65).box);
    // Changing the framing detects again and discards the dragged box.
    dialog->findChild<QComboBox *>("combo_framing")->setCurrentIndex(1);
    EXPECT_EQ(canvas->crop_box(), detect_face_crop_box(face, 0.54).box);
    dialog->findChild<QComboBox *>("combo_framing")->setCurrentIndex(2);
    EXPECT_EQ(canvas->crop_box(), detect_face_crop_box(face, 0.72).box);

    open_photo(plain_photo);
    EXPECT_FALSE(canvas->found_face());
    // With no face, the box is centred at 85% of each side: 600 − 510 = 90, halved to 45; 800 −
    // 680 = 120, halved to 60.
    EXPECT_EQ(canvas->crop_box(), cv::Rect(45, 60, 510, 680));
    EXPECT_EQ(dialog->findChild<QLabel *>("lbl_status")->text(), "⚠️ Không tìm thấy khuôn mặt rõ nét. Khung màu đỏ được tự động căn giữa "
                                          "(Bạn có thể kéo thả chuột để chỉnh lại).");
    EXPECT_TRUE(dialog->findChild<QLabel *>("lbl_status")->styleSheet().contains("#FFFBEB"));
    // Entry 3 exports the box's own size, so the size line reports the box itself.
    dialog->findChild<QComboBox *>("combo_output")->setCurrentIndex(3);
    EXPECT_EQ(dialog->findChild<QLabel *>("lbl_crop_info")->text(), "Kích thước file cắt: 510 x 680 px (Tỷ lệ 3:4 gốc)");

    // An undecodable file: the box "Lỗi đọc ảnh", the photo and box stay.
    const QString broken = folder().filePath(QStringLiteral("hỏng.jpg"));
    testutil::write_file(broken, QByteArray("not a picture"));
    // A file that cannot be decoded raises a critical box and leaves the previous picture, its
    // path and its box as they were.
    open_photo(broken);
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_EQ(prompts.messages.back().title, "Lỗi đọc ảnh");
    EXPECT_EQ(prompts.messages.back().text, "Không thể đọc tệp hình ảnh:\n" + broken);
    EXPECT_EQ(prompts.messages.back().icon, QMessageBox::Critical);
    EXPECT_EQ(dialog->image_path(), plain_photo);
    EXPECT_EQ(canvas->crop_box(), cv::Rect(45, 60, 510, 680));
    EXPECT_EQ(dialog->working_picture().size(), cv::Size(600, 800));
}

TEST_F(PortraitDialogTest, TurnsAddUpAndDetectAgain)
{
    open_photo(plain_photo);
    // In BGR order the quadrants start with red at the top left; each turn is checked by which
    // quadrant lands there.
    const auto top_left = [&] { return dialog->working_picture().at<cv::Vec3b>(0, 0); };
    const cv::Vec3b red(0, 0, 255), blue(255, 0, 0), yellow(0, 255, 255);
    EXPECT_EQ(top_left(), red);

    button("btn_rotate_right")->click();   // clockwise: the bottom-left quadrant comes to the top
    EXPECT_EQ(dialog->working_picture().size(), cv::Size(800, 600));
    EXPECT_EQ(top_left(), blue);
    // After a turn the box is recomputed for the swapped 800 x 600 size.
    EXPECT_EQ(dialog->findChild<InteractiveCropCanvas *>()->crop_box(), centred_portrait_box(cv::Size(800, 600)));
    button("btn_rotate_right")->click();
    EXPECT_EQ(top_left(), yellow);
    button("btn_rotate_left")->click();
    button("btn_rotate_left")->click();
    EXPECT_EQ(top_left(), red);
    button("btn_rotate_180")->click();
    EXPECT_EQ(top_left(), yellow);
    EXPECT_EQ(dialog->working_picture().size(), cv::Size(600, 800));
}

TEST_F(PortraitDialogTest, TheMouseAndTheButtonsKeepTheBoxInsideAtThreeByFour)
{
    InteractiveCropCanvas *canvas = dialog->findChild<InteractiveCropCanvas *>();
    int changes = 0;
    // Counts cropChanged signals, which the mouse fires but the buttons do not.
    QObject::connect(canvas, &InteractiveCropCanvas::cropChanged, canvas, [&] { ++changes; });
    // Before a photo the mouse and the buttons do nothing.
    drag(canvas, QPointF(100, 100), QPointF(150, 150));
    button("btn_zoom_in")->click();
    EXPECT_EQ(canvas->crop_box(), cv::Rect(0, 0, 300, 400));
    EXPECT_EQ(changes, 0);

    open_photo(plain_photo);
    // The output is set to own size so that lbl_crop_info follows the box.
    dialog->findChild<QComboBox *>("combo_output")->setCurrentIndex(3);   // the size line shows the box
    const cv::Mat &image = dialog->working_picture();
    const QRectF display = canvas->get_image_display_rect();
    ASSERT_GT(display.width(), 100);
    EXPECT_NEAR(display.center().x(), canvas->width() / 2.0, 1);

    // Drag inside the box far past the corner: it stops at the edge with its size.
    QRectF shown = canvas->image_to_canvas_rect(canvas->crop_box());
    // The box clamps at the far corner with its size kept: 600 − 510 = 90 and 800 − 680 = 120.
    drag(canvas, shown.center(), shown.center() + QPointF(2000, 2000));
    EXPECT_EQ(canvas->crop_box(), cv::Rect(90, 120, 510, 680));
    EXPECT_EQ(changes, 2);   // one per mouse step
    drag(canvas, canvas->image_to_canvas_rect(canvas->crop_box()).center(), QPointF(-2000, -2000));
    EXPECT_EQ(canvas->crop_box(), cv::Rect(0, 0, 510, 680));

    // The handle: far left stops at 100 x 133, far right at the image's edges.
    shown = canvas->image_to_canvas_rect(canvas->crop_box());
    // A press 4 pixels past the bottom-right corner still grabs the handle. Shrinking stops at a
    // width of 100, with 133 high by truncation.
    drag(canvas, shown.bottomRight() + QPointF(4, 4), shown.bottomRight() + QPointF(-3000, 0));
    EXPECT_EQ(canvas->crop_box(), cv::Rect(0, 0, 100, 133));
    EXPECT_EQ(dialog->findChild<QLabel *>("lbl_crop_info")->text(), "Kích thước file cắt: 100 x 133 px (Tỷ lệ 3:4 gốc)");
    shown = canvas->image_to_canvas_rect(canvas->crop_box());
    // Moves the box toward the bottom right so that widening it next meets the bottom edge first,
    // while the top-left corner stays put.
    drag(canvas, shown.center(), shown.center() + QPointF(display.width() * 0.6, display.height() * 0.7));
    const cv::Rect moved = canvas->crop_box();
    shown = canvas->image_to_canvas_rect(moved);
    drag(canvas, shown.bottomRight(), shown.bottomRight() + QPointF(3000, 0));
    EXPECT_EQ(canvas->crop_box().x, moved.x);
    EXPECT_EQ(canvas->crop_box().y, moved.y);
    EXPECT_EQ(canvas->crop_box().y + canvas->crop_box().height, 800);   // the bottom edge limits it
    EXPECT_TRUE(inside(canvas->crop_box(), image));
    EXPECT_TRUE(three_by_four(canvas->crop_box()));

    // A press outside the box moves nothing.
    const cv::Rect before = canvas->crop_box();
    const int steps = changes;
    // (2, 2) lies outside the box, which now sits near the bottom right.
    drag(canvas, QPointF(2, 2), QPointF(60, 60));
    EXPECT_EQ(canvas->crop_box(), before);
    EXPECT_EQ(changes, steps);

    // The buttons: every press leaves the box inside at 3:4, and no cropChanged.
    for (const char *name : {"btn_zoom_in", "btn_zoom_in", "btn_move_up", "btn_move_down", "btn_move_down",
                             "btn_zoom_in", "btn_zoom_out", "btn_zoom_in", "btn_zoom_in", "btn_zoom_in"}) {
        button(name)->click();
        EXPECT_TRUE(inside(canvas->crop_box(), image)) << name;
        EXPECT_TRUE(three_by_four(canvas->crop_box())) << name;
    }
    EXPECT_EQ(changes, steps);
    EXPECT_EQ(dialog->findChild<QLabel *>("lbl_crop_info")->text(), QStringLiteral("Kích thước file cắt: %1 x %2 px (Tỷ lệ 3:4 gốc)")
                                                 .arg(canvas->crop_box().width)
                                                 .arg(canvas->crop_box().height));
}

TEST_F(PortraitDialogTest, SavesA300DpiJpegOfTheChosenSizeAndJournalsIt)
{
    // With no photo the export stops at a toast before any file dialog, so the queued answer is
    // cleared to keep the next open from taking it.
    export_as(QStringLiteral("bỏ qua"));   // no photo yet: a toast, no file dialog
    EXPECT_TRUE(toasts(*dialog).contains("⚠️ Vui lòng chọn 1 tệp hình ảnh trước khi xuất!"));
    EXPECT_TRUE(prompts.file_requests.isEmpty());
    prompts.files.clear();

    open_photo(face_photo);
    dialog->findChild<QCheckBox *>("chk_auto_open")->setChecked(true);
    // With auto-open on, the saved path is expected in opened_paths.
    export_as(QStringLiteral("ảnh thẻ"));   // typed without an ending: ".jpg" is added
    ASSERT_EQ(prompts.file_requests.size(), 2);
    const prompts::FileRequest &asked = prompts.file_requests[1];
    EXPECT_EQ(asked.kind, prompts::FileDialogKind::SaveFile);
    EXPECT_EQ(asked.caption, "Lưu Ảnh Thẻ 3x4 Thành Phẩm");
    EXPECT_EQ(asked.filter, "Hình ảnh JPG (*.jpg)");
    EXPECT_FALSE(asked.confirm_overwrite);   // asked after the ending is added
    // The suggested name lies in the photo's folder: AnhThe_3x4_, then 8 digits, an underscore and
    // 6 digits.
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(dir.path()) +
                                   "/AnhThe_3x4_[0-9]{8}_[0-9]{6}\\.jpg$")
                    .match(asked.directory)
                    .hasMatch())
        << asked.directory.toStdString();

    const QString saved = folder().filePath(QStringLiteral("ảnh thẻ.jpg"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const QByteArray jpeg = testutil::read_file(saved);
    ASSERT_FALSE(jpeg.isEmpty());
    EXPECT_LE(jpeg.size(), 5000000);
    const photofix::JpegHeader header = photofix::read_jpeg_header(jpeg);
    ASSERT_TRUE(header.ok);
    ASSERT_GE(header.segments.size(), 2u);
    // By the JFIF layout, the APP0 payload holds its units byte at offset 7 (1, dots per inch)
    // followed by two densities of 0x012C = 300.
    EXPECT_EQ(header.segments[0].marker, 0xE0);
    EXPECT_EQ(header.segments[0].payload.mid(0, 5), QByteArray("JFIF\0", 5));
    EXPECT_EQ(header.segments[0].payload.mid(7, 5), QByteArray("\x01\x01\x2C\x01\x2C", 5));   // dpi, 300 x 300
    // An APP1 segment follows the JFIF one.
    EXPECT_EQ(header.segments[1].marker, 0xE1);
    EXPECT_EQ(read_image_bgr(saved).size(), cv::Size(480, 640));
    // Only the saved file is added; no temporary is left beside it.
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList({"chân dung.png", "phong_canh.png", "ảnh thẻ.jpg"}));

    // The entry names the file without its folder, and counts one photo.
    ASSERT_FALSE(logger.logs.empty());
    EXPECT_EQ(logger.logs[0].event_type, ActivityType::PASSPORT_PHOTO);
    EXPECT_EQ(logger.logs[0].description, "Cắt thành công ảnh thẻ 3x4 tại: ảnh thẻ.jpg");
    EXPECT_EQ(logger.logs[0].count, 1);
    EXPECT_EQ(prompts.opened_paths, QStringList({saved}));
    EXPECT_TRUE(toasts(host).contains("🎉 Đã xuất ảnh thẻ 3x4 thành phẩm thành công!"));
}

TEST_F(PortraitDialogTest, OwnSizeKeepsTheCutOut)
{
    open_photo(plain_photo);
    dialog->findChild<QComboBox *>("combo_output")->setCurrentIndex(3);
    export_as(QStringLiteral("goc.JPEG"));   // an ending in any letter case is kept
    // Own size writes the 510 x 680 centred box uncut by any rescale.
    EXPECT_EQ(read_image_bgr(folder().filePath(QStringLiteral("goc.JPEG"))).size(), cv::Size(510, 680));
}

TEST_F(PortraitDialogTest, ReplacesAFileOnlyAfterTheQuestionAboutTheFileWritten)
{
    open_photo(face_photo);
    const QString old = folder().filePath(QStringLiteral("cu.jpg"));
    testutil::write_file(old, QByteArray("OLD"));
    // A file named exactly as typed shows that the question and the write concern "cu.jpg" only,
    // never "cu".
    const QString bare = folder().filePath(QStringLiteral("cu"));   // a file named as typed, without ending
    testutil::write_file(bare, QByteArray("BARE"));

    // No: the dialog is asked again (cancelled here); nothing is written.
    prompts.answer_standard(QMessageBox::No);
    export_as(QStringLiteral("cu"));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, "Tệp 'cu.jpg' đã tồn tại.\nBạn có muốn thay thế tệp này không?");
    // No is the default button, so dismissing the box keeps the file.
    EXPECT_EQ(prompts.messages[0].default_standard, QMessageBox::No);
    EXPECT_EQ(prompts.file_requests.size(), 3);   // open, save, save again
    // The repeated save dialog starts at the suffixed path.
    EXPECT_EQ(prompts.file_requests[2].directory, old);
    EXPECT_EQ(testutil::read_file(old), "OLD");
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(logger.logs.empty());

    // Yes: replaced through a temporary, the file as typed untouched, nothing else left.
    prompts.answer_standard(QMessageBox::Yes);
    export_as(QStringLiteral("cu"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(read_image_bgr(old).size(), cv::Size(480, 640));
    EXPECT_EQ(testutil::read_file(bare), "BARE");
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList({"chân dung.png", "cu", "cu.jpg", "phong_canh.png"}));
}

TEST_F(PortraitDialogTest, AFailedSaveLeavesNoFileAndKeepsTheDialog)
{
    open_photo(face_photo);
    const QStringList before = testutil::list_dir(dir.path());
    // A folder bearing the chosen name is never replaced.
    ASSERT_TRUE(folder().mkdir(QStringLiteral("thu_muc.jpg")));
    prompts.answer_standard(QMessageBox::Yes);
    export_as(QStringLiteral("thu_muc.jpg"));
    // A folder that does not exist.
    export_as(QStringLiteral("khong_co/anh.jpg"));

    // Only messages titled as export errors are counted: exactly one from each failed save.
    QStringList errors;
    for (const prompts::Message &m : prompts.messages)
        if (m.title == "Lỗi xuất file") {
            EXPECT_TRUE(m.text.startsWith("Lỗi trong quá trình xuất ảnh:\n")) << m.text.toStdString();
            errors << m.text;
        }
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList(before) << "thu_muc.jpg");
    EXPECT_TRUE(testutil::list_dir(folder().filePath("thu_muc.jpg")).isEmpty());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(logger.logs.empty());
    // The face box from opening is unchanged by both failures.
    EXPECT_EQ(dialog->findChild<InteractiveCropCanvas *>()->crop_box(), cv::Rect(250, 67, 195, 261));
}

TEST_F(PortraitDialogTest, OpensTheBatchToolWithItsJournal)
{
    UserActivityLogger *seen = nullptr;
    QWidget *parent = nullptr;
    // The handler records the batch dialog's logger and parent, then rejects it so the click
    // returns.
    when_modal<BatchPassportPhotoDialog>([&](BatchPassportPhotoDialog *batch) {
        seen = batch->logger();
        parent = batch->parentWidget();
        batch->reject();
    });
    dialog->findChild<QPushButton *>("btn_batch")->click();
    EXPECT_EQ(seen, &logger);
    EXPECT_EQ(parent, dialog);
}

TEST_F(PortraitDialogTest, NoTextIsCut)
{
    open_photo(face_photo);
    // Pumped again so the layout after loading the photo settles before clipped text is measured.
    pump();
    EXPECT_EQ(describe(find_clipped_text(dialog)), QString());
}

}  // namespace
