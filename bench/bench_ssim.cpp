// velmoran-bench ssim: page-by-page structural similarity of two PDFs, each
// page rendered grey at the same resolution.

#include "base/thread_pool.h"
#include "bench/bench_command.h"
#include "base/native_names.h"
#include "mupdf/mupdf_core.h"


#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The view wraps the pixmap's samples as one byte per pixel, with the pixmap's stride. convertTo
// copies them into a new float Mat, so the result does not depend on pix after this returns, and
// later squaring cannot saturate as 8-bit values would.
cv::Mat grey_page(const mu::Document &doc, int page, double dpi)
{
    mu::Pixmap pix = doc.render(page, dpi, true);
    cv::Mat view(pix.height(), pix.width(), CV_8UC1, const_cast<unsigned char *>(pix.samples()),
                 static_cast<std::size_t>(pix.stride()));
    cv::Mat out;
    view.convertTo(out, CV_32F);
    return out;
}

// Mean SSIM with an 11x11 Gaussian window (sigma 1.5), as Wang et al.
double ssim(const cv::Mat &a, const cv::Mat &b)
{
    // These are (0.01*255)^2 and (0.03*255)^2: 2.55^2 = 6.5025 and 7.65^2 = 58.5225. They keep the
    // ratio finite on flat regions.
    const double c1 = 6.5025, c2 = 58.5225;
    const cv::Size win(11, 11);
    cv::Mat mu1, mu2;
    cv::GaussianBlur(a, mu1, win, 1.5);
    cv::GaussianBlur(b, mu2, win, 1.5);
    cv::Mat mu1_2 = mu1.mul(mu1), mu2_2 = mu2.mul(mu2), mu12 = mu1.mul(mu2);
    cv::Mat s1, s2, s12;
    cv::GaussianBlur(a.mul(a), s1, win, 1.5);
    cv::GaussianBlur(b.mul(b), s2, win, 1.5);
    cv::GaussianBlur(a.mul(b), s12, win, 1.5);
    // Subtracting the squared local means from the blurred squares turns s1 and s2 into local
    // variances and s12 into local covariance.
    s1 -= mu1_2;
    s2 -= mu2_2;
    s12 -= mu12;
    cv::Mat num = (2 * mu12 + c1).mul(2 * s12 + c2);
    cv::Mat den = (mu1_2 + mu2_2 + c1).mul(s1 + s2 + c2);
    cv::Mat map;
    cv::divide(num, den, map);
    // This is the mean of the whole per-pixel map. Identical pages make num equal den everywhere,
    // so they score exactly 1.
    return cv::mean(map)[0];
}

int ssim_command(const QStringList &args)
{
    QStringList paths;
    double dpi = 100;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dpi") && i + 1 < args.size())
            dpi = args[++i].toDouble();
        else
            paths << args[i];
    }
    // A --dpi value that is not a number parses to 0 and is rejected here along with negative
    // ones.
    if (paths.size() != 2 || dpi <= 0)
        return bench_fail(QStringLiteral("usage: ssim A.pdf B.pdf [--dpi D]"));
    BenchClock clock;
    const std::string a_path = native::path(paths[0]);
    const std::string b_path = native::path(paths[1]);
    int pages = 0;
    try {
        mu::Document a = mu::Document::open(a_path);
        mu::Document b = mu::Document::open(b_path);
        // Both files are checked, and the message names whichever one needs a password first.
        for (const auto &[doc, path] : {std::pair{&a, &paths[0]}, std::pair{&b, &paths[1]}})
            if (doc->needs_password())
                return bench_fail(QStringLiteral("password-protected: ") + *path);
        pages = a.page_count();
        if (b.page_count() != pages)
            return bench_fail(QStringLiteral("page counts differ: %1 and %2").arg(pages).arg(b.page_count()));
    } catch (const std::exception &e) {
        return bench_fail(QString::fromUtf8(e.what()));
    }

    // -1 marks a page not yet scored. If a worker throws, the pages it never scored keep -1.
    std::vector<double> scores(static_cast<std::size_t>(pages), -1.0);
    try {
        // Each thread compares pages through documents of its own.
        pool::stream_in_order<double>(
            static_cast<std::size_t>(pages),
            [&] {
                // The documents are opened when this factory runs, so a file that fails to open
                // then throws inside the stream and lands in the catch below.
                return [a = mu::Document::open(a_path), b = mu::Document::open(b_path), dpi](std::size_t p) {
                    cv::Mat pa = grey_page(a, static_cast<int>(p), dpi);
                    cv::Mat pb = grey_page(b, static_cast<int>(p), dpi);
                    // A page of a different size is scaled to A's size with area averaging,
                    // because the SSIM maps need equal shapes; for example, 1700x2200 against
                    // 850x1100 is halved.
                    if (pb.size() != pa.size())
                        cv::resize(pb, pb, pa.size(), 0, 0, cv::INTER_AREA);
                    return ssim(pa, pb);
                };
            },
            [&](std::size_t p, double score) { scores[p] = score; });
    } catch (const std::exception &) {
        // Pages left at -1 are reported as failed.
    }
    // Any score under -0.5 is taken as the -1 marker left by a page that was never scored.
    if (std::any_of(scores.begin(), scores.end(), [](double s) { return s < -0.5; }))
        return bench_fail(QStringLiteral("a page could not be rendered"));
    // low starts at 1, the highest possible score. With zero pages the loop does nothing, and both
    // outputs fall back to 0.
    double sum = 0, low = 1;
    for (double s : scores) {
        sum += s;
        low = std::min(low, s);
    }
    nlohmann::ordered_json out;
    out["pages"] = pages;
    out["min_ssim"] = pages ? low : 0.0;
    out["mean_ssim"] = pages ? sum / pages : 0.0;
    out["seconds"] = clock.seconds();
    bench_print(out);
    return 0;
}

const BenchCommand ssim_cmd("ssim", "A.pdf B.pdf [--dpi D]", ssim_command);

}  // namespace
