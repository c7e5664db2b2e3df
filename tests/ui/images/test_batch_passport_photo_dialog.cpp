/*
 * Tests the batch 3x4 cut-out dialog from choosing a folder to the files it writes. The fixture
 * builds the dialog over a host widget, with a temporary folder and home, scripted prompts and an
 * activity logger. choose_folder queues a folder for the scripted file dialog and clicks browse,
 * which scans the folder and fills the table; the run button then cuts each listed photo into an
 * output folder. The tests read results straight after each click, so they rely on the scan and
 * the run finishing within it. Stops are injected by reacting to progress bar value changes.
 */
#include "services/user_prefs_activity.h"
#include "support/image_fixtures.h"
#include "support/photo_fixtures.h"
#include "support_gui/gui_helpers.h"
#include "support_gui/text_clipping.h"
#include "photo/portrait_photo_engine.h"
#include "ui/images/batch_passport_photo_dialog.h"
#include "widgets/toast_notification.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

using namespace guitest;

namespace {

// Table columns by index; column 0 is not used here.
enum { COL_NAME = 1, COL_FACE = 2, COL_RATIO = 3, COL_EXPORT = 4 };

class BatchPortraitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.resize(1200, 800);
        // The dialog gets &logger, so each run's log entry can be read back. Its parent is host,
        // so toasts on the host can be told apart from toasts on the dialog.
        dialog = new BatchPassportPhotoDialog(&logger, &host);
        dialog->show();
    }
    // Deleting the dialog here also removes it from host's children, so host's destructor does not
    // free it again.
    void TearDown() override { delete dialog; }

    QString photos() const { return dir.filePath(QStringLiteral("Chi bộ 3")); }
    QString photo(const QString &name) const { return QDir(photos()).filePath(name); }
    // Each name gets image bytes by its extension only, PNG for ".png" and JPEG otherwise.
    // "notes.txt" and "scan.tif" therefore hold JPEG data, which shows that the scan filters by
    // extension, not by content.
    void make_photos(const QStringList &plain_names)
    {
        ASSERT_TRUE(QDir().mkpath(photos()));
        for (const QString &name : plain_names)
            testutil::write_file(photo(name), name.endsWith(".png") ? imgfix::png(imgfix::quadrants(300, 400))
                                                                    : imgfix::jpeg(imgfix::quadrants(300, 400)));
    }
    // The scripted file dialog returns the queued folder; an empty string acts as a cancelled
    // choice.
    void choose_folder(const QString &folder)
    {
        prompts.files.push_back({folder});
        dialog->findChild<QPushButton *>("btn_browse")->click();
    }
    // Returns -1 when no row has the name. cell then yields "(no row)", so a missing row fails the
    // comparison instead of dereferencing null.
    int row_of(const QString &name) const
    {
        for (int r = 0; r < dialog->findChild<QTableWidget *>("table_photos")->rowCount(); ++r)
            if (dialog->findChild<QTableWidget *>("table_photos")->item(r, COL_NAME) && dialog->findChild<QTableWidget *>("table_photos")->item(r, COL_NAME)->text() == name)
                return r;
        return -1;
    }
    QString cell(const QString &name, int column) const
    {
        const int r = row_of(name);
        return r < 0 ? QStringLiteral("(no row)") : dialog->findChild<QTableWidget *>("table_photos")->item(r, column)->text();
    }
    // Output folders are matched by prefix, since the rest of the name changes from second to
    // second.
    QStringList output_folders() const
    {
        return QDir(photos()).entryList({QStringLiteral("AnhThe_3x4_ThanhPham_*")}, QDir::Dirs);
    }

    QTemporaryDir dir;
    TempHome home;
    ScriptedPrompts prompts;
    UserActivityLogger logger;
    QWidget host;
    BatchPassportPhotoDialog *dialog = nullptr;
};

