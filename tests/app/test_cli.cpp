// The console program run as a user runs it: a temporary HOME, real folders.

#include "support/helpers.h"
#include "support/preview_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

using testutil::list_dir;
using testutil::read_file;
using testutil::touch;

namespace {

// Terminal colour escape sequences as the program prints them. R resets, and c wraps text in a
// colour followed by R, so expected output is built piece by piece.
const std::string R = "\x1b[0m", B = "\x1b[1m", CY = "\x1b[1;36m", GR = "\x1b[1;32m", YE = "\x1b[1;33m",
                  RE = "\x1b[1;31m", WH = "\x1b[1;37m", GY = "\x1b[90m";

std::string c(const std::string &colour, const std::string &text) { return colour + text + R; }

class Cli : public ::testing::Test {
protected:
    // Each run is given home_'s path, so the stores and rules of each test land in a fresh folder.
    testutil::RunResult velmoran(const QStringList &args, const QByteArray &input = {})
    {
        return testutil::run(testutil::velmoran_bin(), args, home_.path(), input);
    }
    QString folder(const QStringList &files)
    {
        // Files go under work_/hs; mkpath also covers an empty list, so folder({}) still returns
        // an existing folder.
        for (const QString &f : files)
            touch(work_.filePath("hs/" + f));
        QDir().mkpath(work_.filePath("hs"));
        return work_.filePath("hs");
    }
    std::string out_of(const testutil::RunResult &r) { return r.out.toStdString(); }

    QTemporaryDir home_, work_;
};

// The settings lines a one-shot run prints before its preview. Only the folder and the two
// switches vary; the extension list is always the default here.
std::string settings_block(const std::string &folder, bool recursive, bool suffix)
{
    auto onoff = [](bool on) { return on ? c(GR, "BẬT") : c(GY, "TẮT"); };
    return "\n" + c(CY, "[+] Thư mục mục tiêu :") + " " + c(YE, folder) + "\n" + c(CY, "[+] Định dạng file   :") + " " +
           c(WH, "['.pdf']") + "\n" + c(CY, "[+] Quét thư mục con :") + " " + onoff(recursive) + "\n" +
           c(CY, "[+] Luôn hậu tố .1   :") + " " + onoff(suffix) + "\n\n";
}

TEST_F(Cli, HelpPrintsTheUsageBlock)
{
    const auto r = velmoran({"--help"});
    EXPECT_EQ(r.exit_code, 0);
    // The whole help text is compared exactly, including the blank lines before and after it.
    EXPECT_EQ(out_of(r),
              "\n=== HƯỚNG DẪN SỬ DỤNG LỆNH CLI VELMORAN (Velmoran) ===\n"
              "  Velmoran.exe --cli                            : Bật Menu tương tác trong CMD\n"
              "  Velmoran.exe -f \"D:\\HoSo\"                     : Xem trước (Preview) đổi tên trong thư mục\n"
              "  Velmoran.exe -f \"D:\\HoSo\" -e                  : Thực thi đổi tên ngay hàng loạt\n"
              "  Velmoran.exe -f \"D:\\HoSo\" -r -e               : Quét cả thư mục con và thực thi đổi tên\n"
              "  Velmoran.exe -f \"D:\\HoSo\" -u                  : Hoàn tác đợt đổi tên gần nhất\n\n");
    // Printing help creates no rules folder in home.
    EXPECT_FALSE(QFileInfo::exists(home_.filePath(".velmoran_rules")));
    // -h prints exactly what --help prints.
    EXPECT_EQ(velmoran({"-h"}).out, r.out);
}

// A console run loads Qt Core and the engines it uses, not the windows' libraries
// (Qt Gui and Widgets, OpenCV, and what those pull in): its start stays short.
TEST_F(Cli, ConsoleRunLoadsNoWindowLibraries)
{
    const QString dir = folder({"01 scan.pdf"});
    // LD_DEBUG=files makes the dynamic loader report each library it opens on standard error,
    // which the checks below search.
    const auto r = testutil::run(testutil::velmoran_bin(), {"-f", dir}, home_.path(), {}, {"LD_DEBUG=files"});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.err.contains("libQt6Core.so"));
    // None of the window-side libraries may appear among the opened files.
    for (const char *library : {"libQt6Gui.so", "libQt6Widgets.so", "libopencv_core.so", "libvelmoran_gui.so"})
        EXPECT_FALSE(r.err.contains(library)) << library;
}

