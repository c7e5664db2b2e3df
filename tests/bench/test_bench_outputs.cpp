// velmoran-bench's own files: the generated samples are written as the program
// writes its outputs, and its inputs are read as the program reads them.

#include "base/native_names.h"
#include "support/damaged_fixtures.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"
#include "support/scan_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the bench with the given home and checks its exit code. The stdout is parsed with
// exceptions turned off, so output that is not JSON comes back as a discarded value instead of
// throwing out of the test.
nlohmann::json run_bench(const QStringList &args, const QString &home, int expected_exit)
{
    const testutil::RunResult r = testutil::run(testutil::bench_bin(), args, home);
    // The failure message carries the arguments, stdout and stderr, so a wrong exit code shows
    // what the bench printed.
    EXPECT_EQ(r.exit_code, expected_exit) << args.join(' ').toStdString() << r.out.toStdString()
                                          << r.err.toStdString();
    // Exactly one JSON document is expected on stdout; anything else, such as a second line of
    // text, makes the parse fail.
    return nlohmann::json::parse(r.out.toStdString(), nullptr, false);
}

// The generators as their tests call them; OUT is the first argument.
const QStringList kGenerators[] = {
    {"genscan", "OUT", "--pages", "1", "--dpi", "50"},
    {"booklet-sample", "OUT", "2", "--dpi", "20"},
};

// Replaces the OUT placeholder at index 1 of a kGenerators entry. Example: {"genscan", "OUT",
// "--pages", ...} with out = dir/link.pdf becomes {"genscan", "dir/link.pdf", "--pages", ...}.
// Every entry must have at least two arguments.
QStringList with_output(QStringList args, const QString &out)
{
    args[1] = out;
    return args;
}

TEST(BenchOutputs, SamplesNeverWriteThroughLinksFoldersOrFifos)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath("kept.txt");
    testutil::write_file(kept, QByteArray("the user's file"));
    ASSERT_EQ(::symlink(QFile::encodeName(kept).constData(), QFile::encodeName(dir.filePath("link.pdf")).constData()), 0);
    // dangling.pdf points at a name that does not exist; following it would create nowhere.pdf,
    // which the listing compare would catch.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("nowhere.pdf")).constData(),
                        QFile::encodeName(dir.filePath("dangling.pdf")).constData()),
              0);
    // A FIFO named like a PDF; opening it for writing with no reader blocks, so the run must
    // refuse it rather than open it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.pdf")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.pdf"));
    // Taken after every trap is in place; each refused run must leave this listing as it was,
    // temporaries included.
    const QStringList before = testutil::list_dir(dir.path());

    for (const QStringList &generator : kGenerators) {
        for (const char *name : {"link.pdf", "dangling.pdf", "pipe.pdf", "folder.pdf"}) {
            // Every generator meets every trap name and must exit 1 with "cannot write" in its
            // error.
            const nlohmann::json j = run_bench(with_output(generator, dir.filePath(name)), dir.path(), 1);
            EXPECT_NE(j.value("error", std::string()).find("cannot write"), std::string::npos) << name;
        }
        EXPECT_EQ(testutil::read_file(kept), QByteArray("the user's file"));
        // Equal listings mean no temporary or half-written sample was left beside the traps.
        EXPECT_EQ(testutil::list_dir(dir.path()), before) << generator[0].toStdString();

        // A free name gets the whole sample.
        const QString fresh = dir.filePath(generator[0] + ".pdf");
        run_bench(with_output(generator, fresh), dir.path(), 0);
        // Both ends are checked: the header at the start and, after trimming trailing whitespace,
        // the end marker, so a cut-off file fails.
        EXPECT_TRUE(testutil::read_file(fresh).startsWith("%PDF-"));
        EXPECT_TRUE(testutil::read_file(fresh).trimmed().endsWith("%%EOF"));
        // Removed so the next generator's listing compare still equals before.
        QFile::remove(fresh);
    }
}

