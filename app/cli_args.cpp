/*
 * Turns the program's argument list into CliOptions, or an error message, in one pass from left to
 * right. A static table of option definitions drives every lookup. Long arguments match by exact
 * name or by a unique "--" prefix and may carry "=value". Short arguments are read as clusters of
 * one-letter flags, and a value-taking letter takes the rest of the cluster or the next argument.
 * A Parser walks the list with one index, which value-taking options advance when they consume the
 * next argument, and it stops at the first error; unknown options and positional arguments are
 * skipped.
 */
#include "app/cli_args.h"

#include <QRegularExpression>

#include <vector>

namespace {

// apply and set_flag switch on this id; a value-taking option other than Folder has its value
// stored as the extension list.
enum class Opt { Folder, Execute, Undo, Recursive, Suffix, Ext, Cli, Help };

struct OptionDef {
    Opt id;
    QStringList names;   // as shown in errors: short first
    bool takes_value;
};

// Built once on first call. find_exact and find_long hand out pointers into this static vector, so
// those pointers stay valid for the rest of the run. The table order is the order candidates
// appear in an ambiguity message.
const std::vector<OptionDef> &option_defs()
{
    static const std::vector<OptionDef> defs = {
        {Opt::Help, {"-h", "--help"}, false},       {Opt::Folder, {"-f", "--folder"}, true},
        {Opt::Execute, {"-e", "--execute"}, false}, {Opt::Undo, {"-u", "--undo"}, false},
        {Opt::Recursive, {"-r", "--recursive"}, false}, {Opt::Suffix, {"-s", "--suffix"}, false},
        {Opt::Ext, {"--ext"}, true},                {Opt::Cli, {"-c", "--cli", "--console"}, false},
    };
    return defs;
}

// Matches a whole spelling, short or long, and returns the first definition that lists it, or
// null.
const OptionDef *find_exact(const QString &name)
{
    for (const OptionDef &d : option_defs())
        if (d.names.contains(name))
            return &d;
    return nullptr;
}

// def is set only when exactly one spelling matched. candidates still lists every match, so the
// caller can tell "no match" (empty) from "ambiguous" (two or more).
struct Lookup {
    const OptionDef *def = nullptr;
    QStringList candidates;   // more than one: ambiguous
};

// A long option by its full name or an unambiguous prefix.
Lookup find_long(const QString &name)
{
    // An exact name wins even when it is also a prefix of another long name.
    if (const OptionDef *d = find_exact(name))
        return {d, {name}};
    Lookup found;
    // Each spelling is tested on its own. "--e" matches "--execute" and "--ext", so it is
    // ambiguous. "--rec" matches only "--recursive". "--c" matches both "--cli" and "--console",
    // and that also counts as ambiguous, although both belong to one option.
    for (const OptionDef &d : option_defs())
        for (const QString &n : d.names)
            if (n.startsWith(QStringLiteral("--")) && n.startsWith(name)) {
                found.def = &d;
                found.candidates << n;
            }
    if (found.candidates.size() != 1)
        found.def = nullptr;
    return found;
}

QString display_names(const OptionDef &d) { return d.names.join(u'/'); }

// Whether an argument would be read as an option rather than a value.
bool looks_like_option(const QString &arg)
{
    // Negative numbers such as "-3" or "-.5", a lone "-", and anything containing a space count as
    // values. With these rules, "-f -3" takes "-3" as the folder.
    static const QRegularExpression negative_number(QStringLiteral("^-\\d+$|^-\\d*\\.\\d+$"));
    if (!arg.startsWith(u'-') || arg == u"-")
        return false;
    if (negative_number.match(arg).hasMatch())
        return false;
    return !arg.contains(u' ');
}

class Parser {
public:
    explicit Parser(const QStringList &args) : args_(args) {}

    CliParse run()
    {
        // A failure sets result_.error, which ends the loop before the next argument is read.
        while (i_ < args_.size() && !result_.error) {
            const QString arg = args_[i_++];
            if (arg == u"--") {
                break;   // the rest are positional: ignored
            } else if (arg.startsWith(QStringLiteral("--"))) {
                take_long(arg);
            } else if (arg.startsWith(u'-') && arg.size() > 1 && looks_like_option(arg)) {
                take_short_cluster(arg);
            }
        }
        return result_;
    }

private:
    void fail(const QString &message) { result_.error = message; }

