#pragma once
// The booklet engine's option values, and their texts: the words the bench's
// --set, the dialogs' lists and any stored or printed option use. Text is
// turned into a value only at those edges.

#include <QString>

#include <array>
#include <optional>

namespace booklet {

enum class SplitMode { Auto, TopBottom, LeftRight };
// A split mode once "auto" has been decided for a page.
enum class ResolvedSplitMode { TopBottom, LeftRight };
enum class HalfOrder { LeftFirst, RightFirst };
enum class RotationMode { Auto, None, All, Even, Odd };
enum class PostRotationMode { Auto, None, Clockwise, Counterclockwise, Rotate180 };
enum class OutputMode { PairedSpreads, LandscapePairs, SinglePages };
enum class CoverRotationMode { PreserveVisualOrientation, Rotate90Clockwise, Rotate90Counterclockwise, Rotate180 };

template <typename E>
struct OptionWord {
    E value;
    const char *text;
};

// For each option type: its words, and the refusal of a text that is none of them.
template <typename E>
struct OptionVocabulary;

template <>
struct OptionVocabulary<SplitMode> {
    static constexpr const char *unknown = "Unsupported split_mode.";
    static constexpr std::array<OptionWord<SplitMode>, 3> words{{
        {SplitMode::Auto, "auto"},
        {SplitMode::TopBottom, "top_bottom"},
        {SplitMode::LeftRight, "left_right"},
    }};
};

template <>
struct OptionVocabulary<ResolvedSplitMode> {
    static constexpr const char *unknown = "Unsupported resolved split mode.";
    static constexpr std::array<OptionWord<ResolvedSplitMode>, 2> words{{
        {ResolvedSplitMode::TopBottom, "top_bottom"},
        {ResolvedSplitMode::LeftRight, "left_right"},
    }};
};

template <>
struct OptionVocabulary<HalfOrder> {
    static constexpr const char *unknown = "Unsupported half_order.";
    static constexpr std::array<OptionWord<HalfOrder>, 2> words{{
        {HalfOrder::LeftFirst, "left_first"},
        {HalfOrder::RightFirst, "right_first"},
    }};
};

template <>
struct OptionVocabulary<RotationMode> {
    static constexpr const char *unknown = "Unsupported rotation_mode.";
    static constexpr std::array<OptionWord<RotationMode>, 5> words{{
        {RotationMode::Auto, "auto"},
        {RotationMode::None, "none"},
        {RotationMode::All, "all"},
        {RotationMode::Even, "even"},
        {RotationMode::Odd, "odd"},
    }};
};

template <>
struct OptionVocabulary<PostRotationMode> {
    static constexpr const char *unknown = "Unsupported post_rotation_mode.";
    static constexpr std::array<OptionWord<PostRotationMode>, 5> words{{
        {PostRotationMode::Auto, "auto"},
        {PostRotationMode::None, "none"},
        {PostRotationMode::Clockwise, "clockwise"},
        {PostRotationMode::Counterclockwise, "counterclockwise"},
        {PostRotationMode::Rotate180, "rotate_180"},
    }};
};

template <>
struct OptionVocabulary<OutputMode> {
    static constexpr const char *unknown = "Unsupported output_mode.";
    static constexpr std::array<OptionWord<OutputMode>, 3> words{{
        {OutputMode::PairedSpreads, "paired_spreads"},
        {OutputMode::LandscapePairs, "landscape_pairs"},
        {OutputMode::SinglePages, "single_pages"},
    }};
};

template <>
struct OptionVocabulary<CoverRotationMode> {
    static constexpr const char *unknown = "Unsupported cover_rotation_mode.";
    static constexpr std::array<OptionWord<CoverRotationMode>, 4> words{{
        {CoverRotationMode::PreserveVisualOrientation, "preserve_visual_orientation"},
        {CoverRotationMode::Rotate90Clockwise, "rotate_90_clockwise"},
        {CoverRotationMode::Rotate90Counterclockwise, "rotate_90_counterclockwise"},
        {CoverRotationMode::Rotate180, "rotate_180"},
    }};
};

// Throws PdfEngineError(message).
[[noreturn]] void refuse_option(const char *message);

// The value's word; empty for a value outside the type's list.
template <typename E>
QString option_text(E value)
{
    for (const auto &w : OptionVocabulary<E>::words)
        if (w.value == value)
            return QString::fromLatin1(w.text);
    return {};
}

// The value a word names (compared exactly), or none.
template <typename E>
std::optional<E> find_option(const QString &text)
{
    for (const auto &w : OptionVocabulary<E>::words)
        if (text == QLatin1String(w.text))
            return w.value;
    return std::nullopt;
}

// The value a word names; any other text throws PdfEngineError with the
// type's refusal ("Unsupported output_mode." ...).
template <typename E>
E parse_option(const QString &text)
{
    if (const std::optional<E> value = find_option<E>(text))
        return *value;
    refuse_option(OptionVocabulary<E>::unknown);
}

}  // namespace booklet
