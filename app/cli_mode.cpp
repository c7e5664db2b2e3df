/*
 * Runs the console side of the renamer in two ways: a one-shot command that previews, renames or
 * undoes for one folder, and a numbered menu loop that offers the same steps interactively. Both
 * scan through RenamerEngine::scan_directory_in_pieces. Its pieces feed PreviewLines, which
 * formats each item straight into a UTF-8 buffer written out in batches, and, when a rename
 * follows, keep_ready, which moves READY items aside for execute_rename. The one-shot path returns
 * 0 on success, or 1 for a bad folder or any rename or undo error. The menu keeps its folder,
 * toggles and extension list in a MenuState between choices.
 */
#include "app/cli_mode.h"

#include "app/console.h"
#include "base/native_names.h"
#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <charconv>
#include <span>
#include <string>

namespace {

const QString kRule76 = QString(76, u'=');

QString on_off(bool on) { return on ? paint(CLR_GREEN, QStringLiteral("BẬT")) : paint(CLR_GRAY, QStringLiteral("TẮT")); }

// A value outside the listed cases falls through to nullptr, and status_line then writes that
// status's text without colour.
const char *status_colour(PreviewStatus status)
{
    switch (status) {
    case PreviewStatus::READY: return CLR_GREEN;
    case PreviewStatus::SAME_NAME: return CLR_GRAY;
    case PreviewStatus::NO_RULE: return CLR_YELLOW;
    case PreviewStatus::NO_CODE:
    case PreviewStatus::UNREADABLE_NAME: return CLR_RED;
    }
    return nullptr;
}

// Lines written per write: a preview of many files is not one write per line.
constexpr size_t kPreviewBatch = 32 * 1024;

// The preview's lines, one per item, written as the items come, and the
// counts of its report.
class PreviewLines {
public:
    PreviewLines(int orig_width, int new_width) : orig_width_(orig_width), new_width_(new_width)
    {
        // 1024 bytes beyond the threshold leave room for the line that is appended just before a
        // flush.
        batch_.reserve(kPreviewBatch + 1024);
    }

