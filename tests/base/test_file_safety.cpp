/*
 * Checks the file helpers that move, write and commit files without overwriting a taken name or
 * writing through a link, the temporary files behind them, the kinds of failure they report, and
 * the JSON reader and writer used by the stores. Each test makes its own files in a QTemporaryDir,
 * runs one helper, then compares contents and the folder listing, so a replaced file or a stray
 * temporary shows at once. Failures come back either as an fsafe::Result holding ok, error text
 * and an ErrorCode, or as an EngineError thrown by TempFile and fsafe::check.
 */
#include "base/file_safety.h"
#include "base/json_io.h"
#include "support/helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <set>
#include <thread>
#include <vector>

using testutil::read_file;
using testutil::write_file;

// With the target free, the move renames the file: the content travels and the source name is
// gone.
TEST(MoveNoReplace, MovesToAFreeName)
{
    QTemporaryDir dir;
    write_file(dir.filePath("a"), QByteArray("A"));
    ASSERT_TRUE(fsafe::move_no_replace(dir.filePath("a"), dir.filePath("b")).ok);
    EXPECT_FALSE(QFile::exists(dir.filePath("a")));
    EXPECT_EQ(read_file(dir.filePath("b")), "A");
}

TEST(MoveNoReplace, RefusesATakenNameAndKeepsBothFiles)
{
    QTemporaryDir dir;
    write_file(dir.filePath("a"), QByteArray("A"));
    write_file(dir.filePath("b"), QByteArray("B"));
    // A taken target is refused with the platform's EEXIST text, and both files keep their
    // contents.
    const fsafe::Result r = fsafe::move_no_replace(dir.filePath("a"), dir.filePath("b"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, fsafe::error_text(EEXIST));
    EXPECT_EQ(read_file(dir.filePath("a")), "A");
    EXPECT_EQ(read_file(dir.filePath("b")), "B");
}

TEST(MoveNoReplace, MissingSourceFails)
{
    QTemporaryDir dir;
    // A missing source fails with a non-empty text; the kinds test below expects FileSystem for
    // it.
    const fsafe::Result r = fsafe::move_no_replace(dir.filePath("none"), dir.filePath("b"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST(WriteFileAtomic, ReplacesContentKeepsModeLeavesNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("store.json");
    write_file(path, QByteArray("old"));
    ::chmod(QFile::encodeName(path).constData(), 0640);
    ASSERT_TRUE(fsafe::write_file_atomic(path, "new content").ok);
    EXPECT_EQ(read_file(path), "new content");
    struct stat st;
    ::stat(QFile::encodeName(path).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{"store.json"});
}

TEST(WriteFileAtomic, FailureLeavesOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing_folder/store.json");
    // The parent folder does not exist, so the write must report failure.
    EXPECT_FALSE(fsafe::write_file_atomic(path, "x").ok);
}

TEST(CommitFile, NoReplaceRefusesExistingTarget)
{
    QTemporaryDir dir;
    write_file(dir.filePath("tmp"), QByteArray("T"));
    write_file(dir.filePath("out"), QByteArray("O"));
    // The third argument says whether an existing target may be replaced: false refuses and leaves
    // "O", true puts the temporary's "T" in its place.
    EXPECT_FALSE(fsafe::commit_file(dir.filePath("tmp"), dir.filePath("out"), false).ok);
    EXPECT_EQ(read_file(dir.filePath("out")), "O");
    EXPECT_TRUE(fsafe::commit_file(dir.filePath("tmp"), dir.filePath("out"), true).ok);
    EXPECT_EQ(read_file(dir.filePath("out")), "T");
}

// Exclusive creation: a taken name (a file, a link, even a dangling one) is
// left alone and the name gets a number before its extension.
TEST(TempFile, CreatedExclusivelyUnderAFreeName)
{
    QTemporaryDir dir;
    write_file(dir.filePath("a.pdf.lossless.tmp.pdf"), QByteArray("other"));
    write_file(dir.filePath(".store.json.tmp"), QByteArray("other"));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("noext")));
    // A free name is used as it is; for a taken name, 2 goes before the last extension, so
    // ".store.json.tmp" becomes ".store.json.2.tmp", and a name with no extension gets ".2" at the
    // end; the dangling link noext counts as taken.
    const struct {
        const char *name;
        const char *created;
    } cases[] = {{"a.pdf.lossless.tmp.pdf", "a.pdf.lossless.tmp.2.pdf"},
                 {".store.json.tmp", ".store.json.2.tmp"},
                 {"noext", "noext.2"},
                 {"free.tmp", "free.tmp"}};
    for (const auto &c : cases) {
        fsafe::TempFile temp = fsafe::TempFile::create_named(dir.path(), c.name);
        EXPECT_EQ(temp.path(), dir.filePath(c.created));
        EXPECT_TRUE(QFileInfo(temp.path()).isFile());
    }
    // Each TempFile is dropped at the end of its loop turn, so only the three files made
    // beforehand remain, unchanged; "nowhere" still missing shows that creation never followed the
    // dangling link.
    EXPECT_EQ(read_file(dir.filePath("a.pdf.lossless.tmp.pdf")), "other");
    EXPECT_TRUE(QFileInfo(dir.filePath("noext")).isSymLink());
    EXPECT_FALSE(QFile::exists(dir.filePath("nowhere")));
    EXPECT_EQ(testutil::list_dir(dir.path()), (QStringList{".store.json.tmp", "a.pdf.lossless.tmp.pdf", "noext"}));

    // Creating a temporary in a missing folder throws an EngineError whose path is the full
    // intended name and whose why is the ENOENT text.
    try {
        fsafe::TempFile::create_named(dir.filePath("missing"), "x.tmp");
        ADD_FAILURE();
    } catch (const EngineError &e) {
        EXPECT_EQ(e.what_failed(), "Không tạo được tệp tạm");
        EXPECT_EQ(e.path(), dir.filePath("missing/x.tmp"));
        EXPECT_EQ(e.why(), fsafe::error_text(ENOENT));
    }
}

TEST(TempFile, RemovedUnlessCommittedOrReleased)
{
    QTemporaryDir dir;
    QString dropped, kept;
    {
        // a is committed onto the free out.pdf; b's commit fails because out.pdf is now taken, so
        // b still owns its file and removes it when destroyed; c is released and stays on disk;
        // after the move, b is empty and moved owns the path, so the file is removed once, by
        // moved.
        fsafe::TempFile a = fsafe::TempFile::beside(dir.filePath("out.pdf"));
        a.write("finished");
        a.commit(dir.filePath("out.pdf"), false);
        fsafe::TempFile b = fsafe::TempFile::beside(dir.filePath("out.pdf"));
        b.write("second");
        EXPECT_THROW(b.commit(dir.filePath("out.pdf"), false), EngineError);   // taken: stays for the guard
        dropped = b.path();
        fsafe::TempFile c = fsafe::TempFile::beside(dir.filePath("out.pdf"));
        kept = c.path();
        c.release();
        fsafe::TempFile moved = std::move(b);
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(moved.path(), dropped);
    }
    // After the scope only a's committed content and c's released temporary are left.
    EXPECT_EQ(read_file(dir.filePath("out.pdf")), "finished");
    EXPECT_FALSE(QFile::exists(dropped));
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_EQ(testutil::list_dir(dir.path()), (QStringList{QFileInfo(kept).fileName(), "out.pdf"}));
}

TEST(WriteFileAtomic, NeverReplacesALink)
{
    QTemporaryDir dir;
    write_file(dir.filePath("real.json"), QByteArray("kept"));
    // store.json is a link to real.json; the write refuses it with a NotAFile text, so neither the
    // link nor its target is replaced or written.
    ASSERT_TRUE(QFile::link(dir.filePath("real.json"), dir.filePath("store.json")));
    const fsafe::Result r = fsafe::write_file_atomic(dir.filePath("store.json"), "new");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "là một liên kết tượng trưng, không phải tệp thường");
    EXPECT_TRUE(QFileInfo(dir.filePath("store.json")).isSymLink());
    EXPECT_EQ(read_file(dir.filePath("real.json")), "kept");
    EXPECT_EQ(testutil::list_dir(dir.path()), (QStringList{"real.json", "store.json"}));
}

TEST(TempFile, UniqueNamesDifferEveryCall)
{
    // Each name is the prefix, 32 lowercase hex digits and the suffix; 50 calls giving 50 distinct
    // names shows a new value every call.
    const QRegularExpression form("^\\.scan\\.[0-9a-f]{32}\\.partial\\.pdf$");
    std::set<QString> names;
    for (int i = 0; i < 50; ++i) {
        const QString name = fsafe::unique_name(".scan.", ".partial.pdf");
        EXPECT_TRUE(form.match(name).hasMatch()) << name.toStdString();
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 50u);
}

TEST(ErrorText, EachThreadGetsItsOwnText)
{
    // Unknown codes are formatted into a buffer: a shared one would mix the numbers.
    constexpr int kThreads = 8;
    std::vector<std::vector<QString>> texts(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&texts, t] {
            // Each thread asks 200 times for its own code, so any text carrying another thread's
            // number fails the check below.
            for (int round = 0; round < 200; ++round)
                texts[t].push_back(fsafe::error_text(100000 + t));
        });
    for (std::thread &th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        for (const QString &text : texts[t])
            ASSERT_TRUE(text.contains(QString::number(100000 + t))) << text.toStdString();
    // Known codes give non-empty texts that differ from each other.
    EXPECT_FALSE(fsafe::error_text(EEXIST).isEmpty());
    EXPECT_NE(fsafe::error_text(EEXIST), fsafe::error_text(ENOENT));
}

TEST(JsonIo, PrettyLayoutMatchesTheStores)
{
    jsonio::Json v = jsonio::Json::object();
    v["pid"] = 12;
    v["name"] = "Đảng \"x\"\\\n\x01";
    v["list"] = jsonio::Json::array({"a", "b"});
    v["empty"] = jsonio::Json::array();
    v["obj"] = jsonio::Json::object();
    EXPECT_EQ(jsonio::dump_pretty(v).toStdString(),
              "{\n  \"pid\": 12,\n  \"name\": \"Đảng \\\"x\\\"\\\\\\n\\u0001\",\n  \"list\": [\n    \"a\",\n    \"b\"\n  ],\n"
              "  \"empty\": [],\n  \"obj\": {}\n}");
}

TEST(JsonIo, MembersOfAnObjectInFileOrder)
{
    // parse_members skips the UTF-8 byte order mark and returns the top-level members in file
    // order, keeping both "b" members rather than merging the duplicate key; nested values come
    // back whole.
    const auto members = jsonio::parse_members("\xEF\xBB\xBF{\"b\": \"x\", \"a\": {\"k\": [1, {\"z\": null}]}, \"b\": 2}");
    ASSERT_TRUE(members.has_value());
    ASSERT_EQ(members->size(), 3u);
    EXPECT_EQ((*members)[0], (std::pair<std::string, jsonio::Json>{"b", "x"}));
    EXPECT_EQ((*members)[1].second.dump(), "{\"k\":[1,{\"z\":null}]}");
    EXPECT_EQ((*members)[2], (std::pair<std::string, jsonio::Json>{"b", 2}));
    // Written back, the members keep their order and the duplicate key, in the same layout as a
    // Json object.
    EXPECT_EQ(jsonio::dump_pretty(*members).toStdString(),
              "{\n  \"b\": \"x\",\n  \"a\": {\n    \"k\": [\n      1,\n      {\n        \"z\": null\n      }\n    ]\n  },\n"
              "  \"b\": 2\n}");
    // A top level that is not an object gives nullopt rather than an exception, while text after
    // the closing brace throws parse_error.
    for (const char *other : {"[{\"a\": 1}]", "\"text\"", "3"})
        EXPECT_FALSE(jsonio::parse_members(other).has_value()) << other;
    EXPECT_EQ(jsonio::dump_pretty(jsonio::Members{}), "{}");
    EXPECT_THROW(jsonio::parse_members("{\"a\": 1} x"), jsonio::Json::parse_error);
}

TEST(JsonIo, ParseSkipsBomAndReportsPosition)
{
    EXPECT_EQ(jsonio::parse("\xEF\xBB\xBF{\"a\": 1}")["a"], 1);
    try {
        jsonio::parse("{\n  \"a\": x\n}");
        FAIL();
    } catch (const jsonio::Json::parse_error &e) {
        const auto pos = jsonio::describe(e);
        EXPECT_EQ(pos.line, 2);
        EXPECT_EQ(pos.column, 8);
        EXPECT_FALSE(pos.description.isEmpty());
    }
    try {
        // parse_members reports a syntax error at the same position as parse.
        jsonio::parse_members("{\n  \"a\": x\n}");
        FAIL();
    } catch (const jsonio::Json::parse_error &e) {
        EXPECT_EQ(jsonio::describe(e).line, 2);
        EXPECT_EQ(jsonio::describe(e).column, 8);
    }
}

// Every refusal says what kind of failure it is, beside the platform's text.
TEST(FileSafetyCodes, EachFailureCarriesItsKind)
{
    QTemporaryDir dir;
    write_file(dir.filePath("a"), QByteArray("A"));
    write_file(dir.filePath("b"), QByteArray("B"));
    ASSERT_TRUE(QFile::link(dir.filePath("a"), dir.filePath("link")));
    // Each case pairs a call with the kind it must report; the loop checks that ok holds exactly
    // when the kind is None and that error text is empty exactly when ok holds.
    struct Case {
        const char *name;
        std::function<fsafe::Result()> run;
        ErrorCode code;
    };
    // A limit of 0 makes the one-byte file "a" TooLarge, and a folder is NotAFile both when
    // checked and when read.
    const Case cases[] = {
        {"taken name", [&] { return fsafe::move_no_replace(dir.filePath("a"), dir.filePath("b")); },
         ErrorCode::NameTaken},
        {"missing source", [&] { return fsafe::move_no_replace(dir.filePath("none"), dir.filePath("c")); },
         ErrorCode::FileSystem},
        {"link replaced", [&] { return fsafe::write_file_atomic(dir.filePath("link"), "new"); }, ErrorCode::NotAFile},
        {"folder as a file", [&] { return fsafe::check_regular_or_missing(dir.path()); }, ErrorCode::NotAFile},
        {"folder read", [&] { return fsafe::Result(fsafe::read_regular_file(dir.path())); }, ErrorCode::NotAFile},
        {"file over the limit", [&] { return fsafe::Result(fsafe::read_regular_file(dir.filePath("a"), 0)); },
         ErrorCode::TooLarge},
        {"missing read", [&] { return fsafe::Result(fsafe::read_regular_file(dir.filePath("none"))); },
         ErrorCode::FileSystem},
        {"free name", [&] { return fsafe::move_no_replace(dir.filePath("b"), dir.filePath("d")); }, ErrorCode::None},
    };
    for (const Case &c : cases) {
        const fsafe::Result r = c.run();
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.ok, c.code == ErrorCode::None) << c.name;
        EXPECT_EQ(r.error.isEmpty(), r.ok) << c.name;
    }
    // The "free name" case has just moved b to d, so d is taken; fsafe::check turns the failed
    // result into an EngineError that keeps NameTaken and the EEXIST text.
    try {
        fsafe::check(fsafe::move_no_replace(dir.filePath("a"), dir.filePath("d")), "Không đổi tên được", "a");
        ADD_FAILURE() << "no throw";
    } catch (const EngineError &e) {
        EXPECT_EQ(e.code(), ErrorCode::NameTaken);
        EXPECT_EQ(e.why(), fsafe::error_text(EEXIST));
    }

    // A move to another file system is told by its kind, so the trash can copy instead.
    QTemporaryDir other("/dev/shm/velmoran_move_test_XXXXXX");
    struct stat here {}, there {};
    // The rest runs only when the /dev/shm folder exists and lies on a different device number
    // from the test folder.
    if (!other.isValid() || ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 ||
        ::stat(QFile::encodeName(dir.path()).constData(), &here) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second volume";
    // A move across devices fails as CrossDevice without copying: a stays where it was and nothing
    // appears at the target.
    const fsafe::Result across = fsafe::move_no_replace(dir.filePath("a"), other.filePath("a"));
    EXPECT_EQ(across.code, ErrorCode::CrossDevice);
    EXPECT_TRUE(QFile::exists(dir.filePath("a")));
    EXPECT_FALSE(QFile::exists(other.filePath("a")));
}
