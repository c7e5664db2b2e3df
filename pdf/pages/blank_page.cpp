/*
 * Decides whether a page item is blank. A PDF page with extractable text never counts as blank;
 * otherwise its picture is reduced to grey samples whose brightness, spread and share of dark
 * samples must all pass fixed thresholds. BlankPageFinder keeps one opened document per path so
 * that repeated queries on the same file open it once, and it remembers a failed open as absent.
 */
#include "pdf/pages/blank_page.h"

#include "mupdf/mupdf_text.h"
#include "pdf/pages/pages_common.h"

#include <QFileInfo>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace pages {

double BlankStats::dark_share() const
{
    // The share of the 120 × 150 = 18000 samples: 90 dark samples give 0.005.
    return static_cast<double>(dark_samples) / (kBlankSampleWidth * kBlankSampleHeight);
}

std::optional<BlankStats> picture_blank_stats(const mu::BgrxView &picture)
{
    if (!picture.data || picture.width <= 0 || picture.height <= 0)
        return std::nullopt;
    // The Mat wraps the picture's bytes with its own stride without copying; the const_cast is
    // needed only because Mat takes a non-const pointer, and the bytes are only read.
    const cv::Mat bgrx(picture.height, picture.width, CV_8UC4, const_cast<unsigned char *>(picture.data),
                       static_cast<std::size_t>(picture.stride));
    cv::Mat grey, samples;
    cv::cvtColor(bgrx, grey, cv::COLOR_BGRA2GRAY);   // 0.299 R + 0.587 G + 0.114 B
    // Area averaging blends thin dark strokes into lighter samples, so a few specks may not make
    // any sample dark.
    cv::resize(grey, samples, cv::Size(kBlankSampleWidth, kBlankSampleHeight), 0, 0, cv::INTER_AREA);

    cv::Scalar mean, deviation;
    cv::meanStdDev(samples, mean, deviation);
    BlankStats stats;
    stats.mean = mean[0];
    stats.deviation = deviation[0];
    // The comparison yields a mask that is non-zero where a sample is below 230.
    stats.dark_samples = cv::countNonZero(samples < 230);
    return stats;
}

bool stats_look_blank(const BlankStats &stats)
{
    // Mean 245 and deviation 8 with 100 dark samples (share 0.0056) is blank; with 110 dark
    // samples (share 0.0061) it is not.
    return stats.mean > 238 && stats.deviation < 15.0 && stats.dark_share() < 0.006;
}

bool BlankPageFinder::page_has_text(const QString &path, int page_index)
{
    const QFileInfo info(path);
    // Paths that are not existing ".pdf" files are never opened.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) || !info.isFile())
        return false;
    auto it = docs_.find(path);
    if (it == docs_.end()) {
        std::optional<mu::Document> doc;
        try {
            doc = open_source(path);
        } catch (const std::exception &) {
        }
        // A failed open is stored as empty, so the file is not tried again.
        it = docs_.emplace(path, std::move(doc)).first;
    }
    if (!it->second)
        return false;
    try {
        const mu::Document &doc = *it->second;
        if (page_index < 0 || page_index >= doc.page_count())
            return false;
        // Text made only of whitespace counts as no text.
        return !QString::fromStdString(mu::page_text(doc, page_index)).trimmed().isEmpty();
    } catch (const std::exception &) {
        return false;
    }
}

BlankVerdict BlankPageFinder::judge(const BlankQuery &query)
{
    BlankVerdict verdict;
    if (!query.picture.data || query.picture.width <= 0 || query.picture.height <= 0)
        return verdict;
    // When text decides the verdict, no picture statistics are computed.
    if (!query.is_image && page_has_text(query.doc_path, query.page_index)) {
        verdict.has_text = true;
        return verdict;
    }
    verdict.stats = picture_blank_stats(query.picture);
    verdict.blank = verdict.stats && stats_look_blank(*verdict.stats);
    return verdict;
}

}  // namespace pages
