#pragma once
// JSON stores: read with nlohmann (file order kept, positions on errors), write
// in the stores' fixed layout (2-space indent, non-ASCII kept, keys in order).

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace jsonio {

using Json = nlohmann::ordered_json;
// An object's members in order. Building a large object through Json costs the
// square of its size (each new key is looked up among the earlier ones).
using Members = std::vector<std::pair<std::string, Json>>;

// Indented text as the stores are written: 2 spaces, ": " and ",", no final newline.
QByteArray dump_pretty(const Json &value);
QByteArray dump_pretty(const Members &object);

// Parses UTF-8 JSON, skipping a leading byte-order mark. Throws Json::parse_error.
Json parse(const QByteArray &bytes);
// The same for a text whose top level should be an object: its members in file
// order (a repeated key appears each time), or nothing when the top level is
// another value. Takes time in proportion to the text.
std::optional<Members> parse_members(const QByteArray &bytes);

struct ParseErrorPosition {
    int line = 0;
    int column = 0;
    QString description;
};
// Line, column and description out of a parse error.
ParseErrorPosition describe(const Json::parse_error &error);

// A JSON value as text: strings as they are, numbers in decimal, else "".
QString scalar_text(const Json &value);

}  // namespace jsonio
