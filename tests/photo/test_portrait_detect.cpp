/*
 * Tests the portrait crop engine from box arithmetic up to real photographs. Parameter tables
 * check how a face rectangle and ratio become a three-by-four box kept inside the image, and the
 * centred fallback box. Scripted detectors, passed to detect_face_crop_box in place of cascades,
 * check the order of grey images and detectors tried and the stop at the first faces. The last
 * groups load the cascade files, run the real detectors on fixed photographs and check image
 * decoding, special files included.
 */
#include "photo/portrait_photo_engine.h"
#include "support/helpers.h"
#include "support/photo_fixtures.h"

#include <QDir>
#include <QFile>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace {

// --- Box arithmetic ---

struct FaceBoxCase {
    const char *name;
    cv::Rect face;
    cv::Size image;
    double ratio;
    cv::Rect expected;
};

class PortraitBoxFromFace : public ::testing::TestWithParam<FaceBoxCase> {};

TEST_P(PortraitBoxFromFace, MatchesTheFramingRules)
{
    const FaceBoxCase &c = GetParam();
    const cv::Mat photo(c.image, CV_8UC3, cv::Scalar::all(0));
    // The detector ignores the image and always reports the face from the table, so only the
    // framing arithmetic is under test.
    const FaceDetector finds_the_face = [&](const cv::Mat &, cv::Size) { return std::vector<cv::Rect>{c.face}; };
    const FaceCropResult r = detect_face_crop_box(photo, c.ratio, {finds_the_face});
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.box, c.expected);
    const cv::Rect &b = r.box;
    EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.width <= c.image.width && b.y + b.height <= c.image.height)
        << "box leaves the image";
}

// Expected boxes are about three wide by four tall, and a lower ratio gives a larger box around
// the same face: 1066 by 1422 at 0.54, 885 by 1181 at 0.65, 799 by 1066 at 0.72.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortraitBoxFromFace,
    ::testing::Values(
        FaceBoxCase{"standard", {1200, 1000, 600, 600}, {3000, 4000}, 0.65, {1057, 762, 885, 1181}},
        FaceBoxCase{"wider", {1200, 1000, 600, 600}, {3000, 4000}, 0.54, {967, 747, 1066, 1422}},
        FaceBoxCase{"tighter", {1200, 1000, 600, 600}, {3000, 4000}, 0.72, {1100, 769, 799, 1066}},
        FaceBoxCase{"top_edge", {400, 20, 200, 200}, {1000, 1500}, 0.65, {353, 0, 294, 393}},
        FaceBoxCase{"taller_than_photo", {200, 100, 400, 400}, {800, 600}, 0.65, {105, 0, 450, 600}},
        // Right and bottom edges: pushed back inside.
        FaceBoxCase{"bottom_right", {900, 1400, 100, 100}, {1000, 1500}, 0.65, {853, 1304, 147, 196}},
        // Left edge: x = trunc(-23.5) = -23, clamped to 0.
        FaceBoxCase{"left_edge", {0, 500, 100, 100}, {1000, 1500}, 0.65, {0, 461, 147, 196}},
        // Wider than a narrow photo: full width, height from it.
        FaceBoxCase{"wider_than_photo", {0, 300, 200, 200}, {200, 1000}, 0.65, {0, 221, 200, 266}},
        FaceBoxCase{"tiny", {2, 2, 5, 5}, {10, 10}, 0.65, {1, 1, 6, 9}},
        FaceBoxCase{"one_pixel", {0, 0, 1, 1}, {1, 1}, 0.65, {0, 0, 0, 1}}),
    [](const auto &info) { return std::string(info.param.name); });

struct CentredCase {
    const char *name;
    cv::Size image;
    cv::Rect expected;
};

class CentredPortraitBox : public ::testing::TestWithParam<CentredCase> {};

TEST_P(CentredPortraitBox, IsCentredThreeByFour)
{
    EXPECT_EQ(centred_portrait_box(GetParam().image), GetParam().expected);
}

