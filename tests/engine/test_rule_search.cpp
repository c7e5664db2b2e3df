// Finding catalogue rules by a typed text.

#include "engine/rule_search.h"
#include "engine/ruleset_manager.h"

#include <gtest/gtest.h>

// Each case checks one match rule. The query is trimmed and case is ignored. A blank in the query
// may stand for one underscore in the code or template, and the words must form one unbroken run.
// So "dai  hoc", "daihoc" and "hoc dai" fail, while "86D" matches through the code "86dh". An
// empty or all-blank query matches. Accents are not folded, so "Đơn" misses "Don".
TEST(RuleSearch, BlankAndUnderscoreMatchEachOther)
{
    const struct {
        QString code, templ, query;
        bool found;
    } cases[] = {
        {"86dh", "86.Bang_dai_hoc", "dai hoc", true},
        {"86dh", "86.Bang_dai_hoc", "dai_hoc", true},
        {"86dh", "86.Bang_dai_hoc", "  DAI_HOC ", true},
        {"86dh", "86.Bang_dai_hoc", "Bang Dai Hoc", true},
        {"86dh", "86.Bang_dai_hoc", "86.bang dai", true},
        {"86dh", "86.Bang_dai_hoc", "86D", true},
        {"86dh", "86.Bang_dai_hoc", "", true},
        {"86dh", "86.Bang_dai_hoc", "   ", true},
        {"86dh", "86.Bang_dai_hoc", "dai  hoc", false},
        {"86dh", "86.Bang_dai_hoc", "daihoc", false},
        {"86dh", "86.Bang_dai_hoc", "hoc dai", false},
        {"07 a", "07.Ban sao", "07_a", true},
        {"07 a", "07.Ban sao", "ban_sao", true},
        {"37", "37.Don_xin_vao_Dang", "Đơn", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rule_matches_query(c.code, c.templ, c.query), c.found)
            << c.code.toStdString() << " / " << c.query.toStdString();
}

// The rules are listed out of order, yet every expected list runs in ascending code order. ""
// returns all five rules, and "bang " hits only the three Bang templates.
TEST(RuleSearch, FindsInRuleOrder)
{
    const RuleMap rules{{"87luong", "87.Bang_luong"}, {"86dh", "86.Bang_dai_hoc"}, {"6123", "61.Nam_2023"},
                        {"86", "86.Bang_khen"}, {"07a", "07.Quyet_dinh"}};
    const auto codes = [&](const QString &query) {
        QStringList out;
        for (const RuleMap::Entry &entry : find_rules(rules, query))
            out << entry.first;
        return out;
    };
    EXPECT_EQ(codes(""), QStringList({"07a", "6123", "86", "86dh", "87luong"}));
    EXPECT_EQ(codes("bang "), QStringList({"86", "86dh", "87luong"}));
    EXPECT_EQ(codes("dai hoc"), QStringList({"86dh"}));
    EXPECT_EQ(codes("zzz"), QStringList());
    // The built-in catalogue must also put 86dh first for the same query.
    const auto builtin = RulesetManager::get_builtin_rules();
    ASSERT_FALSE(find_rules(*builtin, "dai hoc").empty());
    EXPECT_EQ(find_rules(*builtin, "dai hoc").front().first, "86dh");
}
