#pragma once
// Common ground of the JSON stores under HOME: user keys, local time stamps,
// and a store file that is read once and replaced whole without losing a file
// it could not read.

#include "base/file_safety.h"
#include "base/json_io.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace storefile {

using Clock = std::chrono::system_clock;

// The user name trimmed and lower-cased; "guest" when that leaves nothing.
QString user_key(const QString &user_name);

// Creates the folder with its parents; prints a console line when it cannot.
// Returns the path.
QString make_folder(const QString &path);
// HOME/name, created.
QString home_folder(const QString &name);

// One moment of local time as the stores write it.
struct LocalStamp {
    QString id;        // %Y%m%d_%H%M%S_%f
    QString display;   // %H:%M:%S %d/%m/%Y
};
LocalStamp local_stamp(Clock::time_point moment = Clock::now());

// True when anything lies at path, a dangling symbolic link included.
bool path_taken(const QString &path);

// A failure text naming the path it concerns.
QString describe(const fsafe::Result &result, const QString &path);

// A store's file. A file that is present but unusable (unreadable, not JSON,
// or of the wrong shape) is moved aside as "<name>.unreadable_<stamp>" before
// the first write would replace it.
class StoreFile {
public:
    explicit StoreFile(QString path) : path_(std::move(path)) {}

    const QString &path() const { return path_; }

    // The parsed content; nullopt when the file is missing or cannot be parsed.
    std::optional<jsonio::Json> read();
    // The content read is not of the store's shape.
    void mark_unusable() { unusable_ = true; }

    // Moves an unusable file aside; does nothing otherwise.
    fsafe::Result set_aside_unusable();
    // set_aside_unusable, then an atomic replace with data.
    fsafe::Result write(const QByteArray &data);

private:
    QString path_;
    bool unusable_ = false;
};

}  // namespace storefile