TEST_F(BatchPortraitTest, CutsEveryPhotoOfTheFolderAndTellsWhichFailed)
{
    // Five files are listed: a.jpg, a.png, canh.bmp.png, the uppercase ".PNG" copy and the
    // unreadable hỏng.jpg. notes.txt, scan.tif and con/sau.jpg in the subfolder are not.
    make_photos({"a.jpg", "a.png", "canh.bmp.png", "notes.txt", "scan.tif"});
    ASSERT_TRUE(QFile::copy(photofix::astronaut_path(), photo(QStringLiteral("Đảng viên.PNG"))));
    testutil::write_file(photo(QStringLiteral("hỏng.jpg")), QByteArray("not a picture at all"));
    ASSERT_TRUE(QDir().mkpath(photo(QStringLiteral("con"))));
    testutil::write_file(photo(QStringLiteral("con/sau.jpg")), imgfix::jpeg(imgfix::quadrants(300, 400)));

    EXPECT_FALSE(dialog->findChild<QPushButton *>("btn_run")->isEnabled());
    EXPECT_TRUE(dialog->findChild<QProgressBar *>("progress_bar")->isHidden());
    choose_folder(photos());
    ASSERT_EQ(prompts.file_requests.size(), 1);
    EXPECT_EQ(prompts.file_requests[0].kind, prompts::FileDialogKind::Directory);
    EXPECT_EQ(prompts.file_requests[0].caption, "Chọn thư mục chứa tệp ảnh chụp cần cắt 3x4 hàng loạt");
    EXPECT_EQ(dialog->findChild<QLineEdit *>("txt_input_folder")->text(), photos());
    // Choosing the folder already fixes the output folder inside it, before any run.
    EXPECT_TRUE(dialog->written_folder().startsWith(photo(QStringLiteral("AnhThe_3x4_ThanhPham_"))));

    // One level only; .tif and other files are not taken.
    ASSERT_EQ(dialog->findChild<QTableWidget *>("table_photos")->rowCount(), 5);
    ASSERT_EQ(dialog->photos().size(), 5u);
    EXPECT_EQ(dialog->findChild<QLabel *>("lbl_status")->text(), "🎉 Đã quét thành công 5 tệp ảnh. Sẵn sàng đóng gói hàng loạt!");
    // Only the real portrait has a face found. The quadrant pictures and the unreadable file fall
    // back to the centred frame, and the unreadable file's tooltip names it.
    EXPECT_EQ(cell("Đảng viên.PNG", COL_FACE), "✅ Đã tìm thấy khuôn mặt");
    EXPECT_EQ(cell("a.jpg", COL_FACE), "⚠️ Khung màu đỏ tự động căn giữa");
    EXPECT_EQ(cell("hỏng.jpg", COL_FACE), "⚠️ Khung màu đỏ tự động căn giữa");
    const QString unread = dialog->findChild<QTableWidget *>("table_photos")->item(row_of("hỏng.jpg"), COL_FACE)->toolTip();
    EXPECT_TRUE(unread.contains("hỏng.jpg")) << "the scan says why the photo was not read: " << unread.toStdString();
    EXPECT_EQ(cell("a.png", COL_RATIO), "3 : 4 (Chuẩn)");
    EXPECT_EQ(cell("a.png", COL_EXPORT), "Chờ xuất...");
    EXPECT_TRUE(dialog->findChild<QPushButton *>("btn_run")->isEnabled());

    // The run completes within the click. The bar reaches 5 of 5, but the unreadable file fails,
    // so 4 of 5 are exported.
    dialog->findChild<QPushButton *>("btn_run")->click();
    EXPECT_FALSE(dialog->findChild<QPushButton *>("btn_run")->isEnabled());
    EXPECT_EQ(dialog->findChild<QProgressBar *>("progress_bar")->value(), 5);
    EXPECT_EQ(dialog->findChild<QProgressBar *>("progress_bar")->maximum(), 5);
    EXPECT_EQ(dialog->findChild<QLabel *>("lbl_status")->text(), "🎉 Đã hoàn tất cắt xuất 4/5 tệp ảnh thẻ 3x4!");
    EXPECT_EQ(cell("hỏng.jpg", COL_EXPORT), "❌ Lỗi xuất file");
    const QString why = dialog->findChild<QTableWidget *>("table_photos")->item(row_of("hỏng.jpg"), COL_EXPORT)->toolTip();
    EXPECT_TRUE(why.contains("hỏng.jpg")) << why.toStdString();
    for (const char *name : {"a.jpg", "a.png", "canh.bmp.png", "Đảng viên.PNG"})
        EXPECT_EQ(cell(name, COL_EXPORT), "✅ Hoàn tất 3x4") << name;

    // The two a's share a name: the second takes "_001"; nothing else is written.
    const QString out = dialog->written_folder();
    // Every output is JPEG, so a.jpg and a.png collide on one name. Only the last extension is
    // dropped, as canh.bmp_3x4.jpg shows.
    EXPECT_EQ(output_folders().size(), 1);
    EXPECT_EQ(testutil::list_dir(out),
              QStringList({"a_3x4.jpg", "a_3x4_001.jpg", "canh.bmp_3x4.jpg", "Đảng viên_3x4.jpg"}));
    // Each file stays under 5,000,000 bytes at 480 × 640, and its first header segment carries the
    // fixed bytes checked below.
    for (const QString &name : testutil::list_dir(out)) {
        const QByteArray jpeg = testutil::read_file(QDir(out).filePath(name));
        EXPECT_LE(jpeg.size(), 5000000);
        EXPECT_EQ(read_image_bgr(QDir(out).filePath(name)).size(), cv::Size(480, 640)) << name.toStdString();
        const photofix::JpegHeader header = photofix::read_jpeg_header(jpeg);
        ASSERT_TRUE(header.ok);
        EXPECT_EQ(header.segments[0].payload.mid(7, 5), QByteArray("\x01\x01\x2C\x01\x2C", 5));
    }

    // One log entry per run, counting only exported photos and naming the folder by its last name.
    ASSERT_EQ(logger.logs.size(), 1u);
    EXPECT_EQ(logger.logs[0].event_type, ActivityType::BATCH_PASSPORT_PHOTO);
    EXPECT_EQ(logger.logs[0].description, "Cắt hàng loạt 4 tệp ảnh thẻ 3x4 trong thư mục: Chi bộ 3");
    EXPECT_EQ(logger.logs[0].count, 4);
    // The output folder is opened once after the run.
    EXPECT_EQ(prompts.opened_paths, QStringList({out}));
    // On the dialog, which stays open over the window it came from.
    EXPECT_TRUE(toasts(*dialog).contains("🎉 Đã hoàn tất cắt xuất 4 tệp ảnh thẻ 3x4!"));
    EXPECT_TRUE(toasts(host).isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    // An empty description means no label text was found clipped after the run.
    EXPECT_EQ(describe(find_clipped_text(dialog)), QString());

    // Choosing the folder again: the output folder is not listed, a new run replaces nothing.
    const std::map<QString, QByteArray> first_run = testutil::snapshot_tree(out);
    dialog->findChild<QComboBox *>("combo_output")->setCurrentIndex(3);   // the cut-out's own size
    choose_folder(photos());
    EXPECT_EQ(dialog->findChild<QTableWidget *>("table_photos")->rowCount(), 5);
    dialog->findChild<QPushButton *>("btn_run")->click();
    // Both choices may fall in one second and share the folder: the new files then take numbered names.
    for (const auto &[name, bytes] : first_run)
        EXPECT_EQ(testutil::read_file(QDir(out).filePath(name)), bytes) << name.toStdString();
    // New files are those in any output folder except the first run's names in a shared folder.
    // With size index 3, the portrait comes out at 195 × 261 and the others at
    // centred_portrait_box's size for 300 × 400.
    QStringList new_files;
    for (const QString &folder : output_folders())
        for (const QString &name : testutil::list_dir(photo(folder)))
            if (!(photo(folder) == out && first_run.count(name)))
                new_files << QDir(photo(folder)).filePath(name);
    ASSERT_EQ(new_files.size(), 4);
    for (const QString &path : new_files)
        EXPECT_EQ(read_image_bgr(path).size(), path.contains("Đảng viên") ? cv::Size(195, 261)
                                                                          : centred_portrait_box({300, 400}).size())
            << path.toStdString();
}

TEST_F(BatchPortraitTest, AFolderWithoutPhotosListsNothing)
{
    // Only unlisted file types: the status warns on an amber background and the run stays
    // disabled.
    make_photos({"scan.tif", "notes.txt"});
    choose_folder(photos());
    EXPECT_EQ(dialog->findChild<QLabel *>("lbl_status")->text(), "⚠️ Thư mục chọn không chứa tệp hình ảnh (.jpg, .png, .bmp) nào!");
    EXPECT_TRUE(dialog->findChild<QLabel *>("lbl_status")->styleSheet().contains("#FFFBEB"));
    EXPECT_EQ(dialog->findChild<QTableWidget *>("table_photos")->rowCount(), 0);
    EXPECT_FALSE(dialog->findChild<QPushButton *>("btn_run")->isEnabled());
    // A cancelled folder dialog changes nothing.
    choose_folder(QString());
    // source_folder keeps the earlier choice.
    EXPECT_EQ(dialog->source_folder(), photos());
}

TEST_F(BatchPortraitTest, TheScanAndTheRunStopWhenAsked)
{
    make_photos({"1.png", "2.png", "3.png", "4.png"});
    // Stopped scan: nothing listed, nothing to run.
    QMetaObject::Connection stop_at =
        QObject::connect(dialog->findChild<QProgressBar *>("progress_bar"), &QProgressBar::valueChanged, dialog, [&](int v) {
            if (v == 2)
                dialog->findChild<QPushButton *>("btn_stop")->click();
        });
    EXPECT_TRUE(dialog->findChild<QPushButton *>("btn_stop")->isHidden());
    choose_folder(photos());
    // A stopped scan lists none of the photos it analysed and hides the stop button again.
    EXPECT_EQ(dialog->findChild<QLabel *>("lbl_status")->text(), "⏹ Đã dừng quét thư mục (2/4 tệp ảnh đã phân tích).");
    EXPECT_EQ(dialog->findChild<QTableWidget *>("table_photos")->rowCount(), 0);
    EXPECT_FALSE(dialog->findChild<QPushButton *>("btn_run")->isEnabled());
    EXPECT_TRUE(dialog->findChild<QPushButton *>("btn_stop")->isHidden());
    // Disconnecting keeps this handler from stopping the later scans.
    QObject::disconnect(stop_at);

    // Stopped run: the photo under way when asked and those after it are left.
    choose_folder(photos());
    ASSERT_EQ(dialog->findChild<QTableWidget *>("table_photos")->rowCount(), 4);
    // Stop is pressed when the bar reaches 3, so two photos are written and two remain "Chờ
    // xuất...".
    stop_at = QObject::connect(dialog->findChild<QProgressBar *>("progress_bar"), &QProgressBar::valueChanged, dialog, [&](int v) {
        if (v == 3)
            dialog->findChild<QPushButton *>("btn_stop")->click();
    });
    dialog->findChild<QPushButton *>("btn_run")->click();
    QObject::disconnect(stop_at);
    EXPECT_EQ(dialog->findChild<QLabel *>("lbl_status")->text(), "⏹ Đã dừng: đã cắt xuất 2/4 tệp ảnh thẻ 3x4 (2 tệp chưa xử lý).");
    // The toast tells the stop as the status line does, under the stop's mark.
    ASSERT_EQ(toasts(*dialog).size(), 1);
    EXPECT_EQ(toasts(*dialog).last(), "⏹ Đã dừng: đã cắt xuất 2/4 tệp ảnh thẻ 3x4 (2 tệp chưa xử lý).");
    EXPECT_FALSE(toasts(*dialog).last().contains("hoàn tất"));
    const auto shown = dialog->findChildren<ToastNotification *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last()->findChild<QLabel *>("toast_icon")->text(), "⏹");
    EXPECT_EQ(testutil::list_dir(dialog->written_folder()).size(), 2);
    int waiting = 0;
    for (int r = 0; r < 4; ++r)
        waiting += dialog->findChild<QTableWidget *>("table_photos")->item(r, COL_EXPORT)->text() == "Chờ xuất..." ? 1 : 0;
    EXPECT_EQ(waiting, 2);
    // The log counts only the two exported photos.
    ASSERT_EQ(logger.logs.size(), 1u);
    EXPECT_EQ(logger.logs[0].count, 2);
    // After the stop the browse button is enabled again for another choice.
    EXPECT_TRUE(dialog->findChild<QPushButton *>("btn_browse")->isEnabled());

    // Closing the window during a run stops it, then closes.
    choose_folder(photos());
    const auto folder_files = [&] { return testutil::list_dir(dialog->written_folder()).size(); };
    // The new choice may reuse the first folder, so the file count before the run is the baseline.
    const auto written_before = folder_files();   // both runs may share the folder within one second
    stop_at = QObject::connect(dialog->findChild<QProgressBar *>("progress_bar"), &QProgressBar::valueChanged, dialog, [&](int v) {
        if (v == 1)
            dialog->reject();
    });
    dialog->findChild<QPushButton *>("btn_run")->click();
    QObject::disconnect(stop_at);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(folder_files(), written_before);   // stopped before the first photo
}

}  // namespace

