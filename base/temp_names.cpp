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
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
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

Parsed parse(const char *s, std::size_t n)
{
    Parsed out;
    if (n < kPrefixLength || std::memcmp(s, kPrefix, kPrefixLength) != 0)
        return out;
    std::size_t p = kPrefixLength;
    const std::size_t host_at = p;
    if (!take_hex(s, n, p, kHostDigits) || p >= n || s[p++] != '_')
        return out;
    std::int64_t pid = 0;
    const std::size_t digits_at = p;
    for (; p < n && s[p] >= '0' && s[p] <= '9'; ++p) {
        pid = pid * 10 + (s[p] - '0');
        if (pid > INT_MAX)
            return out;
    }
    if (p == digits_at || pid < 1 || p >= n || s[p++] != '_')
        return out;
    if (!take_hex(s, n, p, kRandomDigits))
        return out;
    if (p < n && s[p] != '.')
        return out;
    out.ok = true;
    out.host = QByteArray(s + host_at, kHostDigits);
    out.pid = pid;
    return out;
}

Parsed parse(const QString &name)
{
    const QByteArray bytes = native::encode(name);
    return parse(bytes.constData(), static_cast<std::size_t>(bytes.size()));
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
        return QByteArray::number(h, 16).rightJustified(kHostDigits, '0');
    }();
    return tag;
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
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

QString make(const QString &ext)
{
    return fsafe::unique_name(QString::fromLatin1(kPrefix) + QString::fromLatin1(host_tag()) + u'_' +
                                  QString::number(::getpid()) + u'_',
                              ext);
}

bool is_ours(const char *name) { return parse(name, std::strlen(name)).ok; }
bool is_ours(const QString &name) { return parse(name).ok; }

Owner owner_of(const QString &name)
{
    const Parsed p = parse(name);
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

std::int64_t pid_of(const QString &name) { return parse(name).pid; }

int remove_stale(const QString &folder)
{
    const QByteArray path = native::encode(folder);
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return 0;
    int removed = 0;
    while (const struct dirent *entry = ::readdir(dir)) {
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
    const std::lock_guard lock(held_mutex());
    held_names().insert(name);
}

void let_go(const QString &name)
{
    const std::lock_guard lock(held_mutex());
    held_names().remove(name);
}

}  // namespace tempnames
