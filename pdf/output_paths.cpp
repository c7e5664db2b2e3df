/*
 * Derives output PDF paths: a default name beside the input, the first free numbered variant of a
 * chosen name, and a starting path for save dialogs in the folder last saved to during the run.
 * split_path cuts a path at its last '/' and join_path puts it back together. LAST_SAVE_DIR is the
 * only shared state; remember_save_dir writes it and get_initial_save_path reads it.
 */
#include "pdf/output_paths.h"

#include "base/name_text.h"
#include "base/native_names.h"

#include <QFileInfo>
#include <QRegularExpression>

std::optional<QString> LAST_SAVE_DIR;

namespace {

struct PathParts {
    QString folder;   // "" when the path has no folder part
    QString name;
};

PathParts split_path(const QString &path)
{
    // Only '/' is a separator, so a name with no slash keeps an empty folder and join_path gives
    // the bare name back.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {QString(), path};
    QString folder = path.left(slash);
    // Trailing slashes go but a single root slash stays: "/a//b.pdf" gives folder "/a" and name
    // "b.pdf"; "/b.pdf" gives an empty left part, which becomes "/".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return {folder.isEmpty() ? QStringLiteral("/") : folder, path.mid(slash + 1)};
}

QString join_path(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Anything already at the path makes it taken, not only a regular file.
bool name_taken(const QString &path) { return native::kind_of(path, false) != native::Kind::Missing; }

}  // namespace

void remember_save_dir(const QString &chosen_path)
{
    const QString folder = split_path(chosen_path).folder;
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        LAST_SAVE_DIR = folder;
}

QString generate_default_output_path(const QString &input_path)
{
    if (input_path.isEmpty())
        return QStringLiteral("So_ly_lich.pdf");
    const PathParts parts = split_path(input_path);
    return join_path(parts.folder, split_ext(parts.name).first + QStringLiteral(".pdf"));
}

QString ensure_unique_output_path(const QString &output_path)
{
    if (output_path.isEmpty())
        return output_path;
    const PathParts parts = split_path(output_path);
    auto [base, ext] = split_ext(parts.name);
    // A chosen name without an extension is numbered as a PDF.
    if (ext.isEmpty())
        ext = QStringLiteral(".pdf");

    // Only a suffix of one to three digits continues the count: "report_7" starts at
    // "report_007.pdf", while "report_1234" stays whole and starts at "report_1234_001.pdf". The
    // first candidate is always the padded form, never the chosen name itself.
    static const QRegularExpression numbered(QStringLiteral("^(.*)_([0-9]{1,3})$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QString prefix = base;
    long long counter = 1;
    if (const auto m = numbered.match(base); m.hasMatch()) {
        prefix = m.captured(1);
        counter = m.captured(2).toLongLong();
    }
    // The loop ends only at a free name; counts past 999 simply grow to four or more digits.
    for (;; ++counter) {
        const QString candidate =
            join_path(parts.folder, prefix + u'_' + QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0')) + ext);
        if (!name_taken(candidate))
            return candidate;
    }
}

QString get_initial_save_path(const QString &default_output_path)
{
    // The remembered folder is checked again because it may have been removed after it was stored.
    if (LAST_SAVE_DIR && QFileInfo(*LAST_SAVE_DIR).isDir())
        return join_path(*LAST_SAVE_DIR, split_path(default_output_path).name);
    return default_output_path;
}