    void add(std::span<const PreviewItem> items)
    {
        for (const PreviewItem &item : items)
            add(item);
    }
    // The lines not written yet, or the "nothing found" line.
    void finish()
    {
        // With no items the buffer is empty, so only the "nothing found" line is written.
        if (count_ == 0) {
            out_line(u' ' + paint(CLR_GRAY, QStringLiteral("(Không tìm thấy file khớp định dạng trong thư mục)")));
            return;
        }
        out_utf8(batch_);
        batch_.clear();
    }
    QString report_line(const QString &total_label) const
    {
        return paint(CLR_BOLD, QStringLiteral("[BÁO CÁO]")) + total_label + paint(CLR_WHITE, QString::number(count_)) +
               QStringLiteral(" file | Sẵn sàng: ") + paint(CLR_GREEN, QString::number(ready_)) +
               QStringLiteral(" | Chưa có quy tắc: ") + paint(CLR_YELLOW, QString::number(no_rule_));
    }

private:
    // The line number is count_ after the increment, so the first item prints " [001] ". The
    // buffer grows to the bound from line_room, and the pieces are written through a raw pointer.
    // It is then cut to the bytes actually used, so a flush only ever falls between whole lines.
    void add(const PreviewItem &item)
    {
        const std::string &status = status_line(item);
        // Room for the longest form of the line, made once, then cut to what was written.
        const size_t start = batch_.size();
        batch_.resize(start + line_room(item) + status.size());
        char *out = batch_.data() + start;
        out = put_number(out, ++count_);
        out = put_painted(out, CLR_WHITE, item.display_orig, orig_width_);
        out = std::copy(kCodeLabel.begin(), kCodeLabel.end(), out);
        out = put_painted(out, CLR_YELLOW, item.code, kCodeWidth);
        out = std::copy(kNewLabel.begin(), kNewLabel.end(), out);
        out = put_painted(out, CLR_CYAN, item.display_new, new_width_);
        out = std::copy(kStatusLabel.begin(), kStatusLabel.end(), out);
        out = std::copy(status.begin(), status.end(), out);
        *out++ = '\n';
        batch_.resize(static_cast<size_t>(out - batch_.data()));
        // A bool adds as 0 or 1, so each counter grows only for its own status.
        ready_ += item.status == PreviewStatus::READY;
        no_rule_ += item.status == PreviewStatus::NO_RULE;
        if (batch_.size() >= kPreviewBatch) {
            out_utf8(batch_);
            batch_.clear();
        }
    }
    // The most bytes a line takes before its status.
    size_t line_room(const PreviewItem &item) const
    {
        const qsizetype units = item.display_orig.size() + item.code.size() + item.display_new.size();
        return kNumberRoom + 3 * kPaintRoom + kCodeLabel.size() + kNewLabel.size() + kStatusLabel.size() + 1 +
               static_cast<size_t>(units * kUtf8BytesPerUnit + orig_width_ + kCodeWidth + new_width_);
    }
    // Items share a few status texts: each status keeps its last one converted.
    const std::string &status_line(const PreviewItem &item)
    {
        StatusLine &status = status_lines_[static_cast<size_t>(item.status)];
        if (status.line.empty() || item.status_text != status.text) {
            status.text = item.status_text;
            const char *colour = status_colour(item.status);
            // Sized for the longest possible conversion plus colour and reset, then cut to the
            // bytes written.
            status.line.resize(static_cast<size_t>(item.status_text.size() * kUtf8BytesPerUnit) + kPaintRoom);
            char *end = colour ? put_painted(status.line.data(), colour, item.status_text)
                               : put_utf8(status.line.data(), item.status_text);
            status.line.resize(static_cast<size_t>(end - status.line.data()));
        }
        return status.line;
    }
    // " [007] ": the line's number, three digits at least.
    static char *put_number(char *out, int n)
    {
        char digits[16];
        const char *end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        *out++ = ' ';
        *out++ = '[';
        // The clamp at 0 means numbers of four or more digits get no zeros.
        out = std::fill_n(out, std::max<std::ptrdiff_t>(0, 3 - (end - digits)), '0');
        out = std::copy(static_cast<const char *>(digits), end, out);
        *out++ = ']';
        *out++ = ' ';
        return out;
    }

    static constexpr int kCodeWidth = 3;
    static constexpr size_t kPaintRoom = 16;    // a colour and its reset
    static constexpr size_t kNumberRoom = 16;   // " [", an int's digits, "] "
    // The labels contain non-ASCII characters, so they are converted to UTF-8 once and then copied
    // as bytes into every line.
    inline static const std::string kCodeLabel = QStringView(u" | Mã: ").toUtf8().toStdString();
    inline static const std::string kNewLabel = QStringView(u" | Mới: ").toUtf8().toStdString();
    inline static const std::string kStatusLabel = QStringView(u" | Trạng thái: ").toUtf8().toStdString();

