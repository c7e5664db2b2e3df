#pragma once
// The one name form of every temporary file this program writes:
//   ".velmoran_tmp_<host>_<pid>_<32 hex digits><ext>"
// host: 8 hex digits naming the machine; pid: the writing process; ext: the
// extension of what the temporary becomes (".pdf", ".jpg", ...), or none.
// Listings leave these names out; a writer removes the stale ones of its folder.
//
// A file a process keeps for the user beyond its writing (an undo backup)
// takes a second form with the same machine and process parts:
//   "velmoran_bak_<host>_<pid>_<32 hex digits>_<label>"
// Its owner is judged as a temporary's is, but no sweep removes it: what a
// process that is gone kept is offered back to the user.

#include <QString>

#include <cstdint>

namespace tempnames {

// A new temporary's name for this process.
QString make(const QString &ext);

// Whether a file name has the form; the bytes of a listed name, or its text.
bool is_ours(const char *name);
bool is_ours(const QString &name);

// A new kept name for this process ending in "_" + label (nothing when label
// is empty); whether a name has the kept form.
QString make_kept(const QString &label);
bool is_kept(const QString &name);

// Who stands behind a name of either form.
enum class Owner {
    Writing,     // a running process of this machine (this process: one of its held names)
    Gone,        // written on this machine by a process that is gone: stale
    OtherHost,   // written on another machine, whose processes cannot be judged here
    NotOurs,     // not a name of the form
};
Owner owner_of(const QString &name);
bool is_stale(const QString &name);
// The process id a name of either form carries; 0 for any other name.
std::int64_t pid_of(const QString &name);

// Removes the stale temporaries directly in folder (files and links, never a
// folder); returns how many went.
int remove_stale(const QString &folder);

// Marks a name of this process as being written (or kept), so that no sweep
// or listing of this process takes it for stale; let_go ends that.
void hold(const QString &name);
void let_go(const QString &name);

// A new name (make(ext)) held while the object lives.
class HeldName {
public:
    explicit HeldName(const QString &ext) : name_(make(ext)) { hold(name_); }
    ~HeldName() { let_go(name_); }
    HeldName(const HeldName &) = delete;
    HeldName &operator=(const HeldName &) = delete;
    const QString &name() const { return name_; }

private:
    QString name_;
};

}  // namespace tempnames