// Without console arguments the windows come from their module: the main window is painted.
TEST_F(Cli, WindowsStartFromTheirModule)
{
    // The start probe and the offscreen platform let the window path run and exit without a
    // display; the test expects "painted" in its output.
    const auto r = testutil::run(testutil::velmoran_bin(), {}, home_.path(), {},
                                 {"VELMORAN_START_PROBE=1", "QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("\"painted\"")) << r.out.toStdString();
}

// In the windows' module MuPDF calls the program's own store keys, JPEG
// filter and image painter, not the library's functions of the same names.
TEST_F(Cli, WindowsUseTheProgramsStandInsForMuPDFsFunctions)
{
    // LD_BIND_NOW binds every symbol at load, and LD_DEBUG=bindings logs each binding, so each
    // function listed below is bound before the check.
    const auto r = testutil::run(testutil::velmoran_bin(), {}, home_.path(), {},
                                 {"VELMORAN_START_PROBE=1", "QT_QPA_PLATFORM=offscreen", "LD_BIND_NOW=1",
                                  "LD_DEBUG=bindings"});
    ASSERT_EQ(r.exit_code, 0);
    for (const char *symbol : {"pdf_store_item", "pdf_find_item", "pdf_remove_item", "pdf_empty_store",
                               "pdf_purge_locals_from_store", "fz_open_dctd", "fz_paint_image"}) {
        // Each symbol must be bound from the MuPDF library module to the definition in the
        // windows' library.
        const QRegularExpression bound(QStringLiteral("libvelmoran_mupdf\\.so \\[0\\] to \\S*libvelmoran_gui\\.so "
                                                      "\\[0\\]: normal symbol `%1'").arg(QLatin1String(symbol)));
        EXPECT_TRUE(bound.match(r.err).hasMatch()) << symbol;
    }
}

TEST_F(Cli, PreviewPrintsTableAndReport)
{
    // One name with a rule, one with an unknown code, one whose leading number is not taken as a
    // code, and a .txt that the default extension filter leaves out, so the report totals three.
    const QString dir = folder({"01 scan.pdf", "105 abc.pdf", "2023 bao cao.pdf", "Đơn.txt"});
    const auto r = velmoran({"-f", dir});
    EXPECT_EQ(r.exit_code, 0);
    // Names are padded to 40 code points and codes to three columns, and a name without a code
    // shows three blanks.
    const std::string expected =
        settings_block(dir.toStdString(), false, false) +
        c(CY, "------------------- DANH SÁCH XEM TRƯỚC (PREVIEW) -------------------") + "\n" +
        " [001] " + c(WH, "01 scan.pdf                             ") + " | Mã: " + c(YE, "01 ") + " | Mới: " +
        c(CY, "01.Ly_lich_nguoi_xin_vao_Dang.pdf            ") + " | Trạng thái: " + c(GR, "Sẵn sàng đổi") + "\n" +
        " [002] " + c(WH, "105 abc.pdf                             ") + " | Mã: " + c(YE, "105") + " | Mới: " +
        c(CY, "105 abc.pdf                                  ") + " | Trạng thái: " +
        c(YE, "Không có quy tắc cho mã [105]") + "\n" + " [003] " + c(WH, "2023 bao cao.pdf                        ") +
        " | Mã: " + c(YE, "   ") + " | Mới: " + c(CY, "2023 bao cao.pdf                             ") +
        " | Trạng thái: " + c(RE, "Không tìm thấy mã số ở đầu tên file") + "\n\n" + c(B, "[BÁO CÁO]") +
        " Tổng số: " + c(WH, "3") + " file | Sẵn sàng: " + c(GR, "1") + " | Chưa có quy tắc: " + c(YE, "1") + "\n\n" +
        c(YE, "[GỢI Ý] Đây là chế độ Xem trước (Preview). Thêm tham số '--execute' hoặc '-e' để thực thi đổi tên "
              "thực sự.") +
        "\n";
    EXPECT_EQ(out_of(r), expected);
    // A preview alone still writes the rules file into home.
    EXPECT_TRUE(QFile::exists(home_.filePath(".velmoran_rules/rules.json")));
}

