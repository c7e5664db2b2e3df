/*
 * Builds each compressor test PDF the first time it is asked for and keeps its bytes for the rest
 * of the process. make picks the page count, the padded JPEG size and a seed for each kind. bytes
 * guards the shared map with a mutex. write puts the cached bytes on disk.
 */
#include "support/compressor_fixtures.h"

#include "support/helpers.h"
#include "support/scan_fixtures.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <mutex>

namespace compressor_fixture {

namespace {

// n pages of padded flat JPEGs, each stored in exactly size bytes.
std::vector<FixturePage> padded_pages(int n, std::size_t size, int seed)
{
    std::vector<FixturePage> pages;
    // Page i gets seed + i, so pages within one fixture never share a seed; the kinds start at 1,
    // 3, 5 and 40, so Compliant, PageOver and Signed use seeds no other kind uses.
    for (int i = 0; i < n; ++i)
        pages.push_back(
            jpeg_page(padded_jpeg(620, 877, size, static_cast<unsigned char>(seed + i)), 620, 877, false));
    return pages;
}

QByteArray make(Kind kind)
{
    switch (kind) {
    case Kind::Compliant:
        return QByteArray::fromStdString(fixture_pdf(padded_pages(2, 200000, 1)));
    case Kind::PageOver:
        return QByteArray::fromStdString(fixture_pdf(padded_pages(2, 1200000, 3)));
    case Kind::Large:
        return QByteArray::fromStdString(fixture_pdf(padded_pages(22, 1000000, 5)));
    case Kind::Signed: {
        FixtureOptions options;
        options.signature_field = true;
        return QByteArray::fromStdString(fixture_pdf(padded_pages(2, 1200000, 40), options));
    }
    case Kind::Damaged:
        return QByteArray("%PDF-1.7\nthis is not a PDF body\n");
    }
    return {};
}

}  // namespace

const QByteArray &bytes(Kind kind)
{
    static std::mutex mutex;
    static std::map<Kind, QByteArray> made;
    // The lock also covers building, so two threads asking for one kind build it once. References
    // returned earlier stay valid because inserting into a std::map never moves existing elements.
    const std::lock_guard lock(mutex);
    auto it = made.find(kind);
    if (it == made.end())
        it = made.emplace(kind, make(kind)).first;
    return it->second;
}

QString write(const QString &path, Kind kind)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    testutil::write_file(path, bytes(kind));
    return path;
}

}  // namespace compressor_fixture
