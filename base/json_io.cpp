#include "base/json_io.h"

#include <QRegularExpression>

#include <cstdio>

namespace jsonio {

namespace {

void append_string(std::string &out, const std::string &s)
{
    out += '"';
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

void append_value(std::string &out, const Json &v, int depth)
{
    const std::string pad(static_cast<size_t>(2 * (depth + 1)), ' ');
    const std::string close_pad(static_cast<size_t>(2 * depth), ' ');
    if (v.is_object()) {
        if (v.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first)
                out += ",\n";
            first = false;
            out += pad;
            append_string(out, it.key());
            out += ": ";
            append_value(out, it.value(), depth + 1);
        }
        out += '\n' + close_pad + '}';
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
        out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

}  // namespace

QByteArray dump_pretty(const Json &value)
{
    std::string out;
    append_value(out, value, 0);
    return QByteArray::fromStdString(out);
}

Json parse(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    return Json::parse(data.constBegin(), data.constEnd());
}

ParseErrorPosition describe(const Json::parse_error &error)
{
    // "[json.exception.parse_error.101] parse error at line 3, column 7: <what>"
    static const QRegularExpression re(QStringLiteral("line (\\d+), column (\\d+): (.*)$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QString what = QString::fromUtf8(error.what());
    ParseErrorPosition pos;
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
    if (value.is_number())
        return QString::fromStdString(value.dump());
    return {};
}

}  // namespace jsonio