TEST_F(Cli, ColumnsCountCodePointsAndLongNamesRunOn)
{
    const QString dir = folder({"01 Lý lịch đảng viên.pdf", "02 " + QString(50, u'x') + ".pdf", "04 😀.pdf"});
    // The third name is made from raw bytes, because two of them are not valid UTF-8 and could not
    // come from a QString.
    const QByteArray raw = QFile::encodeName(dir) + "/03 \xff\xfe.pdf";   // not UTF-8
    std::fclose(std::fopen(raw.constData(), "w"));
    const std::string out = out_of(velmoran({"-f", dir}));
    // 24 code points padded to 40, however many bytes they take.
    EXPECT_NE(out.find(c(WH, "01 Lý lịch đảng viên.pdf                ") + " | Mã: "), std::string::npos) << out;
    // At 57 code points this name is longer than 40, so it is printed whole with no padding.
    EXPECT_NE(out.find(c(WH, "02 " + std::string(50, 'x') + ".pdf") + " | Mã: "), std::string::npos);
    // Each byte that is not UTF-8 shows as U+FFFD, one code point.
    EXPECT_NE(out.find(c(WH, "03 \uFFFD\uFFFD.pdf" + std::string(31, ' ')) + " | Mã: "), std::string::npos) << out;
    // A name that is not UTF-8 is listed but marked as impossible to rename.
    EXPECT_NE(out.find(c(RE, "Tên file không phải UTF-8 hợp lệ, không thể đổi tên")), std::string::npos);
    // An emoji is two UTF-16 units but one code point.
    EXPECT_NE(out.find(c(WH, "04 😀.pdf" + std::string(32, ' ')) + " | Mã: "), std::string::npos) << out;
}

TEST_F(Cli, EmptyFolderSaysNothingFound)
{
    const QString dir = folder({});
    const std::string out = out_of(velmoran({"-f", dir}));
    // The empty-folder line comes straight after the header rule and before a report of zero.
    EXPECT_NE(out.find("-------------------" + R + "\n " + c(GY, "(Không tìm thấy file khớp định dạng trong thư mục)") + "\n\n" +
                       c(B, "[BÁO CÁO]") + " Tổng số: " + c(WH, "0")),
              std::string::npos)
        << out;
}

// The shown names of a preview's lines, each checked to carry its number
// (from 001, in order) and its name padded to width.
std::vector<std::string> preview_names(const std::string &out, size_t width)
{
    // Each line holding " | Mã: " is cut out from the newline before it; its start must be the
    // next three-digit number followed by the name colour.
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = out.find(" | Mã: ", at)) != std::string::npos) {
        const size_t begin = out.rfind('\n', at) + 1;
        const std::string line = out.substr(begin, at - begin);
        char number[16];
        std::snprintf(number, sizeof number, " [%03zu] ", names.size() + 1);
        const size_t name_at = std::strlen(number) + WH.size();
        EXPECT_EQ(line.substr(0, name_at), number + WH) << line;
        // The padded field lies between the colour and the reset; trimming trailing spaces gives
        // the shown name.
        const std::string padded = line.substr(name_at, line.size() - name_at - R.size());
        const std::string name = padded.substr(0, padded.find_last_not_of(' ') + 1);
        // Width in UTF-16 units: the field is exactly width long, or as long as the name when the
        // name is longer.
        EXPECT_EQ(QString::fromStdString(padded).size(), std::max(width, size_t(QString::fromStdString(name).size())));
        names.push_back(name);
        // Steps past this match so the next search finds the following line.
        at += 1;
    }
    return names;
}

