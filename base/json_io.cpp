/*
 * Turns nlohmann ordered_json values into the stores' indented text, and reads JSON bytes back
 * after stripping a UTF-8 byte-order mark. append_value walks a value recursively and hands
 * objects to append_object, which also serves a Members vector, so both dump_pretty overloads
 * share one layout. Strings go through append_string, so non-ASCII bytes pass through unescaped.
 * parse_members drives nlohmann's SAX parser with MemberCollector, which keeps the top-level
 * members as a vector instead of building one large object. describe pulls the line and column
 * back out of a parse error's message text.
 */
#include "base/json_io.h"

#include <QRegularExpression>

#include <cstdio>

namespace jsonio {

namespace {

void append_string(std::string &out, const std::string &s)
{
    out += '"';
    // Iterates as unsigned char, so the bytes of multi-byte UTF-8 sequences compare as 0x80 and
    // above and are copied unchanged; only control bytes below 0x20 are escaped.
    for (unsigned char ch : s) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (ch < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", ch);
                out += esc;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    out += '"';
}

void append_value(std::string &out, const Json &v, int depth);

// "{...}" of (key, value) pairs from a range.
template <typename Range, typename KeyOf, typename ValueOf>
void append_object(std::string &out, const Range &members, KeyOf key_of, ValueOf value_of, int depth)
{
    // An empty range prints "{}" with no line break, so nothing is indented.
    if (members.begin() == members.end()) {
        out += "{}";
        return;
    }
    // Members sit one level deeper than the braces: at depth 0, an object with key a and value 1
    // prints as three lines, "{", then two spaces and "a": 1, then "}".
    const std::string pad(static_cast<size_t>(2 * (depth + 1)), ' ');
    out += "{\n";
    bool first = true;
    for (auto it = members.begin(); it != members.end(); ++it) {
        // The separator goes before every member except the first, so no trailing comma appears.
        if (!first)
            out += ",\n";
        first = false;
        out += pad;
        append_string(out, key_of(it));
        out += ": ";
        append_value(out, value_of(it), depth + 1);
    }
    out += '\n' + std::string(static_cast<size_t>(2 * depth), ' ') + '}';
}

void append_value(std::string &out, const Json &v, int depth)
{
    const std::string pad(static_cast<size_t>(2 * (depth + 1)), ' ');
    const std::string close_pad(static_cast<size_t>(2 * depth), ' ');
    if (v.is_object()) {
        // Json objects and Members vectors differ only in how an iterator yields its key and
        // value, which the two lambdas supply.
        append_object(
            out, v, [](auto it) -> const std::string & { return it.key(); },
            [](auto it) -> const Json & { return it.value(); }, depth);
    } else if (v.is_array()) {
        if (v.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        bool first = true;
        for (const auto &item : v) {
            if (!first)
                out += ",\n";
            first = false;
            out += pad;
            append_value(out, item, depth + 1);
        }
        out += '\n' + close_pad + ']';
    } else if (v.is_string()) {
        append_string(out, v.get_ref<const std::string &>());
    } else {
        // Numbers, booleans, null and binary use nlohmann's compact dump without ASCII escaping,
        // and the replace handler keeps it from throwing on bad UTF-8.
        out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

// SAX events to the members of a top-level object; values nested deeper are
// built as Json (small objects in practice).
class MemberCollector {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // Set only when the first container opened is an object. It stays empty for a top-level array
    // or scalar, every event is then ignored, and parse_members returns nothing.
    std::optional<Members> result;

    bool null() { return value(Json()); }
    bool boolean(bool v) { return value(Json(v)); }
    bool number_integer(number_integer_t v) { return value(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return value(Json(v)); }
    bool number_float(number_float_t v, const string_t &) { return value(Json(v)); }
    bool string(string_t &v) { return value(Json(std::move(v))); }
    bool binary(binary_t &v) { return value(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(string_t &k)
    {
        // A key at depth 1 starts a new member with a null value that the next value event
        // overwrites, so each repeated top-level key gets its own entry. Deeper keys are only
        // saved for place, which stores under key_ with operator[], so a repeated key inside a
        // nested object overwrites its earlier value.
        if (depth_ == 1)
            result->emplace_back(std::move(k), Json());
        else if (result)
            key_ = std::move(k);
        return true;
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &ex)
    {
        // Rethrowing instead of returning false makes sax_parse propagate the same
        // Json::parse_error that parse would throw.
        throw ex;
    }

private:
    bool collecting() const { return result && depth_ >= 1; }
    Json *place(Json v)
    {
        // With no nested container open, the value belongs to the last top-level member.
        if (open_.empty()) {
            Json &slot = result->back().second;
            slot = std::move(v);
            return &slot;
        }
        // Inside an array the value is appended; inside an object it goes under the key saved by
        // the last key event. open keeps the returned pointer while that container is filled.
        Json &container = *open_.back();
        if (container.is_array()) {
            container.push_back(std::move(v));
            return &container.back();
        }
        Json &slot = container[key_];
        slot = std::move(v);
        return &slot;
    }
    bool value(Json v)
    {
        if (collecting())
            place(std::move(v));
        return true;
    }
    bool open(Json container)
    {
        // depth_ counts every open container, collected or not; depth 1 is the top-level value
        // itself.
        ++depth_;
        if (depth_ == 1) {
            if (container.is_object())
                result.emplace();
        } else if (result) {
            open_.push_back(place(std::move(container)));
        }
        return true;
    }
    bool close()
    {
        // Only containers at depth 2 and deeper were pushed onto open_, so closing the top level
        // pops nothing.
        if (depth_ >= 2 && result)
            open_.pop_back();
        --depth_;
        return true;
    }

    int depth_ = 0;
    std::vector<Json *> open_;   // nested containers being filled
    // The key for the next value placed into the innermost open object.
    std::string key_;
};

QByteArray without_bom(const QByteArray &bytes)
{
    // Drops the three bytes of a leading UTF-8 byte-order mark; other input is returned unchanged.
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
}

}  // namespace

QByteArray dump_pretty(const Json &value)
{
    std::string out;
    append_value(out, value, 0);
    return QByteArray::fromStdString(out);
}

QByteArray dump_pretty(const Members &object)
{
    std::string out;
    append_object(
        out, object, [](auto it) -> const std::string & { return it->first; },
        [](auto it) -> const Json & { return it->second; }, 0);
    return QByteArray::fromStdString(out);
}

Json parse(const QByteArray &bytes)
{
    const QByteArray data = without_bom(bytes);
    return Json::parse(data.constBegin(), data.constEnd());
}

std::optional<Members> parse_members(const QByteArray &bytes)
{
    const QByteArray data = without_bom(bytes);
    MemberCollector collector;
    Json::sax_parse(data.constBegin(), data.constEnd(), &collector);
    // The result is nullopt when the top level was not an object; values nested inside members are
    // still built as Json.
    return std::move(collector.result);
}

ParseErrorPosition describe(const Json::parse_error &error)
{
    // "[json.exception.parse_error.101] parse error at line 3, column 7: <what>"
    static const QRegularExpression re(QStringLiteral("line (\\d+), column (\\d+): (.*)$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QString what = QString::fromUtf8(error.what());
    ParseErrorPosition pos;
    // When the message lacks the line and column pattern, the whole message becomes the
    // description, and line and column stay 0.
    const auto m = re.match(what);
    if (m.hasMatch()) {
        pos.line = m.captured(1).toInt();
        pos.column = m.captured(2).toInt();
        pos.description = m.captured(3);
    } else {
        pos.description = what;
    }
    return pos;
}

QString scalar_text(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Numbers are printed by dump, so integers come out without a fraction; booleans, null and
    // containers give an empty QString.
    if (value.is_number())
        return QString::fromStdString(value.dump());
    return {};
}

}  // namespace jsonio
