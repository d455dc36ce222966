/*
 * Builds JSON text in one string as the calls arrive. Every value call, Key and each Begin first
 * run Separate to place commas. Each Begin pushes a "nothing written yet" flag for its container
 * and the matching End pops it. The caller must keep the order right: every End needs an earlier
 * Begin, and inside an object each value needs a Key before it.
 */
#include "cli/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace velinta::cli {

// A value straight after its key takes no comma. Outside any container nothing is written between
// values. Inside one, every element except the first is preceded by ','.
void JsonWriter::Separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) text_ += ',';
        first_.back() = false;
    }
}

JsonWriter &JsonWriter::BeginObject() {
    Separate();
    text_ += '{';
    first_.push_back(true);
    return *this;
}

// A closing bracket never takes a comma, so Separate is not called here.
JsonWriter &JsonWriter::EndObject() {
    text_ += '}';
    first_.pop_back();
    return *this;
}

JsonWriter &JsonWriter::BeginArray() {
    Separate();
    text_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter &JsonWriter::EndArray() {
    text_ += ']';
    first_.pop_back();
    return *this;
}

JsonWriter &JsonWriter::Key(const std::string &key) {
    Separate();
    AppendEscaped(text_, key);
    text_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter &JsonWriter::String(const std::string &value) {
    Separate();
    AppendEscaped(text_, value);
    return *this;
}

JsonWriter &JsonWriter::Number(double value) {
    if (!std::isfinite(value)) return Null();
    Separate();
    // to_chars ignores the locale: JSON always needs '.'.
    char buf[40];
    // With 17 significant digits in general format, 0.1 is written as 0.10000000000000001. Forty
    // bytes hold a sign, 17 digits, the point and a three-digit exponent.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    text_.append(buf, res.ptr);
    return *this;
}

JsonWriter &JsonWriter::Rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // For example, 1.23456 with 2 decimals gives 123.456, which rounds to 123 and divides back to
    // 1.23. A scaled value that overflows to infinity is written as null. The 0.0 replaces -0.0,
    // so -0.001 at two places is written as 0 rather than -0.
    const double rounded = std::round(value * scale) / scale;
    if (!std::isfinite(rounded)) return Null();
    Separate();
    char buf[40];
    // Without a precision to_chars writes the shortest text that reads back as the same double.
    const auto res = std::to_chars(buf, buf + sizeof buf, rounded == 0 ? 0.0 : rounded);
    text_.append(buf, res.ptr);
    return *this;
}

JsonWriter &JsonWriter::Integer(long long value) {
    Separate();
    text_ += std::to_string(value);
    return *this;
}

JsonWriter &JsonWriter::Bool(bool value) {
    Separate();
    text_ += value ? "true" : "false";
    return *this;
}

JsonWriter &JsonWriter::Null() {
    Separate();
    text_ += "null";
    return *this;
}

void JsonWriter::AppendEscaped(std::string &out, const std::string &value) {
    out += '"';
    for (const unsigned char c : value) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

}  // namespace velinta::cli