    void take_long(const QString &arg)
    {
        // The split is at the first "=", so "--folder=a=b" gives the value "a=b". A name with no
        // candidates is skipped without an error.
        const qsizetype eq = arg.indexOf(u'=');
        const QString name = eq < 0 ? arg : arg.left(eq);
        const std::optional<QString> explicit_value =
            eq < 0 ? std::nullopt : std::optional<QString>(arg.mid(eq + 1));
        const Lookup found = find_long(name);
        if (found.candidates.size() > 1) {
            fail(QStringLiteral("ambiguous option: %1 could match %2").arg(name, found.candidates.join(", ")));
            return;
        }
        if (found.def)
            apply(*found.def, explicit_value);
    }

    // Letters are read left to right. "-re" sets recursive, then execute. "-fD:/x" and "-f=D:/x"
    // both give Folder the value "D:/x", and "-rf" makes f read the next argument. An unknown
    // first letter drops the whole argument silently.
    void take_short_cluster(const QString &arg)
    {
        QString rest = arg.mid(1);
        while (!rest.isEmpty() && !result_.error) {
            const OptionDef *d = find_exact(QStringLiteral("-") + rest[0]);
            if (!d)
                return;   // unknown option: ignored
            rest = rest.mid(1);
            if (d->takes_value) {
                if (rest.startsWith(u'='))
                    rest = rest.mid(1);
                apply(*d, rest.isEmpty() ? std::nullopt : std::optional<QString>(rest));
                return;
            }
            apply(*d, std::nullopt);
            // An unknown letter after a flag is an error, not a skip. "-rz" sets recursive, then
            // fails with "ignored explicit argument 'z'".
            if (!rest.isEmpty() && !find_exact(QStringLiteral("-") + rest[0]))
                fail(QStringLiteral("argument %1: ignored explicit argument '%2'").arg(display_names(*d), rest));
        }
    }

    // A flag given a value is an error. A value-taking option reads its value from "=..." or the
    // cluster rest; failing that, it takes the next argument unless that looks like an option.
    // Repeats overwrite, so the last -f or --ext wins.
    void apply(const OptionDef &d, const std::optional<QString> &explicit_value)
    {
        if (!d.takes_value) {
            if (explicit_value) {
                fail(QStringLiteral("argument %1: ignored explicit argument '%2'")
                         .arg(display_names(d), *explicit_value));
                return;
            }
            set_flag(d.id);
            return;
        }
        QString value;
        if (explicit_value) {
            value = *explicit_value;
        } else if (i_ < args_.size() && !looks_like_option(args_[i_])) {
            value = args_[i_++];
        } else {
            fail(QStringLiteral("argument %1: expected one argument").arg(display_names(d)));
            return;
        }
        if (d.id == Opt::Folder)
            result_.options.folder = value;
        else
            result_.options.ext = parse_ext_list(value);
    }

    void set_flag(Opt id)
    {
        CliOptions &o = result_.options;
        switch (id) {
        case Opt::Execute: o.execute = true; break;
        case Opt::Undo: o.undo = true; break;
        case Opt::Recursive: o.recursive = true; break;
        case Opt::Suffix: o.suffix = true; break;
        case Opt::Cli: o.cli = true; break;
        case Opt::Help: o.help = true; break;
        default: break;
        }
    }

    const QStringList &args_;
    qsizetype i_ = 0;
    CliParse result_;
};

}  // namespace

// Example: " .pdf, ,.DOC " gives [".pdf", ".DOC"]. A value with only commas and spaces gives an
// empty list, and that list still replaces the default.
QStringList parse_ext_list(const QString &value)
{
    QStringList out;
    for (const QString &part : value.split(u','))
        if (const QString t = part.trimmed(); !t.isEmpty())
            out << t;
    return out;
}

// Parser holds a reference to args, and args outlives run() because it is the caller's list.
CliParse parse_cli_args(const QStringList &args) { return Parser(args).run(); }

QString cli_usage_line(const QString &program)
{
    return QStringLiteral("usage: %1 [-h] [-f FOLDER] [-e] [-u] [-r] [-s] [--ext EXT] [-c]").arg(program);
}
