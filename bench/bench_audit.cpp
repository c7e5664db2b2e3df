// velmoran-bench audit ROOT [--model DANGBO|CHIBO|DANGVIEN] [--max-mb 20] [--jpg] [--fix] [--report FILE]:
// discovery, duplicates and the audit of every member folder as the audit
// centre runs it when opened: its default codes and ticks, the saved rule
// catalogue and the saved naming exclusions; timed. --jpg ticks the portrait
// test, --max-mb sets the size limit (the window has 20 or none), --fix runs the
// quick fix of every fixable item and reports the re-audit, --report writes the
// audit centre's text report of the final results.

#include "bench/bench_command.h"
#include "bench/bench_module.h"
#include "base/native_names.h"
#include "audit/audit_report.h"
#include "audit/member_audit.h"
#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"
#include "services/naming_exclusion_store.h"

#include <QDateTime>

namespace {

constexpr const char *USAGE =
    "ROOT [--model DANGBO|CHIBO|DANGVIEN] [--max-mb 20] [--jpg] [--fix] [--report FILE]"
    " (the audit centre's options: saved rules and naming exclusions)";

struct Args {
    QString root;
    UnitModel model = UnitModel::DANGBO;
    double max_mb = 20.0;
    bool fix = false;
    bool jpg = false;
    QString report;
};

bool parse(const QStringList &args, Args &out, QString &error)
{
    if (args.isEmpty()) {
        error = QStringLiteral("usage: audit ") + QString::fromLatin1(USAGE);
        return false;
    }
    out.root = args[0];
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--fix")) {
            out.fix = true;
        } else if (a == QLatin1String("--jpg")) {
            out.jpg = true;
        } else if (a == QLatin1String("--report") && i + 1 < args.size()) {
            out.report = args[++i];
        } else if (a == QLatin1String("--model") && i + 1 < args.size()) {
            const std::optional<UnitModel> model = find_unit_model(args[++i]);
            if (!model) {
                error = QStringLiteral("--model is DANGBO, CHIBO or DANGVIEN");
                return false;
            }
            out.model = *model;
        } else if (a == QLatin1String("--max-mb") && i + 1 < args.size()) {
            bool ok = false;
            out.max_mb = args[++i].toDouble(&ok);
            if (!ok) {
                error = QStringLiteral("--max-mb needs a number");
                return false;
            }
        } else {
            error = QStringLiteral("unknown argument: ") + a;
            return false;
        }
    }
    return true;
}

int run_audit(const QStringList &argv)
{
    Args args;
    QString error;
    if (!parse(argv, args, error))
        return bench_fail(error);
#ifndef BENCH_WITH_OPENCV
    // The quick fix converts pictures and compresses PDFs: the whole run goes to the OpenCV module.
    if (args.fix)
        return bench_run_in_module("audit", argv);
#endif
    if (native::kind_of(args.root) != native::Kind::Folder)
        return bench_fail(QStringLiteral("not a folder: ") + args.root);

    const RulesetManager rules;
    RenamerEngine renamer(rules.get_rules());
    MemberAuditEngine engine(renamer);
    AuditOptions options;
    options.checked_codes = DEFAULT_AUDIT_CODES;
    options.rules_dict = rules.get_rules();
    options.ignore_missing_61 = false;
    options.require_jpg_check = args.jpg;
    options.check_naming_compliance = true;
    options.max_pdf_size_mb = args.max_mb;
    options.excluded_naming_codes = read_sorted_exclusions();

    const BenchClock clock;
    const MemberFolderDiscovery found = engine.discover_member_folders_hierarchy(args.root, args.model);
    const std::size_t duplicates =
        args.model != UnitModel::DANGVIEN ? detect_duplicate_member_folders(found.member_folders).size() : 0;
    std::vector<AuditResult> results =
        engine.audit_all_party_members(args.root, options, args.model, {}, found.member_folders);
    int fixed = 0;
#ifdef BENCH_WITH_OPENCV
    if (args.fix)
        fixed = engine.quick_fix_all_party_members(results, options).fixed_count;
#endif
    const double seconds = clock.seconds();

    if (!args.report.isEmpty()) {
        const QString text =
            generate_audit_report_text(results, {args.root, args.model, QDateTime::currentDateTime()});
        if (const fsafe::Result written = write_audit_report(args.report, text); !written)
            return bench_fail(QStringLiteral("report not written: ") + written.error);
    }

    int compliant = 0;
    int fixable = 0;
    for (const AuditResult &r : results) {
        compliant += r.is_compliant ? 1 : 0;
        fixable += r.fixable_count;
    }
    bench_print({{"members", results.size()},
                 {"compliant", compliant},
                 {"fixable", fixable},
                 {"invalid_names", found.invalid_syntax_folders.size()},
                 {"duplicates", duplicates},
                 {"fixed", fixed},
                 {"excluded_codes", options.excluded_naming_codes.size()},
                 {"seconds", seconds}});
    return 0;
}

const BenchCommand audit_command("audit", USAGE, run_audit);

}  // namespace