// Each box is three by four and centred: for the narrow 600 by 1500 image the 540 by 720 box
// starts at (600 − 540) / 2 = 30 and (1500 − 720) / 2 = 390.
INSTANTIATE_TEST_SUITE_P(Cases, CentredPortraitBox,
                         ::testing::Values(CentredCase{"tall", {3000, 4000}, {225, 300, 2550, 3400}},
                                           CentredCase{"narrow", {600, 1500}, {30, 390, 540, 720}},
                                           CentredCase{"small", {10, 10}, {2, 1, 6, 8}},
                                           CentredCase{"one_pixel", {1, 1}, {0, 0, 0, 0}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ChooseLargestFace, LargestWinsThenTopmostThenLeftmostWhateverTheOrder)
{
    // b and c have the same area as the top-left a; d is larger and listed last.
    const cv::Rect a{100, 100, 50, 50}, b{300, 100, 50, 50}, c{50, 200, 25, 100};
    std::vector<cv::Rect> faces{c, b, a};
    // Sorting by x gives the first order of three distinct x values, so next_permutation with the
    // same comparison walks all six orderings.
    std::sort(faces.begin(), faces.end(), [](auto &l, auto &r) { return l.x < r.x; });
    do {
        // All three have area 2500; a beats c by lying higher and beats b by lying further left.
        EXPECT_EQ(choose_largest_face(faces), a);
    } while (std::next_permutation(faces.begin(), faces.end(), [](auto &l, auto &r) { return l.x < r.x; }));

    const cv::Rect d{400, 400, 51, 50};
    // d is 51 by 50, area 2550, so the larger area wins before any tie-break.
    EXPECT_EQ(choose_largest_face({a, b, c, d}), d);
}

TEST(PortraitBoxFromFaceRatio, NonPositiveRatioIsRefused)
{
    // NaN is listed as well, since it compares false with zero either way.
    for (const double ratio : {0.0, -0.65, std::nan("")})
        EXPECT_THROW(portrait_box_from_face({10, 10, 50, 50}, {300, 400}, ratio), std::invalid_argument) << ratio;
}

// --- The detection sequence, with injected detectors ---

struct DetectorCall {
    // Which scripted detector ran, a copy of the grey image it got, and the minimum face size it
    // was asked for.
    int detector;
    cv::Mat grey;
    cv::Size min_size;
};

// A detector that records its calls and answers from a script, one answer per call.
FaceDetector scripted(int id, std::vector<DetectorCall> &log, std::vector<std::vector<cv::Rect>> answers)
{
    // The answers sit behind a shared pointer so every copy of the returned std::function draws
    // from one queue; log is captured by reference and must outlive the detector.
    auto remaining = std::make_shared<std::vector<std::vector<cv::Rect>>>(std::move(answers));
    return [id, &log, remaining](const cv::Mat &grey, cv::Size min_size) {
        // clone keeps the recorded pixels independent of the caller's buffer.
        log.push_back({id, grey.clone(), min_size});
        if (remaining->empty())
            return std::vector<cv::Rect>{};
        auto next = remaining->front();
        remaining->erase(remaining->begin());
        return next;
    };
}

TEST(DetectFaceCropBox, TriesGreyImagesInOrderAndStopsAtTheFirstFaces)
{
    const cv::Mat photo = photofix::noise_image(1001, 757);
    std::vector<DetectorCall> calls;
    const cv::Rect small{100, 100, 120, 120}, large{500, 300, 200, 200};
    // First detector finds nothing; the second finds faces in the adaptive-equalised image.
    const std::vector<FaceDetector> detectors{
        scripted(1, calls, {}),
        scripted(2, calls, {{}, {small, large}}),
        scripted(3, calls, {{{1, 1, 400, 400}}}),
    };
    // Detector 1 has no answers and finds nothing on all three grey images; detector 2 finds
    // nothing on plain grey and both faces on the CLAHE image, so detector 3 is never called.
    const FaceCropResult r = detect_face_crop_box(photo, 0.65, detectors);

    EXPECT_TRUE(r.found);
    // Of the two faces, the larger 200 by 200 one frames the box.
    EXPECT_EQ(r.box, portrait_box_from_face(large, photo.size(), 0.65));

    cv::Mat grey, clahe, equalised;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    // The expected images are rebuilt with the same steps: plain grey, CLAHE with clip limit 2 on
    // an 8 by 8 grid, and global histogram equalisation.
    cv::createCLAHE(2.0, {8, 8})->apply(grey, clahe);
    cv::equalizeHist(grey, equalised);
    const std::vector<std::pair<int, cv::Mat>> expected{
        {1, grey}, {1, clahe}, {1, equalised}, {2, grey}, {2, clahe}};
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].detector, expected[i].first);
        // An infinity norm of zero means the detector saw exactly these pixels.
        EXPECT_EQ(cv::norm(calls[i].grey, expected[i].second, cv::NORM_INF), 0);
        EXPECT_EQ(calls[i].min_size, cv::Size(80, 60));  // 8 % of 1001 x 757, truncated
    }
}

