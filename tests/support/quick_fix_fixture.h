#pragma once
// What the quick fix tests share: a unit of member folders audited with the
// unit's options, and checks of what a fix leaves behind.

#include "audit/member_audit.h"
#include "base/temp_names.h"
#include "codec/image_codec.h"
#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"
#include "support/helpers.h"
#include "support/member_fixtures.h"
#include "support/photo_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quickfix {

using namespace memberfix;
using testutil::list_dir;
using testutil::read_file;
using testutil::write_file;

inline std::string s(const QString &q) { return q.toStdString(); }

inline bool decodes(const QString &path)
{
    try {
        return !image_codec::read_bgr(path).empty();
    } catch (const EngineError &) {
        return false;
    }
}

// Colour components of a baseline JPEG (from its frame header); 0 without one.
inline int jpeg_components(const QString &path)
{
    for (const photofix::JpegSegment &seg : photofix::read_jpeg_header(read_file(path)).segments)
        if (seg.marker == 0xC0 && seg.payload.size() >= 6)
            return static_cast<unsigned char>(seg.payload[5]);
    return 0;
}

// Every file below root whose name marks a temporary.
inline QStringList temporaries(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (tempnames::is_ours(name) || name.contains("__tmp_") || name.contains(".tmp") ||
            name.startsWith("__velmoran_swp_"))
            found << name;
    }
    return found;
}

inline void expect_compliant_pdf(const QString &path)
{
    EXPECT_LE(QFileInfo(path).size(), MAX_20MB_BYTES) << s(path);
    const PageDetails d = get_pdf_page_details(path);
    EXPECT_TRUE(d.valid) << s(path);
    EXPECT_FALSE(d.has_over_page) << s(d.summary_str);
}

class QuickFixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_home_ = qEnvironmentVariable("HOME");
        qputenv("HOME", home_.path().toUtf8());
        root_ = dir_.filePath("Dang bo");
        options_.checked_codes = unit_codes();
    }
    void TearDown() override { qputenv("HOME", old_home_.toUtf8()); }

    std::vector<AuditResult> audit_unit()
    {
        write_unit(root_);
        return engine_.audit_all_party_members(root_, options_);
    }
    QString member(const char *cell, const char *name) const { return root_ + "/" + cell + "/" + name; }
    // One folder of its own, audited with the unit's options.
    AuditResult audit_folder(const QString &folder) { return engine_.audit_single_member_folder(folder, options_); }
    // One folder audited for its files alone (codes and names unchecked), fixable of them, then quickly fixed.
    QuickFixOutcome fix_files_of(const QString &folder, int fixable)
    {
        options_.checked_codes = {};
        options_.check_naming_compliance = false;
        AuditResult res = audit_folder(folder);
        EXPECT_EQ(res.fixable_count, fixable);
        return engine_.quick_fix_member_folder(res, options_);
    }

    QTemporaryDir home_, dir_;
    QString old_home_, root_;
    AuditOptions options_;
    RenamerEngine renamer_{RulesetManager::get_builtin_rules()};
    MemberAuditEngine engine_{renamer_};
};

}  // namespace quickfix