// A tree whose root files fall between its subfolders: its lines are numbered
// in the order of their shown names, with and without subfolders, in the
// one-shot run, the menu and before a rename.
TEST_F(Cli, PreviewLinesOfRootFilesAmongSubfolders)
{
    const QString dir = folder({});
    previewfix::make_interleaved_tree(dir);
    // The report total is the number of names in the full interleaved order.
    const std::string total = std::to_string(previewfix::interleaved_order().size());

    const std::string deep = out_of(velmoran({"-f", dir, "-r"}));
    EXPECT_EQ(preview_names(deep, 40), previewfix::interleaved_order());
    EXPECT_NE(deep.find("\n\n" + c(B, "[BÁO CÁO]") + " Tổng số: " + c(WH, total) + " file | "), std::string::npos);
    // Without -r, only the root files are listed, in their own order.
    EXPECT_EQ(preview_names(out_of(velmoran({"-f", dir})), 40), previewfix::interleaved_root_order());

    // Menu input: 1 with the folder, 5 to scan subfolders, 2 to preview, 0 to quit; each blank
    // line answers a pause, as in the other menu tests.
    const QByteArray menu = "1\n" + dir.toUtf8() + "\n\n5\n\n2\n\n0\n";
    const std::string menu_out = out_of(velmoran({"--cli"}, menu));
    // The menu pads names to 38, not 40, and its report line uses a shorter label.
    EXPECT_EQ(preview_names(menu_out, 38), previewfix::interleaved_order());
    EXPECT_NE(menu_out.find("\n\n " + c(B, "[BÁO CÁO]") + " Tổng: " + c(WH, total) + " file | "), std::string::npos);

    // The preview printed before an execute run lists the same order.
    const std::string renamed = out_of(velmoran({"-f", dir, "-r", "-e"}));
    EXPECT_EQ(preview_names(renamed, 40), previewfix::interleaved_order());
}