// Sizes no sample needs are refused before anything is drawn (a picture of
// terabytes would end the run with an abort).
TEST(BenchOutputs, SampleSettingsOutOfRangeAreRefused)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.pdf");
    // Each entry has one setting out of range: a huge dpi, a quality of 500, or a page count of 0.
    const QStringList refused[] = {
        {"genscan", out, "--pages", "1", "--dpi", "100000"},
        {"genscan", out, "--pages", "1", "--dpi", "50", "--quality", "500"},
        {"genscan", out, "--pages", "0"},
        {"booklet-sample", out, "1", "--dpi", "100000"},
        {"booklet-sample", out, "0"},
    };
    for (const QStringList &args : refused)
        EXPECT_TRUE(run_bench(args, dir.path(), 1).contains("error")) << args.join(' ').toStdString();
    // An empty folder shows that no refused run created out.pdf, not even partly.
    EXPECT_TRUE(testutil::list_dir(dir.path()).isEmpty());
}

TEST(BenchOutputs, InputsThatAreNoFileOrFolderFailWithAMessage)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("rules.json");
    // A FIFO given as the rules file must fail with a message rather than block while reading it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString plain = dir.filePath("plain.pdf");
    testutil::write_file(plain, make_text_pdf({"PAGE 1"}));
    const QString locked = dir.filePath("locked.pdf");
    testutil::write_file(locked, encrypted_pdf());
    const struct {
        QStringList args;
        std::string error;
    } cases[] = {
        {{"catalogue", pipe}, "cannot read " + pipe.toStdString() + ": "},
        {{"catalogue", dir.path()}, "cannot read " + dir.path().toStdString() + ": "},
        {{"catalogue", dir.filePath("missing.json")}, "cannot read " + dir.filePath("missing.json").toStdString()},
        {{"scan", dir.filePath("missing")}, "not a folder: " + dir.filePath("missing").toStdString()},
        {{"scan", pipe}, "not a folder: " + pipe.toStdString()},
        {{"ssim", plain, locked}, "password-protected: " + locked.toStdString()},
        {{"ssim", locked, plain}, "password-protected: " + locked.toStdString()},
    };
    for (const auto &c : cases) {
        const nlohmann::json j = run_bench(c.args, dir.path(), 1);
        // Only the first c.error.size() characters are compared. Cases ending in ": " therefore
        // accept any system reason after the colon, and the missing-file case accepts anything
        // after the path.
        EXPECT_EQ(j.value("error", std::string()).substr(0, c.error.size()), c.error) << j.dump();
    }
    // The runs only read, so the folder keeps exactly its three inputs.
    EXPECT_EQ(testutil::list_dir(dir.path()), (QStringList{"locked.pdf", "plain.pdf", "rules.json"}));
}

