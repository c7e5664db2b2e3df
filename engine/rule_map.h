#pragma once
// Document code -> name template, in insertion order. The catalogue and the
// naming engine share one map object (std::shared_ptr<RuleMap>).

#include <QHash>
#include <QString>
#include <QStringView>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class RuleMap {
public:
    using Entry = std::pair<QString, QString>;

    RuleMap() = default;
    RuleMap(std::initializer_list<Entry> entries)
    {
        for (const auto &e : entries)
            set(e.first, e.second);
    }

    bool contains(const QString &code) const { return index_.contains(code); }
    // The entry of code, or null; valid until the map changes.
    const Entry *find(QStringView code) const
    {
        const auto it = index_.constFind(QString::fromRawData(code.data(), code.size()));
        return it == index_.constEnd() ? nullptr : &entries_[static_cast<size_t>(*it)];
    }
    QString value(const QString &code) const
    {
        const auto it = index_.constFind(code);
        return it == index_.constEnd() ? QString() : entries_[static_cast<size_t>(*it)].second;
    }
    // Updates in place, or appends a new code at the end.
    void set(const QString &code, const QString &templ)
    {
        const auto it = index_.constFind(code);
        if (it != index_.constEnd()) {
            entries_[static_cast<size_t>(*it)].second = templ;
        } else {
            index_.insert(code, static_cast<int>(entries_.size()));
            entries_.emplace_back(code, templ);
        }
        version_ = next_version();
    }
    // Only the entries after the removed one move down.
    bool remove(const QString &code)
    {
        const auto it = index_.find(code);
        if (it == index_.end())
            return false;
        const auto at = static_cast<size_t>(*it);
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        for (size_t i = at; i < entries_.size(); ++i)
            index_[entries_[i].first] = static_cast<int>(i);
        version_ = next_version();
        return true;
    }
    void reserve(qsizetype n)
    {
        entries_.reserve(static_cast<size_t>(n));
        index_.reserve(n);
    }

    const std::vector<Entry> &entries() const { return entries_; }
    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    // Unique across all maps and edits; lets readers cache what they derive from a map.
    std::uint64_t version() const { return version_; }

private:
    static std::uint64_t next_version()
    {
        static std::atomic<std::uint64_t> counter{0};
        return ++counter;
    }

    std::vector<Entry> entries_;
    QHash<QString, int> index_;
    std::uint64_t version_ = next_version();
};

using RuleMapPtr = std::shared_ptr<RuleMap>;