TEST_F(Cli, ExecuteRenamesAndReportsEachFile)
{
    // 07.pdf and 07a.pdf map to the same new name. 07a comes later, so its rename fails and the
    // run exits 1.
    const QString dir = folder({"07.pdf", "07a.pdf", "05 x.pdf"});
    const auto r = velmoran({"-f", dir, "-e"});
    EXPECT_EQ(r.exit_code, 1);
    const std::string out = out_of(r);
    EXPECT_NE(out.find("\n\n" + c(GR, "---------------- TIẾN HÀNH ĐỔI TÊN HÀNG LOẠT (3 FILE) ----------------") + "\n" +
                       "  " + c(GR, "THÀNH CÔNG: [hs] '05 x.pdf' -> '05.QD_ket_nap_dang_vien.pdf'") + "\n" + "  " +
                       c(GR, "THÀNH CÔNG: [hs] '07.pdf' -> '07.QD_cong_nhan_dang_vien_chinh_thuc.pdf'") + "\n" + "  " +
                       RE + "LỖI: Không thể đổi tên '07a.pdf' -> '07.QD_cong_nhan_dang_vien_chinh_thuc.pdf': "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\n\n" + c(B, "=> KẾT QUẢ ĐỔI TÊN: Thành công 2 file, Lỗi 1 file.") + "\n"), std::string::npos);
    EXPECT_EQ(list_dir(dir),
              (QStringList{"05.QD_ket_nap_dang_vien.pdf", "07.QD_cong_nhan_dang_vien_chinh_thuc.pdf", "07a.pdf"}));
    // A console rename writes no file into the activity folder.
    EXPECT_EQ(list_dir(home_.filePath(".velmoran_activity")), QStringList{});
}

TEST_F(Cli, RecursiveExecuteWithSwapNames)
{
    // Folder a already holds a file named .1 by its rule, so its three files are numbered 1 to 3
    // among themselves; b's single file gets no suffix.
    folder({"a/02 a.pdf", "a/02 b.pdf", "a/02.Ly_lich_dang_vien.1.pdf", "b/01 x.pdf"});
    const auto r = velmoran({"-f", work_.filePath("hs"), "-r", "-e"});
    EXPECT_EQ(r.exit_code, 0) << out_of(r);
    EXPECT_EQ(list_dir(work_.filePath("hs/a")),
              (QStringList{"02.Ly_lich_dang_vien.1.pdf", "02.Ly_lich_dang_vien.2.pdf", "02.Ly_lich_dang_vien.3.pdf"}));
    EXPECT_EQ(list_dir(work_.filePath("hs/b")), QStringList{"01.Ly_lich_nguoi_xin_vao_Dang.pdf"});
    EXPECT_NE(out_of(r).find(c(GR, "BẬT")), std::string::npos);
    // A second run finds every name in place, reports nothing to rename, and still exits 0.
    const auto again = velmoran({"-f", work_.filePath("hs"), "-r", "-e"});
    EXPECT_NE(out_of(again).find("\n\n" + c(YE, "[!] Không có file nào cần đổi tên.") + "\n"), std::string::npos);
    EXPECT_EQ(again.exit_code, 0);
}

TEST_F(Cli, UndoAloneFindsNoHistory)
{
    // With no history, undo prints only its block and exits 0.
    const auto r = velmoran({"-u"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(out_of(r), c(YE, "------------------- THỰC THI HOÀN TÁC (UNDO) -------------------") + "\n" +
                             "   Không có lịch sử để hoàn tác.\n\n" +
                             c(B, "=> Kết quả Hoàn tác: Phục hồi 0 file, Lỗi 0 file.") + "\n");
    const QString dir = folder({"01 a.pdf"});
    const auto with_folder = velmoran({"-f", dir, "-u", "-e"});
    // With a folder, the same block follows the settings lines, and -e renames nothing.
    EXPECT_EQ(out_of(with_folder), settings_block(dir.toStdString(), false, false) + out_of(r));
    EXPECT_EQ(list_dir(dir), QStringList{"01 a.pdf"});
}

TEST_F(Cli, MissingFolderExitsOne)
{
    const auto r = velmoran({"-f", work_.filePath("none")});
    EXPECT_EQ(r.exit_code, 1);
    // A folder that does not exist is reported on standard output and ends the run with exit code
    // 1.
    EXPECT_EQ(out_of(r), "\n" + c(RE, "[✖ LỖI] Thư mục '" + work_.filePath("none").toStdString() +
                                          "' không tồn tại hoặc không hợp lệ.") +
                             "\n");
}

// Output that cannot be written (here a full disk) is a failure the caller can see.
TEST_F(Cli, OutputThatCannotBeWrittenExitsOne)
{
    const QString dir = folder({"01 a.pdf"});
    for (const QStringList &args : {QStringList{"--help"}, QStringList{"-f", dir}}) {
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_.path());
        proc.setProcessEnvironment(env);
        // /dev/full makes every write to standard output fail with ENOSPC.
        proc.setStandardOutputFile("/dev/full");
        proc.start(testutil::velmoran_bin(), args);
        ASSERT_TRUE(proc.waitForFinished(30000));
        EXPECT_EQ(proc.exitCode(), 1) << args.join(' ').toStdString();
        // The failure is reported on standard error with the system's text for the error.
        EXPECT_EQ(proc.readAllStandardError().toStdString(),
                  "LỖI: Không ghi được kết quả ra đầu ra chuẩn: No space left on device\n");
    }
}

TEST_F(Cli, MalformedCommandLinesExitTwo)
{
    struct Row {
        QStringList args;
        const char *error;
    };
    // Each malformed line prints the usage line and one error on standard error, prints nothing on
    // standard output, and exits 2.
    const std::vector<Row> rows = {
        {{"-f"}, "argument -f/--folder: expected one argument"},
        {{"--folder", "-e"}, "argument -f/--folder: expected one argument"},
        {{"--ext"}, "argument --ext: expected one argument"},
        {{"--c"}, "ambiguous option: --c could match --cli, --console"},
        {{"--e", "x"}, "ambiguous option: --e could match --execute, --ext"},
        {{"--execute=1"}, "argument -e/--execute: ignored explicit argument '1'"},
    };
    for (const Row &row : rows) {
        const auto r = velmoran(row.args);
        EXPECT_EQ(r.exit_code, 2) << row.error;
        EXPECT_EQ(r.err.toStdString(), "usage: velmoran [-h] [-f FOLDER] [-e] [-u] [-r] [-s] [--ext EXT] [-c]\n"
                                       "velmoran: error: " +
                                           std::string(row.error) + "\n");
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(Cli, OptionSpellingsAndIgnoredArguments)
{
    // Prefixes, "=" values, clusters and stray arguments.
    const std::vector<std::pair<QStringList, const char *>> spellings = {
        {{"--fold", "%1", "--exe", "stray", "--unknown"}, "01.Ly_lich_nguoi_xin_vao_Dang.pdf"},
        {{"--folder=%1", "-se"}, "01.Ly_lich_nguoi_xin_vao_Dang.1.pdf"},
        {{"-f%1", "-e", "--s"}, "01.Ly_lich_nguoi_xin_vao_Dang.1.pdf"},
    };
    int n = 0;
    for (const auto &[pattern, renamed] : spellings) {
        const QString dir = work_.filePath(QStringLiteral("s%1").arg(++n));
        touch(dir + "/01 a.pdf");
        QStringList args;
        for (const QString &a : pattern)
            args << QString(a).replace("%1", dir);
        const auto r = velmoran(args);
        EXPECT_EQ(r.exit_code, 0) << args.join(' ').toStdString() << out_of(r);
        EXPECT_EQ(list_dir(dir), QStringList{renamed}) << args.join(' ').toStdString();
    }
    const QString dir = folder({"01 a.pdf", "02 b.jpg"});
    // Extensions are split on commas, trimmed and kept in their case, and empty pieces are
    // dropped, so both files match.
    const auto ext = velmoran({"-f", dir, "--ext", " .jpg , ,.PDF "});
    EXPECT_NE(out_of(ext).find(c(WH, "['.jpg', '.PDF']")), std::string::npos);
    EXPECT_NE(out_of(ext).find("Tổng số: " + c(WH, "2")), std::string::npos);
}

TEST_F(Cli, GuiOptionsAloneStartTheWindowNotTheConsole)
{
    // Options that start no console action, including an empty -f value, start the window.
    for (const QStringList &args : {QStringList{"-s"}, QStringList{"--ext", ".jpg"}, QStringList{"-f", ""}}) {
        QTemporaryDir home;
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        proc.setProcessEnvironment(env);
        proc.start(testutil::velmoran_bin(), args);
        // The main window opens its stores once the splash is done.
        QElapsedTimer timer;
        timer.start();
        // Polls until the main window has created the preferences folder, for at most 20 seconds.
        while (!QFileInfo::exists(home.filePath(".velmoran_prefs")) && timer.elapsed() < 20000)
            proc.waitForFinished(50);
        // Still running means the window stayed open, unlike a console run, which exits on its
        // own.
        EXPECT_EQ(proc.state(), QProcess::Running) << args.join(' ').toStdString();
        EXPECT_TRUE(QFileInfo::exists(home.filePath(".velmoran_prefs"))) << args.join(' ').toStdString();
        proc.kill();
        proc.waitForFinished(5000);
        // Nothing is printed on standard output on the window path.
        EXPECT_TRUE(proc.readAllStandardOutput().isEmpty()) << args.join(' ').toStdString();
    }
}

TEST_F(Cli, MenuFromAPipeRenamesAndUndoes)
{
    const QString dir = folder({"01 a.pdf", "86dh.pdf"});
    // 2 before any folder gives the warning; then 1 with a quoted folder, 2 previews, 3 with y
    // renames, 4 with yes undoes, 5 and 6 switch the two options, and 0 quits.
    const QByteArray input = "2\n\n1\n\"" + dir.toUtf8() + "\"\n\n2\n\n3\ny\n\n4\nyes\n\n5\n\n6\n\n0\n";
    const auto r = velmoran({"--cli"}, input);
    EXPECT_EQ(r.exit_code, 0);
    const std::string out = out_of(r);
    for (const std::string &piece : {
             "\n " + c(YE, "[!] Vui lòng chọn thư mục nguồn trước (Lựa chọn 1).") + "\n",
             " " + c(GR, "[✔ THÀNH CÔNG] Đã nhận diện thư mục: " + dir.toStdString()) + "\n",
             "\n" + c(CY, "------------------- KẾT QUẢ XEM TRƯỚC (LIVE PREVIEW) -------------------") + "\n",
             " [001] " + c(WH, "01 a.pdf                              ") + " | Mã: " + c(YE, "01 ") + " | Mới: " +
                 c(CY, "01.Ly_lich_nguoi_xin_vao_Dang.pdf         ") + " | ",
             "\n " + c(B, "[BÁO CÁO]") + " Tổng: " + c(WH, "2") + " file | Sẵn sàng: " + c(GR, "2"),
             "\n " + c(YE, "[?] Bạn có chắc chắn muốn ĐỔI TÊN HÀNG LOẠT 2 file? (y/N): "),
             "\n" + c(GR, "------------------- ĐANG TIẾN HÀNH ĐỔI TÊN HÀNG LOẠT -------------------") + "\n",
             "\n " + c(B, "=> HOÀN THÀNH:") + " " + c(GR, "2 thành công") + ", " + c(RE, "0 lỗi") + ".\n",
             "\n" + c(YE, "------------------- ĐANG THỰC THI HOÀN TÁC (UNDO) -------------------") + "\n" +
                 "   HOÀN TÁC THÀNH CÔNG: '86.Bang_dai_hoc.pdf' -> '86dh.pdf'\n",
             "\n " + c(B, "=> KẾT QUẢ HOÀN TÁC:") + " " + c(GR, "2 file đã phục hồi") + ", " + c(RE, "0 lỗi") + ".\n",
             "\n -> Đã chuyển đổi trạng thái Quét thư mục con thành: " + c(GR, "BẬT (Quét cả các thư mục con bên trong)"),
             "\n -> Đã chuyển đổi trạng thái Luôn thêm hậu tố thành: " +
                 c(GR, "BẬT (Bắt buộc file đơn lẻ cũng nhận hậu tố .1)"),
             "  " + B + "Quét thư mục con :" + R + " " + c(GR, "[✔ BẬT]") + "   |   " + c(B, "Luôn hậu tố .1 :") + " " +
                 c(GR, "[✔ BẬT]"),
             "\n " + c(CY, "Cảm ơn bạn đã sử dụng Velmoran. Tạm biệt!") + "\n\n",
         })
        EXPECT_NE(out.find(piece), std::string::npos) << piece;
    // Undo restored both names, so the folder ends as it began.
    EXPECT_EQ(list_dir(dir), (QStringList{"01 a.pdf", "86dh.pdf"}));
}

// The old name .1 is held by a file of the batch itself: rename and undo both
// go through swap names, and every file is back under its old name.
TEST_F(Cli, MenuUndoesAFolderThatWentTheSwapWay)
{
    const QStringList names = {"02 a.pdf", "02 b.pdf", "02.Ly_lich_dang_vien.1.pdf"};
    const QString dir = work_.filePath("hs");
    for (const QString &name : names)
        testutil::write_file(QDir(dir).filePath(name), name.toUtf8());
    const QByteArray input = "1\n\"" + dir.toUtf8() + "\"\n\n3\ny\n\n4\ny\n\n0\n";
    const auto r = velmoran({"--cli"}, input);
    EXPECT_EQ(r.exit_code, 0);
    const std::string out = out_of(r);
    for (const std::string &piece : {
             "\n " + c(B, "=> HOÀN THÀNH:") + " " + c(GR, "3 thành công") + ", " + c(RE, "0 lỗi") + ".\n",
             std::string("   HOÀN TÁC THÀNH CÔNG: '02.Ly_lich_dang_vien.3.pdf' -> '02.Ly_lich_dang_vien.1.pdf'\n"),
             "\n " + c(B, "=> KẾT QUẢ HOÀN TÁC:") + " " + c(GR, "3 file đã phục hồi") + ", " + c(RE, "0 lỗi") + ".\n",
         })
        EXPECT_NE(out.find(piece), std::string::npos) << piece;
    EXPECT_EQ(list_dir(dir), names);
    for (const QString &name : names)
        EXPECT_EQ(read_file(QDir(dir).filePath(name)), name.toUtf8()) << name.toStdString();
}

TEST_F(Cli, MenuHeaderRulesAndEndOfInput)
{
    // -r alone still opens the menu; the input is x, 7 and a blank line, then the input ends.
    const auto r = velmoran({"-r"}, "x\n7\n\n");
    EXPECT_EQ(r.exit_code, 0);
    const std::string out = out_of(r);
    const std::string header = c(CY, std::string(76, '=')) + "\n" + c(WH, std::string(18, ' ') +
                               "VELMORAN v4.2 - PROFESSIONAL CMD EDITION" + std::string(16, ' ')) + "\n" +
                               c(GY, "    Tự Động Đổi Tên Hồ Sơ File PDF Theo Tiêu Chuẩn Hồ Sơ Đảng (104 Tiêu Chí)  ") +
                               "\n" + c(CY, std::string(76, '=')) + "\n";
    // rfind from position 0 equals 0 only when the output starts with the header.
    EXPECT_EQ(out.rfind(header, 0), 0u);
    // -r alone opens the menu with recursive scanning off.
    EXPECT_NE(out.find(c(B, "Quét thư mục con :") + " " + c(GY, "[✖ TẮT]")), std::string::npos);
    // Codes are padded to three inside the brackets, and the longer codes 07a and 6123 follow 07
    // and 61.
    EXPECT_NE(out.find("  " + c(YE, "Mã [07 ]") + " : " + c(WH, "07.QD_cong_nhan_dang_vien_chinh_thuc") + "\n  " +
                       c(YE, "Mã [07a]") + " : "),
              std::string::npos);
    EXPECT_NE(out.find(c(YE, "Mã [61 ]") + " : " + c(WH, "61.Ban_tu_kiem_diem_hang_nam_3_nam_gan_nhat_va_khi_chuyen_"
                                                         "sinh_hoat_dang") +
                       "\n  " + c(YE, "Mã [6123]")),
              std::string::npos);
    const std::string ending = "\n\n" + c(GY, "Đã thoát chương trình.") + "\n\n";
    // At end of input the menu still prints its closing line and exits 0.
    EXPECT_EQ(out.substr(out.size() - ending.size()), ending);
}

TEST_F(Cli, StartingCatalogueFromTheResourceFolder)
{
    // A copy of the program with its own resources/ beside it.
    QTemporaryDir install;
    const QString program = install.filePath("velmoran");
    // A copy of the program in a temporary folder, so a resources folder can sit beside it.
    ASSERT_TRUE(QFile::copy(testutil::velmoran_bin(), program));
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    // Its shared libraries travel with it.
    const QDir bin_dir = QFileInfo(testutil::velmoran_bin()).dir();
    for (const QString &lib : bin_dir.entryList({"lib*.so"}, QDir::Files))
        ASSERT_TRUE(QFile::link(bin_dir.filePath(lib), install.filePath(lib)));
    // A one-rule catalogue beside the copy becomes the starting rules on the first start.
    testutil::write_file(install.filePath("resources/default_rules.json"),
                         QByteArray("{\"01\": \"01.Chi_mot_quy_tac\"}"));
    const QString dir = folder({"01 a.pdf", "05 b.pdf"});
    const auto r = testutil::run(program, {"-f", dir}, home_.path());
    EXPECT_NE(r.out.toStdString().find("01.Chi_mot_quy_tac.pdf"), std::string::npos);
    EXPECT_NE(r.out.toStdString().find("Không có quy tắc cho mã [05]"), std::string::npos);
    // The first start writes the catalogue into home as pretty-printed JSON with two-space
    // indents.
    EXPECT_EQ(read_file(home_.filePath(".velmoran_rules/rules.json")), "{\n  \"01\": \"01.Chi_mot_quy_tac\"\n}");
    // From the second start on, the missing built-in rules are merged in.
    testutil::run(program, {"-f", dir}, home_.path());
    // After a second start, code 05 from the built-in rules is present in the stored rules.
    EXPECT_NE(read_file(home_.filePath(".velmoran_rules/rules.json")).indexOf("\"05\": "), -1);
}

}  // namespace