// Damaged inputs through every command that reads them: a clear failure that
// names the damaged page or picture, exit code 1, and nothing written.
TEST(BenchOutputs, DamagedInputsFailNamingWhatIsDamaged)
{
    QTemporaryDir dir;
    // Writes the bytes under name in dir and returns the full path, so each damaged input is made
    // in one line.
    const auto input = [&](const char *name, const std::string &bytes) {
        testutil::write_file(dir.filePath(name), bytes);
        return dir.filePath(name);
    };
    const QString deep = input("deep.pdf", damaged::deep_page_pdf(4, 2));
    const QString lost = input("lost.pdf", damaged::picture_lost_pdf());
    const QString count = input("count.pdf", damaged::lying_count_pdf());
    const QString png = input("anh.png", damaged::cut_png(33));
    QTemporaryDir images;   // pages to images keeps what it wrote before the damaged page
    const QString out = dir.filePath("out.pdf");
    const QStringList inputs = testutil::list_dir(dir.path());

    const auto s = [](const QString &q) { return q.toStdString(); };
    const std::string deep_fault = "trang bị hỏng: exception stack overflow!";
    const std::string deep_detail = "dữ liệu hỏng hoặc không đọc được (chi tiết: exception stack overflow!)";
    const std::string lost_fault = "trang bị hỏng: object out of range (8 0 R); xref size 8";
    const std::string broken =
        "dữ liệu hỏng hoặc không đọc được (chi tiết: broken page tree: it counts 1000000000 pages in a file of 5 objects)";
    const QStringList booklet = {"booklet", "IN", out, "--set", "allow_nonstandard_page_count=true"};
    const struct {
        QStringList args;   // IN stands for the input
        QString in;
        std::string message;
    } cases[] = {
        {booklet, deep, "Source page 2 of '" + s(deep) + "' is damaged: exception stack overflow!"},
        {{"pdf2img", "IN", images.path()}, deep, "Không đọc được trang 2 của tệp '" + s(deep) + "': " + deep_fault},
        {{"blank", "IN"}, deep, "Không vẽ được trang 2 '" + s(deep) + "': " + deep_fault},
        {{"pages", "IN", "--out", out}, deep, "Không vẽ được trang 2 '" + s(deep) + "': " + deep_fault},
        {{"compress", "IN", out}, deep, "Lỗi đọc trang: trang 2: " + deep_detail},
        {{"pagesizes", "IN"}, deep, "Lỗi đọc trang: trang 2: " + deep_detail},
        {booklet, lost, "Source page 2 of '" + s(lost) + "' is damaged: object out of range (8 0 R); xref size 8"},
        {{"pdf2img", "IN", images.path()}, lost, "Không vẽ được trang 2 '" + s(lost) + "': " + lost_fault},
        {{"blank", "IN"}, lost, "Không vẽ được trang 2 '" + s(lost) + "': " + lost_fault},
        {{"pages", "IN", "--out", out}, lost, "Không vẽ được trang 2 '" + s(lost) + "': " + lost_fault},
        {{"compress", "IN", out}, lost, "Lỗi đọc trang: trang 2 bị hỏng (object out of range (8 0 R); xref size 8)"},
        {booklet, count, "Cannot open the input PDF; it may be corrupt."},
        {{"pdf2img", "IN", images.path()}, count, "Không mở được tệp '" + s(count) + "': " + broken},
        {{"blank", "IN"}, count, "Không mở được tệp '" + s(count) + "': " + broken},
        {{"pages", "IN", "--out", out}, count, "Không mở được tệp '" + s(count) + "': " + broken},
        {{"compress", "IN", out}, count, "Lỗi đọc trang: " + broken},
        {{"pagesizes", "IN"}, count, "Lỗi đọc trang: " + broken},
        {{"img2pdf", out, "IN"}, png, "Không đọc được ảnh 'anh.png': ảnh bị hỏng hoặc thiếu dữ liệu: "},
    };
    for (const auto &c : cases) {
        QStringList args = c.args;
        // The anchored pattern replaces only an argument that is exactly IN, leaving arguments
        // such as the --set value untouched.
        args.replaceInStrings(QRegularExpression("^IN$"), c.in);
        SCOPED_TRACE(args.join(' ').toStdString());
        const nlohmann::json j = run_bench(args, dir.path(), 1);
        // Commands report either through "error" or through "summary"; whichever is present is the
        // text compared.
        const std::string message = j.contains("error") ? j.value("error", std::string()) : j.value("summary", "");
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << j.dump();
        // Checked after every case: no command leaves an out.pdf or any other file beside the
        // inputs.
        EXPECT_EQ(testutil::list_dir(dir.path()), inputs);
    }
    // The one image kept is lost.pdf's first page, written before its damaged page 2 stopped the
    // run.
    EXPECT_EQ(testutil::list_dir(images.path()), QStringList{"lost_Trang_001.jpg"});
}