TEST(DetectFaceCropBox, NoFacesGiveTheCentredBox)
{
    const cv::Mat photo = photofix::noise_image(600, 1500);
    std::vector<DetectorCall> calls;
    // The default-constructed FaceDetector in the middle is empty and is passed over rather than
    // called.
    const FaceCropResult r =
        detect_face_crop_box(photo, 0.65, {scripted(1, calls, {}), FaceDetector{}, scripted(2, calls, {})});
    EXPECT_FALSE(r.found);
    // The fallback equals the centred box worked out for the narrow case above.
    EXPECT_EQ(r.box, cv::Rect(30, 390, 540, 720));
    EXPECT_EQ(calls.size(), 6u);  // every grey image with both usable detectors

    const FaceCropResult none = detect_face_crop_box(photo, 0.65, {});
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.box, cv::Rect(30, 390, 540, 720));
}

TEST(DetectFaceCropBox, EmptyImageGivesTheFixedBoxWithoutDetecting)
{
    std::vector<DetectorCall> calls;
    // An empty image returns before any detector runs and gets a fixed 100 by 133 box at the
    // origin instead of a centred one.
    const FaceCropResult r = detect_face_crop_box(cv::Mat(), 0.65, {scripted(1, calls, {{{0, 0, 5, 5}}})});
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.box, cv::Rect(0, 0, 100, 133));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(detect_face_crop_box(cv::Mat()).box, cv::Rect(0, 0, 100, 133));
}

// --- Cascade files ---

TEST(FaceCascades, EveryCascadeIsFoundInTheResourceFolder)
{
    // Each listed cascade must be found under a resources folder and load into a usable detector;
    // an unknown name gives an empty path.
    for (const char *name : FACE_CASCADE_FILES) {
        const QString path = find_face_cascade_file(QString::fromLatin1(name));
        EXPECT_TRUE(path.endsWith(QStringLiteral("/resources/") + name)) << path.toStdString();
        EXPECT_TRUE(load_face_cascade(path)) << name;
    }
    EXPECT_TRUE(find_face_cascade_file(QStringLiteral("no_such_cascade.xml")).isEmpty());
}

TEST(FaceCascades, BadFilesAreSkippedWithoutException)
{
    QTemporaryDir dir;
    // A real cascade supplies the bytes for the truncated case and for the copy with an unusual
    // name.
    const QByteArray real = testutil::read_file(find_face_cascade_file(FACE_CASCADE_FILES[0]));
    ASSERT_FALSE(real.isEmpty());
    const std::vector<std::pair<const char *, QByteArray>> bad{
        {"empty.xml", QByteArray()},
        {"garbage.xml", QByteArrayLiteral("\x00\xff not xml at all <<<")},
        {"truncated.xml", real.left(real.size() / 3)},
        {"not_a_cascade.xml", "<?xml version=\"1.0\"?>\n<opencv_storage><x>1</x></opencv_storage>\n"},
    };
    for (const auto &[name, bytes] : bad) {
        testutil::write_file(dir.filePath(name), bytes);
        FaceDetector detector;
        // Loading must not throw and must return an empty FaceDetector, which the detection loop
        // passes over.
        EXPECT_NO_THROW(detector = load_face_cascade(dir.filePath(name))) << name;
        EXPECT_FALSE(detector) << name;
    }
    EXPECT_FALSE(load_face_cascade(dir.filePath("missing.xml")));
    EXPECT_FALSE(load_face_cascade(QString()));

    // A usable cascade after skipped ones still finds the face; one with an
    // unusual path too.
    const QString odd = dir.filePath(QStringLiteral("khuôn mặt.xml"));
    testutil::write_file(odd, real);
    // The garbage file gives an empty detector first in the list, and detection still succeeds
    // through the second.
    const std::vector<FaceDetector> detectors{load_face_cascade(dir.filePath("garbage.xml")), load_face_cascade(odd)};
    EXPECT_TRUE(detect_face_crop_box(photofix::astronaut(), 0.65, detectors).found);
}

// --- Real photographs, with the process's cascades ---

TEST(DetectFaceCropBoxPhoto, AstronautPortrait)
{
    const cv::Mat photo = photofix::astronaut();
    ASSERT_EQ(photo.size(), cv::Size(512, 512));

    // The whole photograph: the first pass (first cascade, plain grey) lists the
    // face (175, 64, 100, 100) and a larger false face (281, 119, 133, 133) at the
    // model shuttle; the largest one frames the box.
    const FaceCropResult whole = detect_face_crop_box(photo);
    EXPECT_TRUE(whole.found);
    // Checked both through portrait_box_from_face and as literal numbers, so a change in either
    // the framing or the detection shows.
    EXPECT_EQ(whole.box, portrait_box_from_face({281, 119, 133, 133}, photo.size(), 0.65));
    EXPECT_EQ(whole.box, cv::Rect(250, 67, 195, 261));

    // The head and shoulders alone: the box frames the face with hair and neck.
    const cv::Mat head = photo(cv::Rect(100, 0, 200, 300));
    const FaceCropResult r = detect_face_crop_box(head);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.box, cv::Rect(53, 28, 144, 192));
    const cv::Rect face_in_head{75, 64, 100, 100};
    // The crop starts at x = 100, so the face at (175, 64) sits at (75, 64) here; an unchanged
    // intersection shows the whole face lies inside the box.
    EXPECT_EQ(r.box & face_in_head, face_in_head);

    const FaceCropResult wider = detect_face_crop_box(head, 0.54);
    EXPECT_TRUE(wider.found);
    EXPECT_GT(wider.box.area(), r.box.area());
    // A lower ratio gives a larger box that contains the 0.65 box.
    EXPECT_EQ(wider.box & r.box, r.box);
}