namespace {

// A folder of camera photos as a person numbers them, written in an order of its own.
TEST_F(BatchPortraitTest, AScanListsThePhotosInNaturalOrderAndKeepsTheWindowsSizeAndCentre)
{
    // Names that mix case, numbers of different lengths and a long name with diacritics.
    make_photos({"Ảnh 10.jpg", "Ảnh 2.jpg", "IMG_20240315_093012_Chân dung Đảng viên Nguyễn Thị Thanh Hương.jpg",
                 "Ảnh 1.png", "ảnh 3.jpg", "Ảnh 21.jpg"});
    const QRect before = dialog->geometry();
    choose_folder(photos());
    // Lets pending layout and resize events run before the geometry is compared.
    QApplication::processEvents();
    QStringList order;
    for (const ScannedPhoto &p : dialog->photos())
        order << p.filename;
    // Numbers compare by value (2 < 10 < 21) and case is ignored, so "ảnh 3" sits between "Ảnh 2"
    // and "Ảnh 10". The name starting with "IMG" comes before every "Ảnh" name.
    EXPECT_EQ(order, QStringList({"IMG_20240315_093012_Chân dung Đảng viên Nguyễn Thị Thanh Hương.jpg", "Ảnh 1.png",
                                  "Ảnh 2.jpg", "ảnh 3.jpg", "Ảnh 10.jpg", "Ảnh 21.jpg"}));
    auto *table = dialog->findChild<QTableWidget *>("table_photos");
    // The table rows follow the same order as photos().
    for (int r = 0; r < order.size(); ++r)
        EXPECT_EQ(table->item(r, COL_NAME)->text(), order[r]) << r;
    // The stop button shown during the scan and the longer status took no width the window did not have.
    EXPECT_EQ(dialog->size(), before.size());
    EXPECT_EQ(dialog->geometry().center(), before.center());
}

}  // namespace