// What the bench says of a folder, a FIFO, a device, a picture and damaged
// PDFs given as its input: what is wrong with which file (and page), MuPDF's
// text as the detail.
TEST(BenchOutputs, SpecialAndDamagedInputsAreNamedForWhatTheyAre)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("folder.pdf");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.pdf"));
    const QString fifo = dir.filePath("pipe.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.filePath("device.pdf");
    // A symbolic link to /dev/null with a .pdf name, so the input is a character device reached by
    // a PDF name.
    ASSERT_TRUE(QFile::link("/dev/null", device));
    const QString garbage = dir.filePath("garbage.pdf");
    // A header with no objects after it, which the cases expect to be reported as "no objects
    // found".
    testutil::write_file(garbage, std::string("%PDF-1.7\nno objects here\n"));
    PdfBuilder b;
    const int tree = b.reserve();
    const int page = b.add("<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox [0 0 200 200] >>");
    // The page tree claims two kids, but the second is object 99, which the builder never adds, so
    // page 2 has no page object.
    b.set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R 99 0 R] /Count 2 >>");
    const QString null_kid = dir.filePath("null_kid.pdf");
    // build_as_is is used so the file keeps the page tree as written, with the missing kid left in
    // place.
    testutil::write_file(null_kid, b.build_as_is(b.add("<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>")));
    const QString picture = dir.filePath("anh.jpg");   // a document MuPDF opens, but no PDF
    testutil::write_file(picture, scan_jpeg(64, 48, true, 90, 4));
    const QString damaged = "dữ liệu hỏng hoặc không đọc được (chi tiết: no objects found)";
    const QString out = dir.filePath("out");
    const struct {
        QStringList args;
        const char *key;
        QString text;
        const char *code;   // the failure's kind, beside its text
    } cases[] = {
        {{"pagesizes", folder}, "summary", "Lỗi đọc trang: là một thư mục, không phải tệp thường", "not_a_file"},
        {{"pagesizes", fifo}, "summary", "Lỗi đọc trang: là một FIFO, không phải tệp thường", "not_a_file"},
        {{"pagesizes", device}, "summary", "Lỗi đọc trang: là một thiết bị, không phải tệp thường", "not_a_file"},
        {{"booklet", folder, out + ".pdf"}, "error", "Input PDF is a folder, not a file.", "not_a_file"},
        {{"booklet", fifo, out + ".pdf"}, "error", "Input PDF is a FIFO, not a regular file.", "not_a_file"},
        {{"blank", fifo}, "error", "Không mở được tệp '" + fifo + "': là một FIFO, không phải tệp thường", "not_a_file"},
        {{"pagesizes", garbage}, "summary", "Lỗi đọc trang: " + damaged, "damaged"},
        {{"blank", garbage}, "error", "Không mở được tệp '" + garbage + "': " + damaged, "damaged"},
        {{"pdf2img", garbage, dir.path()}, "error", "Không mở được tệp '" + garbage + "': " + damaged, "damaged"},
        {{"compress", garbage, out + ".pdf"}, "error", "Lỗi đọc trang: " + damaged, "damaged"},
        {{"pagesizes", null_kid}, "summary",
         "Lỗi đọc trang: trang 2: dữ liệu hỏng hoặc không đọc được (chi tiết: page object missing)", "damaged"},
        {{"pages", picture, "--out", out + ".pdf"}, "error", "Không mở được tệp '" + picture + "': không phải tệp PDF",
         "bad_input"},
        {{"pdf2img", picture, dir.path()}, "error", "Không mở được tệp '" + picture + "': không phải tệp PDF",
         "bad_input"},
        {{"compress", dir.filePath("nope.pdf"), out + ".pdf"}, "error",
         "Không tìm thấy tệp '" + dir.filePath("nope.pdf") + "'", "file_system"},
    };
    // No exit code is checked here; each case is judged only by the text under its key and by the
    // "code" field.
    for (const auto &c : cases) {
        const testutil::RunResult r = testutil::run(testutil::bench_bin(), c.args, dir.path());
        // Bad output parses to a discarded value, whose lookups then fall back to the empty
        // strings used as defaults.
        const nlohmann::json j = nlohmann::json::parse(r.out.toStdString(), nullptr, false);
        EXPECT_EQ(QString::fromStdString(j.value(c.key, std::string())), c.text) << c.args.join(' ').toStdString();
        EXPECT_EQ(j.value("code", std::string()), c.code) << c.args.join(' ').toStdString();
    }
    // device.pdf is still listed as the link itself; the folder holds only the inputs, so no out
    // or out.pdf was written.
    EXPECT_EQ(testutil::list_dir(dir.path()),
              (QStringList{"anh.jpg", "device.pdf", "folder.pdf", "garbage.pdf", "null_kid.pdf", "pipe.pdf"}));
}

