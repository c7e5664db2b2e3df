/*
 * Makes and recognizes the temporary and kept name forms, and judges from a name whether its
 * writer still runs. Each name carries a tag hashed from the machine id and host name, plus the
 * writing process id. parse() checks the name's bytes against one form. The names this process is
 * writing sit in a mutex-guarded set, which lets owner_of tell its own live names from leftovers
 * of an earlier process that had the same id. Other process ids are probed with kill(pid, 0), and
 * remove_stale unlinks the leftovers in one folder.
 */
#include "base/temp_names.h"

#include "base/file_safety.h"
#include "base/native_names.h"

#include <QFile>
#include <QSet>
#include <QSysInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

namespace tempnames {

namespace {

constexpr char kPrefix[] = ".velmoran_tmp_";
constexpr char kKeptPrefix[] = "velmoran_bak_";
constexpr int kHostDigits = 8;
constexpr int kRandomDigits = 32;

struct Parsed {
    bool ok = false;
    QByteArray host;
    std::int64_t pid = 0;
};

bool lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Takes count lower-case hex digits at p.
bool take_hex(const char *s, std::size_t n, std::size_t &p, int count)
{
    for (int i = 0; i < count; ++i, ++p)
        if (p >= n || !lower_hex(s[p]))
            return false;
    return true;
}

// The two forms differ in their prefix and in what may follow the digits: a
// temporary's extension, a kept file's label.
struct Form {
    const char *prefix;
    char tail;
};
constexpr Form kTemporary{kPrefix, '.'};
constexpr Form kKept{kKeptPrefix, '_'};

Parsed parse(const char *s, std::size_t n, const Form &form)
{
    Parsed out;
    const std::size_t prefix_length = std::strlen(form.prefix);
    if (n < prefix_length || std::memcmp(s, form.prefix, prefix_length) != 0)
        return out;
    std::size_t p = prefix_length;
    const std::size_t host_at = p;
    // The host tag must be exactly eight lower-case hex digits, followed by '_'.
    if (!take_hex(s, n, p, kHostDigits) || p >= n || s[p++] != '_')
        return out;
    std::int64_t pid = 0;
    const std::size_t digits_at = p;
    for (; p < n && s[p] >= '0' && s[p] <= '9'; ++p) {
        pid = pid * 10 + (s[p] - '0');
        // Stops as soon as the value passes INT_MAX, so a long run of digits can never overflow.
        // No digits at all, or pid 0, also rejects the name.
        if (pid > INT_MAX)
            return out;
    }
    if (p == digits_at || pid < 1 || p >= n || s[p++] != '_')
        return out;
    if (!take_hex(s, n, p, kRandomDigits))
        return out;
    // After the 32 hex digits, the name may end there or continue only with the form's tail: '.'
    // for a temporary's extension, '_' for a kept file's label.
    if (p < n && s[p] != form.tail)
        return out;
    out.ok = true;
    out.host = QByteArray(s + host_at, kHostDigits);
    out.pid = pid;
    return out;
}

Parsed parse(const QString &name, const Form &form)
{
    // Parsing the bytes means a name holding non-UTF-8 bytes is checked as the file system spells
    // it.
    const QByteArray bytes = native::encode(name);
    return parse(bytes.constData(), static_cast<std::size_t>(bytes.size()), form);
}

// A name of either form.
Parsed parse_either(const QString &name)
{
    const QByteArray bytes = native::encode(name);
    const auto n = static_cast<std::size_t>(bytes.size());
    const Parsed temporary = parse(bytes.constData(), n, kTemporary);
    // The two forms have different prefixes, so at most one of them parses.
    return temporary.ok ? temporary : parse(bytes.constData(), n, kKept);
}

// 32-bit FNV-1a of the machine's id and host name, as 8 hex digits.
const QByteArray &host_tag()
{
    static const QByteArray tag = [] {
        const QByteArray id = QSysInfo::machineUniqueId() + '/' + QSysInfo::machineHostName().toUtf8();
        std::uint32_t h = 2166136261u;
        for (const char c : id) {
            h ^= static_cast<unsigned char>(c);
            h *= 16777619u;
        }
        // number() drops leading zeros, and the padding restores them: a hash 0x00ab12cd gives
        // "ab12cd", then "00ab12cd". The lambda runs once per process.
        return QByteArray::number(h, 16).rightJustified(kHostDigits, '0');
    }();
    return tag;
}

// A new name's prefix and its machine and process parts.
QString process_part(const char *prefix)
{
    // For example, prefix + "00ab12cd_4711_". unique_name receives this head along with the
    // extension or label.
    return QString::fromLatin1(prefix) + QString::fromLatin1(host_tag()) + u'_' + QString::number(::getpid()) + u'_';
}

std::mutex &held_mutex()
{
    static std::mutex m;
    return m;
}

QSet<QString> &held_names()
{
    static QSet<QString> names;
    return names;
}

bool held(const QString &name)
{
    const std::lock_guard lock(held_mutex());
    return held_names().contains(name);
}

bool process_runs(std::int64_t pid)
{
    // Signal 0 only checks for the process. EPERM means it exists but belongs to another user, so
    // it still counts as running; any other failure counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

QString make(const QString &ext) { return fsafe::unique_name(process_part(kPrefix), ext); }

bool is_ours(const char *name) { return parse(name, std::strlen(name), kTemporary).ok; }
bool is_ours(const QString &name) { return parse(name, kTemporary).ok; }

QString make_kept(const QString &label)
{
    // An empty label adds nothing, so the name ends right after the hex digits, which parse()
    // accepts.
    return fsafe::unique_name(process_part(kKeptPrefix), label.isEmpty() ? QString() : u'_' + label);
}

bool is_kept(const QString &name) { return parse(name, kKept).ok; }

Owner owner_of(const QString &name)
{
    const Parsed p = parse_either(name);
    if (!p.ok)
        return Owner::NotOurs;
    if (p.host != host_tag())
        return Owner::OtherHost;
    // A name of this process's id that it does not hold is left from an
    // earlier process that had the same id.
    if (p.pid == ::getpid())
        return held(name) ? Owner::Writing : Owner::Gone;
    return process_runs(p.pid) ? Owner::Writing : Owner::Gone;
}

bool is_stale(const QString &name) { return owner_of(name) == Owner::Gone; }

std::int64_t pid_of(const QString &name) { return parse_either(name).pid; }

int remove_stale(const QString &folder)
{
    const QByteArray path = native::encode(folder);
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return 0;
    int removed = 0;
    while (const struct dirent *entry = ::readdir(dir)) {
        // The cheap byte check runs first. The "." and ".." entries and every other name fail it
        // before any decoding or process probe happens.
        if (!is_ours(entry->d_name) || !is_stale(QFile::decodeName(entry->d_name)))
            continue;
        // A folder of that name is never removed: unlink refuses it.
        if (::unlink((path + '/' + entry->d_name).constData()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

void hold(const QString &name)
{
    // Takes the same mutex as held(), so a check from another thread sees the set either before or
    // after this insert, never partway through it.
    const std::lock_guard lock(held_mutex());
    held_names().insert(name);
}

void let_go(const QString &name)
{
    const std::lock_guard lock(held_mutex());
    held_names().remove(name);
}

}  // namespace tempnames
