/*
 * Tests the preferences store and the activity journal, both kept as JSON files under the home
 * folder. Preferences live in one file for each user key, built from defaults until the first set,
 * with unreadable or special files moved aside on the next write. The journal keeps every user's
 * records in one shared file, newest first and capped at a thousand. When a logger is created it
 * merges any older activity_ files into the shared file and deletes only those whose records are
 * safely stored. The last tests check how stats count records and totals by kind.
 */
#include "services/user_prefs_activity.h"
#include "base/diagnostics.h"
#include "support/stdout_capture.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>
#include <ctime>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testutil::TempHome;
using testutil::read_file;
using testutil::write_file;

namespace {

// Both stores sit directly under the home folder, which TempHome replaces for the length of each
// test.
QString prefs_dir() { return QDir::homePath() + "/.velmoran_prefs"; }
QString journal_dir() { return QDir::homePath() + "/.velmoran_activity"; }
QString shared_journal() { return journal_dir() + "/activity_shared.json"; }

// Replaces a store's folder by a plain file, so every write into it fails.
void block_folder(const QString &dir)
{
    // Asserts inside this void helper end only the helper, not the calling test.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    write_file(dir, QByteArray("not a folder"));
}

// Files of a folder whose names begin with prefix.
QStringList files_starting(const QString &dir, const QString &prefix)
{
    QStringList out;
    for (const QString &name : testutil::list_dir(dir))
        if (name.startsWith(prefix))
            out << name;
    return out;
}

// Builds a journal record in the layout the logger writes, with count and details filled in.
jsonio::Json record(const std::string &id, const std::string &type = "RENAME", int count = 1,
                    const std::string &description = "d")
{
    jsonio::Json r = jsonio::Json::object();
    r["id"] = id;
    r["time"] = "00:00:00 01/01/2024";
    r["user"] = "system";
    r["event_type"] = type;
    r["description"] = description;
    r["count"] = count;
    r["details"] = jsonio::Json::array();
    return r;
}

// Ids that sort by n: 2020-01-01 plus n seconds, written as the journal writes them.
std::string id_for(int n)
{
    char buf[32];
    // The hour, minute and second fields come from n, and n is repeated as the microsecond field,
    // so for n below 86400 the ids sort as strings in the order of n; for n = 3725 the time part
    // is 010205 and the tail 003725.
    std::snprintf(buf, sizeof buf, "20200101_%02d%02d%02d_%06d", n / 3600, n / 60 % 60, n % 60, n);
    return buf;
}

void write_json(const QString &path, const jsonio::Json &j, bool compact = false)
{
    // Compact output lets a test tell whether the logger rewrote a file, since its own writes are
    // pretty-printed.
    write_file(path, compact ? QByteArray::fromStdString(j.dump()) : jsonio::dump_pretty(j));
}

std::vector<std::string> ids_of(const UserActivityLogger &logger)
{
    std::vector<std::string> ids;
    for (const ActivityRecord &r : logger.logs)
        ids.push_back(r.id.toStdString());
    return ids;
}

jsonio::Json read_json(const QString &path) { return jsonio::parse(read_file(path)); }

// Sets TZ for its lifetime.
class ScopedTimeZone {
public:
    // tzset after each change makes the C library read TZ again, so local-time conversion uses the
    // zone set here.
    explicit ScopedTimeZone(const char *tz)
    {
        if (const char *old = std::getenv("TZ"))
            old_ = old;
        // Whether TZ was set is stored apart from its value, so the destructor can tell an unset
        // TZ from one set to an empty string.
        had_ = std::getenv("TZ") != nullptr;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// Preferences

TEST(Preferences, FreshStartUsesDefaultsAndFirstSetWritesThemAll)
{
    TempHome home;
    UserPreferencesManager prefs("system");
    EXPECT_TRUE(QFileInfo(prefs_dir()).isDir());
    // The folder is created when the store is built, but the file is only written by the first
    // set.
    EXPECT_FALSE(QFile::exists(prefs_dir() + "/pref_system.json")) << "construction writes nothing";
    EXPECT_EQ(prefs.get("extensions").toString(), ".pdf");
    EXPECT_TRUE(prefs.get("auto_rotate").toBool());
    // The built-in default false wins over the fallback true, since the fallback only applies to
    // keys with no default.
    EXPECT_FALSE(prefs.get("chk_recursive", true).toBool());
    EXPECT_FALSE(prefs.get("unknown").isValid());
    EXPECT_EQ(prefs.get("unknown", 7).toInt(), 7);

    prefs.set("chk_recursive", true);
    prefs.set("last_folder", QString("/home/Hồ sơ Đảng viên"));
    // The first set writes all five defaults with the new values, in a fixed key order that is not
    // alphabetical, using the same two-space layout as the other stores.
    EXPECT_EQ(read_file(prefs_dir() + "/pref_system.json"),
              QByteArray("{\n"
                         "  \"last_folder\": \"/home/Hồ sơ Đảng viên\",\n"
                         "  \"extensions\": \".pdf\",\n"
                         "  \"chk_recursive\": true,\n"
                         "  \"chk_always_suffix\": false,\n"
                         "  \"auto_rotate\": true\n"
                         "}"));
    EXPECT_EQ(testutil::list_dir(prefs_dir()), QStringList{"pref_system.json"});

    UserPreferencesManager again("system");
    EXPECT_TRUE(again.get("chk_recursive", false).toBool());
    EXPECT_EQ(again.get("last_folder").toString(), "/home/Hồ sơ Đảng viên");
}

TEST(Preferences, ReadableFileIsTakenWithoutDefaults)
{
    TempHome home;
    write_file(prefs_dir() + "/pref_system.json", QByteArray("{\"chk_recursive\": true}"));
    UserPreferencesManager prefs("system");
    EXPECT_TRUE(prefs.get("chk_recursive", false).toBool());
    EXPECT_FALSE(prefs.get("chk_always_suffix", false).toBool());
    // A readable file is taken as it is: defaults are not merged into memory, so a key absent from
    // the file gets only the caller's fallback.
    EXPECT_FALSE(prefs.get("extensions").isValid()) << "no default comes back into memory";

    prefs.set("chk_always_suffix", true);
    EXPECT_EQ(read_file(prefs_dir() + "/pref_system.json"),
              QByteArray("{\n  \"chk_recursive\": true,\n  \"chk_always_suffix\": true\n}"));
}

TEST(Preferences, ValueTypesRoundTrip)
{
    TempHome home;
    {
        UserPreferencesManager prefs("system");
        prefs.set("n", 42);
        prefs.set("x", 1.5);
        prefs.set("list", QStringList{"a", "ă"});
    }
    UserPreferencesManager prefs("system");
    EXPECT_EQ(prefs.get("n").toInt(), 42);
    EXPECT_DOUBLE_EQ(prefs.get("x").toDouble(), 1.5);
    EXPECT_EQ(prefs.get("list").toStringList(), (QStringList{"a", "ă"}));
}

TEST(Preferences, UnreadableFileIsKeptAsideAtTheNextWrite)
{
    // A truncated object, a top-level array and an empty file are each unreadable.
    for (const QByteArray &content : {QByteArray("{\"chk_recursive\": tr"), QByteArray("[true]"), QByteArray()}) {
        SCOPED_TRACE(content.toStdString());
        TempHome home;
        const QString path = prefs_dir() + "/pref_system.json";
        write_file(path, content);
        UserPreferencesManager prefs("system");
        EXPECT_EQ(prefs.get("extensions").toString(), ".pdf") << "defaults in place of an unreadable file";
        EXPECT_EQ(testutil::list_dir(prefs_dir()), QStringList{"pref_system.json"});
        EXPECT_EQ(read_file(path), content) << "untouched until a set";

        prefs.set("chk_recursive", true);
        const QStringList aside = files_starting(prefs_dir(), "pref_system.json.unreadable_");
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(read_file(prefs_dir() + "/" + aside[0]), content);
        const jsonio::Json written = read_json(path);
        // After setting the bad file aside, the write includes all five defaults, as on a fresh
        // start.
        EXPECT_EQ(written.size(), 5u);
        EXPECT_TRUE(written["chk_recursive"].get<bool>());

        prefs.set("auto_rotate", false);
        // A second set finds a readable file and does not set aside again.
        EXPECT_EQ(files_starting(prefs_dir(), "pref_system.json.unreadable_").size(), 1) << "set aside once";
    }
}

// A FIFO or a folder under a store's name: never opened (a FIFO would block
// the start), set aside whole at the first write.
void make_special(const QString &path, bool fifo)
{
    // The parent folder is created first, since mkfifo does not create folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (fifo)
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        ASSERT_TRUE(QDir().mkpath(path + "/inside"));
}

TEST(Preferences, SpecialFileIsNeverOpenedAndIsSetAsideAtTheNextWrite)
{
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "fifo" : "folder");
        TempHome home;
        const QString path = prefs_dir() + "/pref_system.json";
        make_special(path, fifo);
        UserPreferencesManager prefs("system");
        EXPECT_EQ(prefs.get("extensions").toString(), ".pdf");

        prefs.set("chk_recursive", true);
        const QStringList aside = files_starting(prefs_dir(), "pref_system.json.unreadable_");
        ASSERT_EQ(aside.size(), 1);
        // The set-aside entry keeps its kind: a folder stays a folder.
        EXPECT_EQ(QFileInfo(prefs_dir() + "/" + aside[0]).isDir(), !fifo);
        EXPECT_TRUE(read_json(path)["chk_recursive"].get<bool>());
    }
}

TEST(Preferences, FailedWriteIsPrintedAndMemoryKeepsTheValue)
{
    TempHome home;
    UserPreferencesManager prefs("system");
    // Replaces the folder with a file, so the save after set cannot create its file.
    block_folder(prefs_dir());
    StdoutCapture out;
    prefs.set("chk_recursive", true);
    const std::string printed = out.finish();
    EXPECT_EQ(printed.rfind("Lỗi lưu cấu hình cá nhân: ", 0), 0u) << printed;
    // The value set in memory stays even though the save failed.
    EXPECT_TRUE(prefs.get("chk_recursive", false).toBool());
}

TEST(StoreUserKey, NamesAreTrimmedLowerCasedOrGuest)
{
    TempHome home;
    const std::vector<std::pair<QString, QString>> cases = {
        {" System ", "system"}, {"", "guest"}, {"   ", "guest"}, {"ADMIN", "admin"}, {"Nguyễn", "nguyễn"}};
    for (const auto &[name, key] : cases) {
        SCOPED_TRACE(name.toStdString());
        UserPreferencesManager prefs(name);
        EXPECT_EQ(prefs.file_path(), prefs_dir() + "/pref_" + key + ".json");
        EXPECT_EQ(UserActivityLogger(name).user_key(), key);
    }
    // A logger built without a name uses the key "shared".
    EXPECT_EQ(UserActivityLogger().user_key(), "shared");
}

// ---------------------------------------------------------------------------
// Activity journal

TEST(ActivityStamp, IdAndDisplayShowOneLocalMoment)
{
    using namespace std::chrono;
    // The microseconds set here show up as the last six digits of the id.
    const auto moment = storefile::Clock::time_point(seconds(1700000000) + microseconds(123456));
    {
        ScopedTimeZone tz("UTC0");
        const storefile::LocalStamp s = storefile::local_stamp(moment);
        EXPECT_EQ(s.id, "20231114_221320_123456");
        EXPECT_EQ(s.display, "22:13:20 14/11/2023");
    }
    {
        // In POSIX TZ syntax ICT-7 means seven hours ahead of UTC, so 22:13:20 becomes 05:13:20
        // the next day; the extra 7 µs turns 123456 into 123463.
        ScopedTimeZone tz("ICT-7");
        const storefile::LocalStamp s = storefile::local_stamp(moment + microseconds(7));
        EXPECT_EQ(s.id, "20231115_051320_123463");
        EXPECT_EQ(s.display, "05:13:20 15/11/2023");
    }
}

TEST(ActivityJournal, LogWritesTheRecordLayoutExactly)
{
    TempHome home;
    UserActivityLogger logger("system");
    // The shared journal does not exist before the first log.
    EXPECT_FALSE(QFile::exists(shared_journal()));
    const QString description = "Đã chuẩn hóa thành công 3 tệp PDF tại: /hs/Chi bộ 1 \"A\"";
    // A logger with a user name still writes to the shared file, recording that name in the user
    // field.
    logger.log(ActivityType::RENAME, description, 3);

    ASSERT_EQ(logger.logs.size(), 1u);
    const ActivityRecord &r = logger.logs.front();
    ASSERT_TRUE(QRegularExpression("^\\d{8}_\\d{6}_\\d{6}$").match(r.id).hasMatch()) << r.id.toStdString();
    const QString expected_time = r.id.mid(9, 2) + ":" + r.id.mid(11, 2) + ":" + r.id.mid(13, 2) + " " +
                                  r.id.mid(6, 2) + "/" + r.id.mid(4, 2) + "/" + r.id.left(4);
    EXPECT_EQ(r.time, expected_time);
    EXPECT_EQ(r.user, "system");

    const QByteArray expected = "[\n"
                                "  {\n"
                                "    \"id\": \"" + r.id.toUtf8() + "\",\n"
                                "    \"time\": \"" + r.time.toUtf8() + "\",\n"
                                "    \"user\": \"system\",\n"
                                "    \"event_type\": \"RENAME\",\n"
                                "    \"description\": \"Đã chuẩn hóa thành công 3 tệp PDF tại: /hs/Chi bộ 1 \\\"A\\\"\",\n"
                                "    \"count\": 3,\n"
                                "    \"details\": []\n"
                                "  }\n"
                                "]";
    // Quotes in the description are escaped and non-ASCII text is written as raw UTF-8.
    EXPECT_EQ(read_file(shared_journal()), expected);
    EXPECT_EQ(testutil::list_dir(journal_dir()), QStringList{"activity_shared.json"});
}

TEST(ActivityJournal, RecordsReloadNewestFirstWithDetails)
{
    TempHome home;
    {
        UserActivityLogger logger("system");
        logger.log(ActivityType::BOOKLET, "Cắt & Ghép Chỉ Định thành công tệp: a.pdf");
        logger.log(ActivityType::A3_MERGE, "Ghép Hồ Sơ A3 thành công tệp: b.pdf", 1, jsonio::Json::array({"x", 2}));
        logger.log(ActivityType::PAGE_MGR, "p", 2, jsonio::Json::object());
    }
    // Another user's logger reads the same shared journal.
    UserActivityLogger logger("someone");
    ASSERT_EQ(logger.logs.size(), 3u);
    EXPECT_EQ(logger.logs[0].event_type, ActivityType::PAGE_MGR);
    EXPECT_EQ(logger.logs[0].count, 2);
    // A details value that is not an array, here an object, is stored as an empty array.
    EXPECT_EQ(logger.logs[0].details, jsonio::Json::array()) << "a non-list is written as an empty list";
    EXPECT_EQ(logger.logs[1].details, jsonio::Json::array({"x", 2}));
    EXPECT_EQ(logger.logs[2].description, "Cắt & Ghép Chỉ Định thành công tệp: a.pdf");
    EXPECT_EQ(logger.logs[2].user, "system");
    EXPECT_GE(logger.logs[0].id, logger.logs[2].id);
}

TEST(ActivityJournal, HoldsAtMostTheNewestThousand)
{
    TempHome home;
    jsonio::Json seeded = jsonio::Json::array();
    // Seeded newest first, as the logger keeps its records, from id_for(1000) down to id_for(1).
    for (int n = 1000; n >= 1; --n)
        seeded.push_back(record(id_for(n)));
    write_json(shared_journal(), seeded);

    UserActivityLogger logger("system");
    ASSERT_EQ(logger.logs.size(), 1000u);
    logger.log(ActivityType::RENAME, "new", 4);
    ASSERT_EQ(logger.logs.size(), 1000u);
    EXPECT_EQ(logger.logs.front().description, "new");
    // One new record pushes the oldest, id_for(1), out of both memory and file.
    EXPECT_EQ(logger.logs.back().id.toStdString(), id_for(2)) << "the oldest fell off";

    const jsonio::Json written = read_json(shared_journal());
    ASSERT_EQ(written.size(), 1000u);
    EXPECT_EQ(written.front()["description"], "new");
    EXPECT_EQ(written.back()["id"], id_for(2));
}

TEST(ActivityJournal, OlderJournalWithKnownRecordsIsDeletedWithoutRewrite)
{
    TempHome home;
    // Written compact on purpose: a rewrite would change its bytes.
    write_json(shared_journal(), jsonio::Json::array({record(id_for(20)), record(id_for(10))}), true);
    const QByteArray before = read_file(shared_journal());
    // Every record in bob's journal is already in the shared journal, so merging adds nothing.
    write_json(journal_dir() + "/activity_bob.json", jsonio::Json::array({record(id_for(10))}));

    UserActivityLogger logger("system");
    EXPECT_EQ(ids_of(logger), (std::vector<std::string>{id_for(20), id_for(10)}));
    EXPECT_FALSE(QFile::exists(journal_dir() + "/activity_bob.json"));
    // The shared file keeps its compact bytes, which shows it was not rewritten.
    EXPECT_EQ(read_file(shared_journal()), before);
}

TEST(ActivityJournal, OlderJournalsAreMergedOnceSortedAndDeleted)
{
    TempHome home;
    // A type this program does not know, or spelt otherwise, is written back as it was read.
    write_json(shared_journal(), jsonio::Json::array({record(id_for(30), "OLD_SCAN"), record(id_for(10), "rename")}),
               true);
    write_json(journal_dir() + "/activity_alice.json",
               jsonio::Json::array({record(id_for(10)), record(id_for(20), "BOOKLET")}));
    // A record with no id field, read in with an empty id.
    jsonio::Json no_id = record("");
    no_id.erase("id");
    write_json(journal_dir() + "/activity_carol.json",
               jsonio::Json::array({record(id_for(20), "BOOKLET"), record(id_for(40), "A3_MERGE"), no_id}));
    // A file whose name does not begin with activity_ is not merged and stays.
    write_file(journal_dir() + "/pending_rename_journal.json", QByteArray("{}"));

    UserActivityLogger logger("system");
    // Duplicate ids from several files appear once, sorted newest first, and the record with an
    // empty id sorts last.
    EXPECT_EQ(ids_of(logger), (std::vector<std::string>{id_for(40), id_for(30), id_for(20), id_for(10), ""}));
    EXPECT_EQ(testutil::list_dir(journal_dir()),
              (QStringList{"activity_shared.json", "pending_rename_journal.json"}));
    const jsonio::Json written = read_json(shared_journal());
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written[0]["event_type"], "A3_MERGE");
    EXPECT_EQ(logger.logs[0].event_type, ActivityType::A3_MERGE);
    EXPECT_EQ(written[1]["event_type"], "OLD_SCAN");
    // Types are matched exactly, so OLD_SCAN and lower-case rename become UNKNOWN in memory while
    // the original text is written back.
    EXPECT_EQ(logger.logs[1].event_type, ActivityType::UNKNOWN);
    EXPECT_EQ(written[2]["event_type"], "BOOKLET");
    EXPECT_EQ(written[3]["event_type"], "rename");
    EXPECT_EQ(logger.logs[3].event_type, ActivityType::UNKNOWN);
    EXPECT_EQ(written[4]["id"], "");
    // With new records merged in, the shared file is rewritten pretty-printed.
    EXPECT_EQ(read_file(shared_journal()), jsonio::dump_pretty(written)) << "rewritten in the store's layout";
}