    const int orig_width_, new_width_;
    std::string batch_;   // UTF-8
    struct StatusLine {
        QString text;
        std::string line;   // as the preview shows text
    };
    // Indexed by static_cast of the status, so every PreviewStatus value must be below 5.
    std::array<StatusLine, 5> status_lines_;   // by PreviewStatus
    int count_ = 0, ready_ = 0, no_rule_ = 0;
};

// Where a preview is printed: the one-shot run's or the menu's widths and report.
struct PreviewLayout {
    int orig_width;
    int new_width;
    const char16_t *report_prefix;
    const char16_t *total_label;
};
constexpr PreviewLayout kOneShotLayout{40, 45, u"", u" Tổng số: "};
constexpr PreviewLayout kMenuLayout{38, 42, u" ", u" Tổng: "};

// Holds references. Each request is built as a temporary in the call expression, so its folder and
// list must outlive that scan call, and at every use here they do.
struct ScanRequest {
    const QString &folder;
    const QStringList &extensions;
    bool always_suffix;
    bool recursive;
};

// Moves the items that a rename acts on (READY) out of piece into ready.
void keep_ready(std::span<PreviewItem> piece, std::vector<PreviewItem> &ready)
{
    for (PreviewItem &item : piece)
        if (item.status == PreviewStatus::READY)
            ready.push_back(std::move(item));
}

// The items of a scan that a rename acts on, in preview order; no other item is kept.
std::vector<PreviewItem> ready_items(const RenamerEngine &engine, const ScanRequest &scan)
{
    std::vector<PreviewItem> ready;
    engine.scan_directory_in_pieces(scan.folder, scan.extensions, scan.always_suffix, scan.recursive,
                                    [&](std::span<PreviewItem> piece) { keep_ready(piece, ready); });
    return ready;
}

// The preview of a folder: its lines, a blank line and the report line. Each
// line is written as the scan goes; only the items a rename acts on are kept,
// in ready, and only when asked for.
void print_preview(const RenamerEngine &engine, const ScanRequest &scan, const PreviewLayout &layout,
                   std::vector<PreviewItem> *ready = nullptr)
{
    // Column widths come from the layout; the counts for the report line build up as lines are
    // added.
    PreviewLines lines(layout.orig_width, layout.new_width);
    engine.scan_directory_in_pieces(scan.folder, scan.extensions, scan.always_suffix, scan.recursive,
                                    [&](std::span<PreviewItem> piece) {
                                        // add must see the piece before keep_ready moves its READY
                                        // items away, or their lines would print empty fields.
                                        lines.add(piece);
                                        if (ready)
                                            keep_ready(piece, *ready);
                                    });
    // Writes the last partial batch; otherwise the final lines would never appear.
    lines.finish();
    out_line();
    out_line(QString::fromUtf16(layout.report_prefix) + lines.report_line(QString::fromUtf16(layout.total_label)));
}

void print_rename_log(const RenameOutcome &outcome)
{
    // A log line is green only when it contains the success marker text; every other line is red.
    for (const QString &line : outcome.log)
        out_line(QStringLiteral("  ") + paint(line.contains(QStringLiteral("THÀNH CÔNG")) ? CLR_GREEN : CLR_RED, line));
}

void print_undo_log(const RenameOutcome &outcome)
{
    for (const QString &line : outcome.log)
        out_line(QStringLiteral("   ") + line);
}

bool confirmed(const QString &answer)
{
    // Only "y" or "yes" in any case, with surrounding spaces ignored. Empty input, which
    // safe_input gives when stdin is closed, counts as no.
    const QString a = answer.trimmed().toLower();
    return a == u"y" || a == u"yes";
}

QString ext_repr(const QStringList &exts)
{
    // Example: [".pdf", ".doc"] prints as ['.pdf', '.doc'], and an empty list prints as [].
    QStringList quoted;
    for (const QString &e : exts)
        quoted << u'\'' + e + u'\'';
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

void print_settings(const QString &folder, const CliOptions &args)
{
    out_line();
    out_line(paint(CLR_CYAN, QStringLiteral("[+] Thư mục mục tiêu :")) + u' ' + paint(CLR_YELLOW, folder));
    out_line(paint(CLR_CYAN, QStringLiteral("[+] Định dạng file   :")) + u' ' + paint(CLR_WHITE, ext_repr(args.ext)));
    out_line(paint(CLR_CYAN, QStringLiteral("[+] Quét thư mục con :")) + u' ' + on_off(args.recursive));
    out_line(paint(CLR_CYAN, QStringLiteral("[+] Luôn hậu tố .1   :")) + u' ' + on_off(args.suffix));
    out_line();
}

int one_shot_undo(RenamerEngine &engine)
{
    out_line(paint(CLR_YELLOW, QStringLiteral("------------------- THỰC THI HOÀN TÁC (UNDO) -------------------")));
    const RenameOutcome outcome = engine.undo_last_rename();
    print_undo_log(outcome);
    out_line();
    out_line(paint(CLR_BOLD, QStringLiteral("=> Kết quả Hoàn tác: Phục hồi %1 file, Lỗi %2 file.")
                                 .arg(outcome.success)
                                 .arg(outcome.errors)));
    // Any single failed restore makes the exit status 1.
    return outcome.errors == 0 ? 0 : 1;
}

// to_rename: the preview's READY items.
int one_shot_rename(RenamerEngine &engine, const std::vector<PreviewItem> &to_rename)
{
    const int ready = static_cast<int>(to_rename.size());
    out_line();
    // With nothing READY, execute_rename is never called and the run still succeeds.
    if (ready == 0) {
        out_line(paint(CLR_YELLOW, QStringLiteral("[!] Không có file nào cần đổi tên.")));
        return 0;
    }
    out_line(paint(CLR_GREEN,
                   QStringLiteral("---------------- TIẾN HÀNH ĐỔI TÊN HÀNG LOẠT (%1 FILE) ----------------").arg(ready)));
    // to_rename holds only READY items, in preview order.
    const RenameOutcome outcome = engine.execute_rename(to_rename);
    print_rename_log(outcome);
    out_line();
    out_line(paint(CLR_BOLD, QStringLiteral("=> KẾT QUẢ ĐỔI TÊN: Thành công %1 file, Lỗi %2 file.")
                                 .arg(outcome.success)
                                 .arg(outcome.errors)));
    return outcome.errors == 0 ? 0 : 1;
}

}  // namespace

void draw_header(const QString &title)
{
    out_line(paint(CLR_CYAN, kRule76));
    // The title is centred in 72 columns behind a two-space indent; widths are counted in code
    // points, not bytes.
    out_line(paint(CLR_WHITE, QStringLiteral("  ") + center(title, 72)));
    out_line(paint(CLR_GRAY, QStringLiteral("  ") +
                                 center(QStringLiteral("Tự Động Đổi Tên Hồ Sơ File PDF Theo Tiêu Chuẩn Hồ Sơ Đảng (104 Tiêu Chí)"),
                                        76)));
    out_line(paint(CLR_CYAN, kRule76));
}

void print_cli_help()
{
    struct Example {
        const char *command;
        const char *description;
    };
    static const Example examples[] = {
        {"Velmoran.exe --cli", "Bật Menu tương tác trong CMD"},
        {"Velmoran.exe -f \"D:\\HoSo\"", "Xem trước (Preview) đổi tên trong thư mục"},
        {"Velmoran.exe -f \"D:\\HoSo\" -e", "Thực thi đổi tên ngay hàng loạt"},
        {"Velmoran.exe -f \"D:\\HoSo\" -r -e", "Quét cả thư mục con và thực thi đổi tên"},
        {"Velmoran.exe -f \"D:\\HoSo\" -u", "Hoàn tác đợt đổi tên gần nhất"},
    };
    out_line();
    out_line(QStringLiteral("=== HƯỚNG DẪN SỬ DỤNG LỆNH CLI VELMORAN (Velmoran) ==="));
    for (const Example &e : examples)
        out_line(QStringLiteral("  ") + pad_right(QString::fromUtf8(e.command), 46) + QStringLiteral(": ") +
                 QString::fromUtf8(e.description));
    out_line();
}

int run_cli_one_shot(const CliOptions &args, RenamerEngine &engine)
{
    // With no folder, undo runs straight away, whatever -e, -r or --ext say.
    if (args.folder.isEmpty())
        return one_shot_undo(engine);
    // A relative path resolves against the current directory and is cleaned before the check.
    // Anything native::kind_of does not report as a folder ends the run with 1, before settings
    // are printed.
    const QString folder = QDir::cleanPath(QFileInfo(args.folder).absoluteFilePath());
    if (native::kind_of(folder) != native::Kind::Folder) {
        out_line();
        out_line(paint(CLR_RED, QStringLiteral("[✖ LỖI] Thư mục '%1' không tồn tại hoặc không hợp lệ.").arg(folder)));
        return 1;
    }
    print_settings(folder, args);
    // -u wins over -e when both are given with a folder.
    if (args.undo)
        return one_shot_undo(engine);

    out_line(paint(CLR_CYAN, QStringLiteral("------------------- DANH SÁCH XEM TRƯỚC (PREVIEW) -------------------")));
    // The preview is always printed. READY items are collected during that same scan only when -e
    // asks for them, so the folder is scanned once.
    std::vector<PreviewItem> ready;   // kept for a rename only
    print_preview(engine, {folder, args.ext, args.suffix, args.recursive}, kOneShotLayout,
                  args.execute ? &ready : nullptr);
    if (args.execute)
        return one_shot_rename(engine, ready);
    out_line();
    out_line(paint(CLR_YELLOW, QStringLiteral("[GỢI Ý] Đây là chế độ Xem trước (Preview). Thêm tham số '--execute' "
                                              "hoặc '-e' để thực thi đổi tên thực sự.")));
    return 0;
}

// ---------------------------------------------------------------- menu

namespace {

// Starts with no folder and the same ".pdf" default as CliOptions. Its values persist across menu
// choices until the loop returns.
struct MenuState {
    QString folder;
    bool recursive = false;
    bool always_suffix = false;
    QStringList extensions{QStringLiteral(".pdf")};
};

QString mark(bool on)
{
    return on ? paint(CLR_GREEN, QStringLiteral("[✔ BẬT]")) : paint(CLR_GRAY, QStringLiteral("[✖ TẮT]"));
}

void heading(const char *colour, const QString &text)
{
    out_line();
    out_line(paint(colour, text));
}

void draw_menu(const MenuState &s)
{
    // The screen is cleared and everything below is redrawn on each loop pass. The entry numbers
    // shown here must match the dispatch in run_cli_interactive.
    clear_screen();
    draw_header();
    out_line(QStringLiteral("  ") + paint(CLR_BOLD, QStringLiteral("Thư mục nguồn    :")) + u' ' +
             (s.folder.isEmpty() ? paint(CLR_GRAY, QStringLiteral("[CHƯA CHỌN THƯ MỤC]")) : paint(CLR_YELLOW, s.folder)));
    out_line(QStringLiteral("  ") + paint(CLR_BOLD, QStringLiteral("Quét thư mục con :")) + u' ' + mark(s.recursive) +
             QStringLiteral("   |   ") + paint(CLR_BOLD, QStringLiteral("Luôn hậu tố .1 :")) + u' ' +
             mark(s.always_suffix));
    out_line(QStringLiteral("  ") + paint(CLR_BOLD, QStringLiteral("Định dạng file   :")) + u' ' +
             paint(CLR_WHITE, s.extensions.join(QStringLiteral(", "))));
    out_line();
    out_line(paint(CLR_CYAN, kRule76));
    out_line(paint(CLR_WHITE, QString(25, u' ') + QStringLiteral("MENU THAO TÁC INTERACTIVE") + QString(30, u' ')));
    out_line(paint(CLR_CYAN, kRule76));
    out_line();
    struct Entry {
        int number;
        const char *colour;
        const char *text;
    };
    static const Entry entries[] = {
        {1, CLR_WHITE, "Nhập / Chọn Đường dẫn Thư mục nguồn (Input Folder)"},
        {2, CLR_WHITE, "Xem trước Danh sách Đổi tên (Live Preview & Check)"},
        {3, CLR_GREEN, "BẮT ĐẦU ĐỔI TÊN HÀNG LOẠT (Execute Batch Rename)"},
        {4, CLR_YELLOW, "Hoàn tác đợt Đổi tên gần nhất (Undo Last Rename)"},
        {5, CLR_WHITE, "Bật / Tắt chế độ quét tất cả thư mục con (Recursive Scan)"},
        {6, CLR_WHITE, "Bật / Tắt tùy chọn luôn thêm hậu tố .1 cho file đơn"},
        {7, CLR_WHITE, "Xem danh mục 104 Quy tắc chuẩn Hồ sơ Đảng viên"},
        {8, CLR_WHITE, "Thông tin Tác giả & Liên hệ (Author Info)"},
    };
    for (const Entry &e : entries)
        out_line(QStringLiteral("  ") + paint(CLR_CYAN, QStringLiteral("[%1]").arg(e.number)) + u' ' +
                 paint(e.colour, QString::fromUtf8(e.text)));
    out_line();
    out_line(QStringLiteral("  ") + paint(CLR_RED, QStringLiteral("[0] THOÁT CHƯƠNG TRÌNH (Exit)")));
    out_line();
    out_line(paint(CLR_CYAN, kRule76));
}

QString menu_prompt()
{
    return u' ' + paint(CLR_YELLOW, QStringLiteral("[?]")) + QStringLiteral(" Nhập số thứ tự lựa chọn của bạn [") +
           paint(CLR_CYAN, QStringLiteral("0-8")) + QStringLiteral("] rồi nhấn ") +
           paint(CLR_GREEN, QStringLiteral("ENTER")) + QStringLiteral(": ");
}

void warn_no_folder()
{
    out_line();
    out_line(u' ' + paint(CLR_YELLOW, QStringLiteral("[!] Vui lòng chọn thư mục nguồn trước (Lựa chọn 1).")));
}

void menu_choose_folder(MenuState &s)
{
    heading(CLR_CYAN, QStringLiteral("---------------- NHẬP ĐƯỜNG DẪN THƯ MỤC NGUỒN ----------------"));
    QString path = safe_input(QStringLiteral(" Nhập hoặc dán đường dẫn thư mục: ")).trimmed();
    // Leading and trailing quotes are stripped, double quotes first, then single. So "'D:\x'" in
    // double quotes becomes D:\x, but '"D:\x"' in single quotes keeps its inner double quotes.
    for (QChar quote : {u'"', u'\''}) {
        while (path.startsWith(quote))
            path.remove(0, 1);
        while (path.endsWith(quote))
            path.chop(1);
    }
    const QFileInfo info(path);
    // Empty input is rejected outright. On any failure, the folder chosen earlier is kept.
    if (!path.isEmpty() && info.isDir()) {
        s.folder = QDir::cleanPath(info.absoluteFilePath());
        out_line(u' ' + paint(CLR_GREEN, QStringLiteral("[✔ THÀNH CÔNG] Đã nhận diện thư mục: %1").arg(s.folder)));
    } else {
        out_line(u' ' + paint(CLR_RED, QStringLiteral("[✖ LỖI] Đường dẫn thư mục không tồn tại hoặc không hợp lệ!")));
    }
}

void menu_preview(const MenuState &s, RenamerEngine &engine)
{
    if (s.folder.isEmpty())
        return warn_no_folder();
    heading(CLR_CYAN, QStringLiteral("------------------- KẾT QUẢ XEM TRƯỚC (LIVE PREVIEW) -------------------"));
    print_preview(engine, {s.folder, s.extensions, s.always_suffix, s.recursive}, kMenuLayout);
}

void menu_rename(const MenuState &s, RenamerEngine &engine)
{
    if (s.folder.isEmpty())
        return warn_no_folder();
    // The count and items come from a fresh scan now, not from an earlier preview, so files
    // changed since then are taken into account.
    const auto items = ready_items(engine, {s.folder, s.extensions, s.always_suffix, s.recursive});
    const int ready = static_cast<int>(items.size());
    out_line();
    if (ready == 0) {
        out_line(u' ' + paint(CLR_YELLOW, QStringLiteral("[!] Tất cả các file đều đã khớp tên hoặc chưa có quy tắc đổi tên.")));
        return;
    }
    const QString answer = safe_input(
        u' ' + paint(CLR_YELLOW, QStringLiteral("[?] Bạn có chắc chắn muốn ĐỔI TÊN HÀNG LOẠT %1 file? (y/N): ").arg(ready)));
    // The answer defaults to no, so only an explicit yes renames anything.
    if (!confirmed(answer)) {
        out_line(u' ' + paint(CLR_GRAY, QStringLiteral("-> Đã hủy thao tác đổi tên.")));
        return;
    }
    heading(CLR_GREEN, QStringLiteral("------------------- ĐANG TIẾN HÀNH ĐỔI TÊN HÀNG LOẠT -------------------"));
    const RenameOutcome outcome = engine.execute_rename(items);
    print_rename_log(outcome);
    out_line();
    out_line(u' ' + paint(CLR_BOLD, QStringLiteral("=> HOÀN THÀNH:")) + u' ' +
             paint(CLR_GREEN, QStringLiteral("%1 thành công").arg(outcome.success)) + QStringLiteral(", ") +
             paint(CLR_RED, QStringLiteral("%1 lỗi").arg(outcome.errors)) + u'.');
}

// Needs no folder: the undo acts on whatever the engine recorded for its last rename.
void menu_undo(RenamerEngine &engine)
{
    out_line();
    const QString answer = safe_input(u' ' + paint(CLR_YELLOW, QStringLiteral("[?] Bạn có chắc chắn muốn HOÀN TÁC (Undo) "
                                                                               "đợt đổi tên gần nhất không? (y/N): ")));
    if (!confirmed(answer)) {
        out_line(u' ' + paint(CLR_GRAY, QStringLiteral("-> Đã hủy thao tác hoàn tác.")));
        return;
    }
    heading(CLR_YELLOW, QStringLiteral("------------------- ĐANG THỰC THI HOÀN TÁC (UNDO) -------------------"));
    const RenameOutcome outcome = engine.undo_last_rename();
    print_undo_log(outcome);
    out_line();
    out_line(u' ' + paint(CLR_BOLD, QStringLiteral("=> KẾT QUẢ HOÀN TÁC:")) + u' ' +
             paint(CLR_GREEN, QStringLiteral("%1 file đã phục hồi").arg(outcome.success)) + QStringLiteral(", ") +
             paint(CLR_RED, QStringLiteral("%1 lỗi").arg(outcome.errors)) + u'.');
}

void menu_toggle(bool &flag, const QString &label, const QString &on_text, const QString &off_text)
{
    // The flag changes first, so the message shows the new state.
    flag = !flag;
    out_line();
    out_line(label + (flag ? paint(CLR_GREEN, on_text) : paint(CLR_GRAY, off_text)));
}

void menu_rules(RulesetManager &rules_mgr)
{
    heading(CLR_CYAN, QStringLiteral("---------------- DANH MỤC 104 QUY TẮC CHUẨN HỒ SƠ ĐẢNG ----------------"));
    // The entries are copied, so sorting here leaves the ruleset's own order unchanged.
    std::vector<RuleMap::Entry> entries = rules_mgr.get_rules()->entries();
    // stable_sort keeps entries that rule_less treats as equal in the order entries() returned
    // them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RuleMap::Entry &a, const RuleMap::Entry &b) { return rule_less(a.first, b.first); });
    for (const auto &[code, templ] : entries)
        out_line(QStringLiteral("  ") + paint(CLR_YELLOW, QStringLiteral("Mã [") + pad_right(code, 3) + u']') +
                 QStringLiteral(" : ") + paint(CLR_WHITE, templ));
}

void menu_author()
{
    heading(CLR_CYAN, QStringLiteral("------------------- THÔNG TIN TÁC GIẢ & BẢN QUYỀN -------------------"));
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("Tác giả   :"), QStringLiteral("Nhóm phát triển VELMORAN")},
        {QStringLiteral("Đơn vị    :"), QStringLiteral("Tavirel Lab")},
        {QStringLiteral("Liên hệ   :"), QStringLiteral("(xem thông tin liên hệ trong tài liệu triển khai)")},
        {QStringLiteral("Phiên bản :"), QStringLiteral("Velmoran v4.8 (CLI Edition)")},
    };
    for (const auto &[label, value] : rows)
        out_line(paint(CLR_BOLD, label) + u' ' + value);
    out_line(paint(CLR_YELLOW, QString()));
    out_line(paint(CLR_YELLOW, QString()));
    out_line(paint(CLR_WHITE, QStringLiteral("Rất mong nhận được ý kiến đóng góp, chia sẻ kinh nghiệm và sự")));
    out_line(paint(CLR_WHITE, QStringLiteral("phối hợp của các cơ quan, đơn vị để tiếp tục hoàn thiện và nhân rộng.")));
    out_line(paint(CLR_CYAN, QString(69, u'-')));
}