TEST(DetectFaceCropBoxPhoto, SameBoxWhateverTheThreadCount)
{
    const cv::Mat photo = photofix::astronaut();
    // The current thread count is saved and restored at the end so later tests keep the usual
    // setting.
    const int threads = cv::getNumThreads();
    const cv::Rect reference = detect_face_crop_box(photo).box;
    for (int n : {1, 3, 8}) {
        cv::setNumThreads(n);
        for (int run = 0; run < 2; ++run)
            EXPECT_EQ(detect_face_crop_box(photo).box, reference) << n << " threads";
    }
    cv::setNumThreads(threads);
}

TEST(DetectFaceCropBoxPhoto, FlatTinyAndUndecodableImagesGetTheCentredBox)
{
    const cv::Mat flat(800, 600, CV_8UC3, cv::Scalar(128, 128, 128));
    const FaceCropResult r = detect_face_crop_box(flat);
    EXPECT_FALSE(r.found);
    // No face on the flat 600 by 800 image: the 510 by 680 box starts at (600 − 510) / 2 = 45 and
    // (800 − 680) / 2 = 60.
    EXPECT_EQ(r.box, cv::Rect(45, 60, 510, 680));

    for (const cv::Size size : {cv::Size(1, 1), cv::Size(5, 3), cv::Size(30, 30)}) {
        const cv::Mat tiny = photofix::noise_image(size.width, size.height);
        FaceCropResult t;
        // Tiny images, down to one pixel, must not throw and get the centred box of their own
        // size.
        EXPECT_NO_THROW(t = detect_face_crop_box(tiny));
        EXPECT_FALSE(t.found);
        EXPECT_EQ(t.box, centred_portrait_box(size));
    }

    QTemporaryDir dir;
    testutil::write_file(dir.filePath("broken.jpg"), QByteArrayLiteral("\xFF\xD8\xFF\xE0 this is not a photo"));
    const cv::Mat undecodable = read_image_bgr(dir.filePath("broken.jpg"));
    EXPECT_TRUE(undecodable.empty());
    // A file that does not decode gives an empty image, which takes the fixed 100 by 133 box
    // rather than a centred one.
    EXPECT_EQ(detect_face_crop_box(undecodable).box, cv::Rect(0, 0, 100, 133));
}

TEST(ReadImageBgr, DecodesAnyPathAsColourAndRefusesBadFiles)
{
    QTemporaryDir dir;
    // Non-ASCII letters, spaces and # in the name check that the path reaches the decoder intact.
    const QString odd = dir.filePath(QStringLiteral("ảnh chân dung #1.png"));
    ASSERT_TRUE(QFile::copy(photofix::astronaut_path(), odd));
    const cv::Mat img = read_image_bgr(odd);
    EXPECT_EQ(img.size(), cv::Size(512, 512));
    EXPECT_EQ(img.type(), CV_8UC3);

    testutil::write_file(dir.filePath("empty.png"), QByteArray());
    testutil::write_file(dir.filePath("text.png"), QByteArray("hello"));
    EXPECT_TRUE(read_image_bgr(dir.filePath("empty.png")).empty());
    EXPECT_TRUE(read_image_bgr(dir.filePath("text.png")).empty());
    EXPECT_TRUE(read_image_bgr(dir.filePath("missing.png")).empty());
    // Empty, non-image and missing files and a folder all give an empty image.
    EXPECT_TRUE(read_image_bgr(dir.path()).empty());  // a folder

    // Devices and FIFOs: refused at once with the reason, never read or waited on.
    const QString fifo = dir.filePath("fifo.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &special : {fifo, QStringLiteral("/dev/zero")}) {
        // decode_photo_bgr returns an error code and message with the empty image; /dev/zero is a
        // character device whose reads never end.
        const DecodedPhoto photo = decode_photo_bgr(special);
        EXPECT_TRUE(photo.image.empty());
        EXPECT_EQ(photo.code, ErrorCode::NotAFile);
        EXPECT_TRUE(photo.error.endsWith(": không phải tệp thông thường")) << photo.error.toStdString();
    }
}

}  // namespace