TEST(ActivityJournal, MergeIsCutToTheNewestThousand)
{
    TempHome home;
    jsonio::Json shared = jsonio::Json::array();
    // 999 shared records plus 5 newer older-file records make 1004, so the four oldest, id_for(1)
    // to id_for(4), are dropped.
    for (int n = 999; n >= 1; --n)
        shared.push_back(record(id_for(n)));
    write_json(shared_journal(), shared);
    jsonio::Json older = jsonio::Json::array();
    for (int n = 1001; n <= 1005; ++n)
        older.push_back(record(id_for(n)));
    write_json(journal_dir() + "/activity_old.json", older);

    UserActivityLogger logger("system");
    ASSERT_EQ(logger.logs.size(), 1000u);
    EXPECT_EQ(logger.logs.front().id.toStdString(), id_for(1005));
    EXPECT_EQ(logger.logs.back().id.toStdString(), id_for(5));
    EXPECT_EQ(read_json(shared_journal()).size(), 1000u);
}

TEST(ActivityJournal, UnreadableOlderJournalsStayInPlace)
{
    TempHome home;
    write_file(journal_dir() + "/activity_broken.json", QByteArray("[{\"id\": "));
    // Its first record is taken; the file stays because it could not be read whole.
    write_json(journal_dir() + "/activity_mixed.json", jsonio::Json::array({record(id_for(5)), 17}));
    write_json(journal_dir() + "/activity_fine.json", jsonio::Json::array({record(id_for(3))}));

    UserActivityLogger logger("system");
    EXPECT_EQ(ids_of(logger), (std::vector<std::string>{id_for(5), id_for(3)}));
    // Only the fully read older journal is deleted; the broken and mixed ones stay beside the
    // merged shared file.
    EXPECT_EQ(testutil::list_dir(journal_dir()),
              (QStringList{"activity_broken.json", "activity_mixed.json", "activity_shared.json"}));
}

