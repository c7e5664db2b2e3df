#pragma once
// The models of a unit's folder tree, and their words: the bench's --model and
// any printed model use them. Text becomes a model only at those edges.

#include <QString>

#include <array>
#include <optional>

// DANGBO: root / cells / members. CHIBO: root (one cell) / members. DANGVIEN:
// the root is one member folder.
enum class UnitModel { DANGBO, CHIBO, DANGVIEN };

struct UnitModelWord {
    UnitModel model;
    const char *word;
};

inline constexpr std::array<UnitModelWord, 3> UNIT_MODEL_WORDS{{
    {UnitModel::DANGBO, "DANGBO"},
    {UnitModel::CHIBO, "CHIBO"},
    {UnitModel::DANGVIEN, "DANGVIEN"},
}};

// "DANGBO", "CHIBO" or "DANGVIEN".
QString unit_model_word(UnitModel model);
// The model a word names (compared exactly), or none.
std::optional<UnitModel> find_unit_model(const QString &word);