void wait_for_enter()
{
    out_line();
    safe_input(QStringLiteral(" Nhấn ") + paint(CLR_GREEN, QStringLiteral("ENTER")) +
               QStringLiteral(" để quay lại Menu..."));
}

}  // namespace

// Any end other than a full line, whether end of input or an interrupt, leaves the menu with
// status 0. The choice text arrives trimmed, so " 1 " selects entry 1. Unknown choices, including
// empty input, redraw the menu at once. Every other handled choice except 0 waits for Enter first.
int run_cli_interactive(RenamerEngine &engine, RulesetManager &rules_mgr)
{
    MenuState s;
    for (;;) {
        draw_menu(s);
        // read_input is used instead of safe_input so the loop can tell an interrupt or end of
        // input from an empty line.
        const InputLine choice = read_input(menu_prompt());
        if (choice.end != InputEnd::Line) {
            out(QStringLiteral("\n\n") + paint(CLR_GRAY, QStringLiteral("Đã thoát chương trình.")) + QStringLiteral("\n\n"));
            return 0;
        }
        const QString &c = choice.text;
        if (c == u"0") {
            out_line();
            out_line(u' ' + paint(CLR_CYAN, QStringLiteral("Cảm ơn bạn đã sử dụng Velmoran. Tạm biệt!")));
            out_line();
            return 0;
        } else if (c == u"1") {
            menu_choose_folder(s);
        } else if (c == u"2") {
            menu_preview(s, engine);
        } else if (c == u"3") {
            menu_rename(s, engine);
        } else if (c == u"4") {
            menu_undo(engine);
        } else if (c == u"5") {
            menu_toggle(s.recursive, QStringLiteral(" -> Đã chuyển đổi trạng thái Quét thư mục con thành: "),
                        QStringLiteral("BẬT (Quét cả các thư mục con bên trong)"),
                        QStringLiteral("TẮT (Chỉ quét thư mục được chọn)"));
        } else if (c == u"6") {
            menu_toggle(s.always_suffix, QStringLiteral(" -> Đã chuyển đổi trạng thái Luôn thêm hậu tố thành: "),
                        QStringLiteral("BẬT (Bắt buộc file đơn lẻ cũng nhận hậu tố .1)"),
                        QStringLiteral("TẮT (Chỉ thêm hậu tố khi có từ 2 file trùng mã trở lên)"));
        } else if (c == u"7") {
            menu_rules(rules_mgr);
        } else if (c == u"8") {
            menu_author();
        } else {
            continue;
        }
        wait_for_enter();
    }
}