TEST(ActivityJournal, SpecialFilesAreNeverOpened)
{
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "fifo" : "folder");
        TempHome home;
        make_special(shared_journal(), fifo);
        make_special(journal_dir() + "/activity_pipe.json", fifo);
        UserActivityLogger logger("system");
        // Neither special file is opened, so nothing is loaded and the constructor does not block
        // on a FIFO.
        EXPECT_TRUE(logger.logs.empty());

        logger.log(ActivityType::RENAME, "r", 2);
        EXPECT_EQ(files_starting(journal_dir(), "activity_shared.json.unreadable_").size(), 1u);
        EXPECT_EQ(read_json(shared_journal()).size(), 1u);
        // An older journal that is a special file is never merged or set aside.
        EXPECT_TRUE(QFileInfo::exists(journal_dir() + "/activity_pipe.json")) << "an older journal stays in place";
    }
}

TEST(ActivityJournal, OlderJournalsStayWhenTheMergedJournalCannotBeWritten)
{
    TempHome home;
    const QString older = journal_dir() + "/activity_bob.json";
    write_json(older, jsonio::Json::array({record(id_for(7))}));
    std::string printed;
    {
        // Every write fails: no file may grow past one byte.
        const sighandler_t old_handler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit old_limit;
        ::getrlimit(RLIMIT_FSIZE, &old_limit);
        // Only the soft limit is lowered, so the old limit can be set back afterwards.
        const struct rlimit tiny = {1, old_limit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        // set_diagnostic_sink returns the previous sink, which is put back right after the
        // constructor runs.
        const DiagnosticSink console =
            set_diagnostic_sink([&](const QString &line) { printed += line.toStdString() + "\n"; });
        UserActivityLogger logger("system");
        set_diagnostic_sink(console);
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        ::signal(SIGXFSZ, old_handler);
        // The merged record is in memory even though the save failed.
        EXPECT_EQ(ids_of(logger), std::vector<std::string>{id_for(7)});
    }
    EXPECT_NE(printed.find("Lỗi lưu nhật ký thao tác: "), std::string::npos) << printed;
    // The older file stays because its records were never saved to the shared journal.
    EXPECT_TRUE(QFile::exists(older)) << "its records exist nowhere else";
    EXPECT_FALSE(QFile::exists(shared_journal()));

    // With writes working again, a new logger merges the file, saves it and then deletes it.
    UserActivityLogger retry("system");
    EXPECT_FALSE(QFile::exists(older));
    EXPECT_EQ(read_json(shared_journal()).size(), 1u);
}

TEST(ActivityJournal, UnreadableJournalIsKeptAsideAtTheNextLog)
{
    // A truncated array, a plain object, an array of numbers and an empty file are each unreadable
    // as a journal.
    const std::vector<QByteArray> contents = {"[{\"id\": \"2024", "{\"id\": \"x\"}", "[1, 2]", ""};
    for (const QByteArray &content : contents) {
        SCOPED_TRACE(content.toStdString());
        TempHome home;
        write_file(shared_journal(), content);
        UserActivityLogger logger("system");
        EXPECT_TRUE(logger.logs.empty());
        EXPECT_EQ(read_file(shared_journal()), content) << "untouched until a log";

        logger.log(ActivityType::RENAME, "r", 2);
        const QStringList aside = files_starting(journal_dir(), "activity_shared.json.unreadable_");
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(read_file(journal_dir() + "/" + aside[0]), content);
        EXPECT_EQ(read_json(shared_journal()).size(), 1u);

        UserActivityLogger again("system");
        // The set-aside copy is not read in, so only the new record is loaded.
        EXPECT_EQ(again.logs.size(), 1u) << "the set-aside file is not merged";
    }
}

TEST(ActivityJournal, FailedLogIsPrintedAndTheRecordStaysInMemory)
{
    TempHome home;
    UserActivityLogger logger("system");
    // The journal folder becomes a plain file, so saving after log fails.
    block_folder(journal_dir());
    StdoutCapture out;
    logger.log(ActivityType::RENAME, "r", 5);
    const std::string printed = out.finish();
    EXPECT_EQ(printed.rfind("Lỗi lưu nhật ký thao tác: ", 0), 0u) << printed;
    ASSERT_EQ(logger.logs.size(), 1u);
    EXPECT_EQ(logger.logs.front().event_type, ActivityType::RENAME);
    EXPECT_EQ(logger.logs.front().count, 5);
}

TEST(ActivityStats, BatchPortraitCountIsReadFromItsDescription)
{
    struct Case {
        const char *type;
        int count;
        const char *description;
        long long expected;
    };
    // For BATCH_PASSPORT_PHOTO with count 1, the number before "tệp" is used, case-insensitively
    // and even with no space; count 0 or 3 is used as given; the last three cases stay at the
    // stored count.
    const Case cases[] = {
        {"BATCH_PASSPORT_PHOTO", 1, "Cắt tự động 12 tệp ảnh", 12},
        {"BATCH_PASSPORT_PHOTO", 0, "Cắt tự động 12 tệp ảnh", 0},
        {"BATCH_PASSPORT_PHOTO", 3, "Cắt tự động 12 tệp ảnh", 3},
        {"BATCH_PASSPORT_PHOTO", 1, "Cắt hàng loạt 40 tệp ảnh thẻ 3x4 trong thư mục: Chi bộ 2", 40},
        {"BATCH_PASSPORT_PHOTO", 1, "CẮT HÀNG LOẠT 7 TỆP", 7},
        {"BATCH_PASSPORT_PHOTO", 1, "Đã cắt 9tệp", 9},
        {"BATCH_PASSPORT_PHOTO", 1, "Cắt hàng loạt tệp", 1},
        {"BATCH_PASSPORT_PHOTO", 1, "12 tệp", 1},
        {"PASSPORT_PHOTO", 1, "Cắt tự động 12 tệp", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        ActivityRecord r;
        // The type is set from its text code, as when it is read from a file.
        r.set_event_code(c.type);
        r.count = c.count;
        r.description = QString::fromUtf8(c.description);
        EXPECT_EQ(activity_count(r), c.expected);
    }
}

TEST(ActivityStats, TotalsByKindInDisplayOrder)
{
    TempHome home;
    // A record with no count field is counted as 1, so renames total 1 + 5 = 6.
    jsonio::Json missing_count = record(id_for(1), "RENAME");
    missing_count.erase("count");
    write_json(shared_journal(), jsonio::Json::array({missing_count}));

    UserActivityLogger logger("system");
    logger.log(ActivityType::RENAME, "r", 5);
    logger.log(ActivityType::BOOKLET, "b");
    logger.log(ActivityType::A3_MERGE, "a", 2);
    logger.log(ActivityType::PAGE_MGR, "p", 3);
    logger.log(ActivityType::IMG_TO_PDF, "i", 4);
    logger.log(ActivityType::PASSPORT_PHOTO, "Cắt thành công ảnh thẻ 3x4 tại: a.jpg");
    logger.log(ActivityType::BATCH_PASSPORT_PHOTO, "Cắt hàng loạt 12 tệp ảnh thẻ 3x4 trong thư mục: X");
    logger.log(ActivityType::BATCH_PASSPORT_PHOTO, "Cắt hàng loạt 12 tệp ảnh thẻ 3x4 trong thư mục: X", 0);
    logger.log(ActivityType::BATCH_COMPRESS_PDF, "Nén 9 tệp PDF chuẩn CSDL 4.0 tại: X", 9);
    logger.log(ActivityType::BRANCH_COPY_COMPRESS, "Nén sao chép Chi bộ A sang B (4 tệp PDF)", 4);
    logger.log(ActivityType::DELETE, "x", 6);

    // Passport photos are 1 + 12 + 0 = 13, since the batch logged with count 0 adds nothing;
    // total_actions is the number of records, 1 seeded plus 11 logged.
    const std::vector<std::pair<QString, long long>> expected = {
        {"total_renamed", 6},  {"total_booklets", 1}, {"total_a3", 2},          {"total_page_mgr", 3},
        {"total_img_pdf", 4},  {"total_passport_photos", 13}, {"total_actions", 12},
    };
    EXPECT_EQ(logger.get_stats(), expected);

    // A second TempHome gives an empty journal, so every total is zero.
    TempHome fresh;
    for (const auto &[key, value] : UserActivityLogger("system").get_stats())
        EXPECT_EQ(value, 0) << key.toStdString();
}
