#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace velinta {

// The window speaks Russian while the layers below and the command line keep their English
// texts, which scripts may match. This is the one table between the two: the fixed words are
// translated, the variable parts (file names, quoted inputs, counts) are kept as they are.
//   Cannot open file "/d/a.kvr". No such file or directory
//   -> Не удалось открыть файл "/d/a.kvr". Нет такого файла или каталога
// A text the table does not know, a Russian one among them, comes back unchanged.
std::string ErrorTextRu(std::string_view message);

// The same for an exception, whose kind decides where its text cannot: a programming error, a
// lack of memory.
std::string ErrorTextRu(const std::exception &E);

}  // namespace velinta