// Runs the bench with arguments given as bytes (QProcess would turn a name that
// is not UTF-8 into other bytes); its JSON line.
nlohmann::json run_bench_bytes(const QList<QByteArray> &args)
{
    // Each argument is wrapped in single quotes for the shell that popen starts. This passes its
    // bytes unchanged as long as no argument contains a single quote.
    QByteArray command = "'" + QFile::encodeName(testutil::bench_bin()) + "'";
    for (const QByteArray &a : args)
        command += " '" + a + "'";
    FILE *pipe = ::popen(command.constData(), "r");
    std::string out;
    char buf[4096];
    // fread returns 0 at end of stream, which ends the loop; the whole of stdout is collected
    // before parsing.
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
        out.append(buf, n);
    ::pclose(pipe);
    // The bench's stdout is parsed as one JSON document, without exceptions.
    return nlohmann::json::parse(out, nullptr, false);
}

// A path whose names are not UTF-8 reaches the file by its bytes; what the
// bench prints shows those bytes as U+FFFD.
TEST(BenchOutputs, PathsThatAreNotUtf8AreTakenByTheirBytes)
{
    QTemporaryDir dir;
    const testutil::RemoveTreeOnExit remove(dir.path());
    // The byte \xff cannot occur in UTF-8, so the folder's name is not valid UTF-8.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/12345678901\xff_B";
    // \xe9 followed by '.' is not valid UTF-8 either, so the file's own name fails to decode as
    // well.
    const QByteArray pdf = folder + "/03 caf\xe9.pdf";
    testutil::write_native_file(native::decode(pdf), make_text_pdf({"PAGE 1", "PAGE 2"}));

    EXPECT_EQ(run_bench_bytes({"pagesizes", pdf}).value("total_pages", 0), 2);
    EXPECT_EQ(run_bench_bytes({"firstpage", pdf}).value("width", 0), 1240);
    EXPECT_EQ(run_bench_bytes({"sizescan", folder}).value("valid", 0), 1);
    // Two pages at 20 dpi give two images, written into the folder with the non-UTF-8 name.
    EXPECT_EQ(run_bench_bytes({"pdf2img", pdf, folder, "--dpi", "20"}).value("images", 0), 2);
    const nlohmann::json compressed = run_bench_bytes({"compress", pdf, folder + "/n\xe9n.pdf"});
    EXPECT_TRUE(compressed.value("ok", false)) << compressed.dump();
    // The printed path must equal native::shown of the decoded bytes, the form in which invalid
    // bytes appear as U+FFFD.
    EXPECT_EQ(QString::fromStdString(compressed.value("output", std::string())),
              native::shown(native::decode(folder + "/n\xe9n.pdf")));
    // Names are compared as raw bytes. The images keep the PDF's stem bytes with a _Trang_NNN.jpg
    // suffix, and the compressed file keeps its own \xe9.
    EXPECT_EQ(testutil::native_names_in(native::decode(folder)),
              (QList<QByteArray>{"03 caf\xe9.pdf", "03 caf\xe9_Trang_001.jpg", "03 caf\xe9_Trang_002.jpg", "n\xe9n.pdf"}));

    // A file that does not exist, whose name is also not UTF-8; the error must still name it in
    // the shown form.
    const QByteArray missing = folder + "/m\xe9t.pdf";
    EXPECT_EQ(QString::fromStdString(run_bench_bytes({"blank", missing}).value("error", std::string())),
              "Không mở được tệp '" + native::shown(native::decode(missing)) + "': không tìm thấy tệp");
}

}  // namespace
