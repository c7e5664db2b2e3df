// Saving a PDF through an exclusive temporary beside its target, and the check
// of a written PDF.

#include "mupdf/mupdf_save.h"

#include "base/native_names.h"
#include "base/thread_pool.h"

#include "mupdf/mupdf_internal.h"
#include "mupdf/mupdf_page_index.h"
#include "mupdf/mupdf_pages.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

namespace mu {

namespace {

const QString kNotWritten = QStringLiteral("Không ghi được tệp PDF");
const QString kFailedCheck = QStringLiteral("Tệp PDF vừa ghi không đạt kiểm tra");

QString from_mupdf(const std::string &text) { return QString::fromUtf8(text.c_str()); }

// MuPDF counts a warning given again at once in a line of its own after it
// ("... repeated 2 times..."): a page that draws its source twice (both
// halves of a scan, two pages merged) repeats its source's warnings.
bool counts_a_repeat(const std::string &line) { return line.rfind("... repeated ", 0) == 0; }

// The first of a written page's warnings that its source page does not give; "" when none.
std::string new_warning(const std::vector<std::string> &warnings, const SourceWarnings &source, int page)
{
    static const std::vector<std::string> none;
    const std::vector<std::string> &known = page < static_cast<int>(source.size()) ? source[page] : none;
    for (const std::string &warning : warnings)
        if (!counts_a_repeat(warning) && std::find(known.begin(), known.end(), warning) == known.end())
            return warning;
    return {};
}

// Object numbers of the forms and pictures a page names in its resources;
// none when they cannot be read (the page's reading then tells why).
std::vector<int> named_xobjects(const Document &doc, int page)
{
    pdf_document *pdf = doc.pdf();
    pdf_obj *xobjects = nullptr;
    int count = 0;
    try {
        guard(doc.ctx(), [&](fz_context *c) {
            pdf_obj *resources = pdf_dict_get_inheritable(c, pdf_lookup_page_obj(c, pdf, page), PDF_NAME(Resources));
            xobjects = pdf_dict_get(c, resources, PDF_NAME(XObject));
            count = pdf_dict_len(c, xobjects);
        });
        std::vector<int> nums(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            guard(doc.ctx(), [&](fz_context *c) {
                nums[static_cast<std::size_t>(i)] = pdf_to_num(c, pdf_dict_get_val(c, xobjects, i));
            });
        std::erase(nums, 0);
        return nums;
    } catch (const MuError &) {
        return {};
    }
}

// The pages in the order they are read: every page that draws a form or
// picture another page draws comes soon after it, so that what the two share
// is loaded once (the store is small, and a booklet's scan is drawn by pages
// far apart).
std::vector<int> reading_order(const Document &doc, int count)
{
    std::vector<std::vector<int>> named(static_cast<std::size_t>(count));
    std::unordered_map<int, std::vector<int>> pages_naming;
    for (int page = 0; page < count; ++page) {
        named[static_cast<std::size_t>(page)] = named_xobjects(doc, page);
        for (const int num : named[static_cast<std::size_t>(page)])
            pages_naming[num].push_back(page);
    }
    std::vector<int> order;
    std::vector<bool> taken(static_cast<std::size_t>(count));
    std::vector<int> next;
    for (int start = 0; start < count; ++start) {
        if (taken[static_cast<std::size_t>(start)])
            continue;
        taken[static_cast<std::size_t>(start)] = true;
        next.push_back(start);
        while (!next.empty()) {
            const int page = next.back();
            next.pop_back();
            order.push_back(page);
            for (const int num : named[static_cast<std::size_t>(page)])
                for (const int other : pages_naming[num])
                    if (!taken[static_cast<std::size_t>(other)]) {
                        taken[static_cast<std::size_t>(other)] = true;
                        next.push_back(other);
                    }
        }
    }
    return order;
}

// A written file of this many bytes a page or more holds scans: its check,
// mostly the reading of their pictures' data, is shared by two threads.
// Lighter pages gain nothing (MuPDF's reference counts share one lock).
constexpr std::int64_t kHeavyPageBytes = 256 * 1024;

// A page of the written file that reads unclean, and why.
struct Unclean {
    int page = 0;
    std::string fault;
};

// Lowers lowest to page unless it is lower already.
void lower_to(std::atomic<int> &lowest, int page)
{
    int seen = lowest.load();
    while (page < seen && !lowest.compare_exchange_weak(seen, page)) {
    }
}

// Reads the pages of doc given, skipping those past the lowest page found
// unclean so far (shared by the threads that read the file); returns the
// lowest it finds itself. A page is unclean when it gives a fault, or a
// warning its source page does not.
std::optional<Unclean> read_pages(const Document &doc, const std::vector<int> &pages, std::atomic<int> &lowest,
                                  const SourceWarnings &source)
{
    std::optional<Unclean> first;
    for (const int page : pages) {
        if (page > lowest.load())
            continue;
        const PageReading reading = doc.read_page(page);
        std::string fault = reading.fault.empty() ? new_warning(reading.warnings, source, page) : reading.fault;
        if (fault.empty())
            continue;
        first = Unclean{page, std::move(fault)};
        lower_to(lowest, page);
    }
    return first;
}

// The first page of doc (the file at path) that reads unclean, whatever the
// order the pages are read in. A file of scans is read on two threads, each
// half of the order through a document of its own thread (doc on the
// calling thread, which opened it).
std::optional<Unclean> first_unclean_page(const Document &doc, const QString &path, int count,
                                          const SourceWarnings &source)
{
    const std::vector<int> order = reading_order(doc, count);
    const bool heavy = count > 1 && native::file_size(path).value_or(0) / count >= kHeavyPageBytes;
    const std::size_t parts = heavy ? 2 : 1;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::optional<Unclean>> found(parts);
    std::atomic<int> lowest{count};
    pool::for_each_index(parts, [&](std::size_t part) {
        const std::vector<int> pages(order.begin() + static_cast<std::ptrdiff_t>(order.size() * part / parts),
                                     order.begin() + static_cast<std::ptrdiff_t>(order.size() * (part + 1) / parts));
        if (std::this_thread::get_id() == caller) {
            found[part] = read_pages(doc, pages, lowest, source);
            return;
        }
        const Document own = Document::open(native::path(path));
        const PageIndex index(own);
        found[part] = read_pages(own, pages, lowest, source);
    });
    std::optional<Unclean> first;
    for (std::optional<Unclean> &f : found)
        if (f && (!first || f->page < first->page))
            first = std::move(f);
    return first;
}

}  // namespace

CheckFailure::CheckFailure(const QString &path, int page, const QString &fault)
    : EngineError(ErrorCode::Damaged, kFailedCheck, path,
                  page < 0 ? fault : QStringLiteral("trang %1: %2").arg(page + 1).arg(fault)),
      page_(page), fault_(fault)
{
}

void verify_pdf_file(const QString &path, int expected_pages, const SourceWarnings &source_warnings)
{
    WarningCapture warnings(context());
    const auto fail = [&](const QString &why, int page = -1) { throw CheckFailure(path, page, why); };
    Document doc;
    try {
        doc = Document::open(native::path(path));
        if (!doc.is_pdf())
            fail(QStringLiteral("không phải tệp PDF"));
        if (doc.needs_password())
            fail(QStringLiteral("cần mật khẩu để mở"));
        const int count = doc.page_count();
        if (!warnings.lines().empty())
            fail(QStringLiteral("phải sửa khi mở (%1)").arg(from_mupdf(warnings.lines().front())));
        if (count != expected_pages)
            fail(QStringLiteral("có %1 trang thay vì %2").arg(count).arg(expected_pages));
        const PageIndex index(doc);
        if (const auto twice = repeated_page(doc))
            fail(QStringLiteral("là cùng một đối tượng trang với trang %1").arg(twice->first + 1), twice->second);
        if (const auto unclean = first_unclean_page(doc, path, count, source_warnings))
            fail(from_mupdf(unclean->fault), unclean->page);
    } catch (const MuError &e) {
        fail(e.why());
    }
}

namespace {

// A failure names the file being written: what the temporary becomes.
void write_into(const Document &doc, fsafe::TempFile &temp, const PdfWriteOptions &options, const QString &named)
{
    try {
        doc.write_to_fd(temp.fd(), options);
    } catch (const MuError &e) {
        throw EngineError(e.code(), kNotWritten, named, e.why());
    }
}

}  // namespace

void save_into(const Document &doc, fsafe::TempFile &temp, const PdfWriteOptions &options)
{
    write_into(doc, temp, options, temp.path());
    temp.close();
}

fsafe::TempFile save_beside(const Document &doc, const QString &target, const AtomicSave &how)
{
    fsafe::TempFile temp = fsafe::TempFile::beside(target);
    write_into(doc, temp, how.write, target);
    if (how.expected_pages >= 0) {
        // The disk flush waits on the device; the check reads the page cache meanwhile.
        try {
            pool::for_each_index(2, [&](std::size_t task) {
                if (task == 0)
                    temp.sync();
                else
                    verify_pdf_file(temp.path(), how.expected_pages, how.source_warnings);
            });
        } catch (const CheckFailure &e) {
            throw CheckFailure(target, e.page(), e.fault());
        }
    }
    temp.close();
    return temp;
}

std::int64_t save_pdf_atomic(const Document &doc, const QString &target, const AtomicSave &how)
{
    fsafe::check(fsafe::check_regular_or_missing(target), kNotWritten, target);
    fsafe::TempFile temp = save_beside(doc, target, how);
    temp.commit(target, true);
    return QFileInfo(target).size();
}

}  // namespace mu
