#pragma once

#include <string>
#include <vector>

namespace velinta::cli {

// A minimal streaming JSON writer for the command outputs. Doubles are
// written with 17 significant digits so that they read back bit-identical;
// NaN and infinities, which JSON cannot hold, become null.
class JsonWriter {
public:
    JsonWriter &BeginObject();
    JsonWriter &EndObject();
    JsonWriter &BeginArray();
    JsonWriter &EndArray();
    JsonWriter &Key(const std::string &key);
    JsonWriter &String(const std::string &value);
    JsonWriter &Number(double value);
    // The value rounded to `decimals` places, written as briefly as it reads back (0.5, not
    // 0.50000000000000000): for measured times that hold no more than those places.
    JsonWriter &Rounded(double value, int decimals);
    JsonWriter &Integer(long long value);
    JsonWriter &Bool(bool value);
    JsonWriter &Null();
    const std::string &Text() const { return text_; }

private:
    void Separate();
    static void AppendEscaped(std::string &out, const std::string &value);

    std::string text_;
    std::vector<bool> first_;  // per open container: no element written yet
    bool afterKey_ = false;
};

}  // namespace velinta::cli
