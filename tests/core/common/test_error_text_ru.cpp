/*
 * Checks ErrorTextRu, which turns error texts and exceptions into Russian. Fixed messages map to
 * fixed translations. Messages of a known shape keep their variable parts, such as file names,
 * counts and port names, and translate the rest, including the system's reason for a file failure.
 * Text that is already Russian or not recognised comes back unchanged. The last test raises real
 * errors from the file reader, the atomic writer and the date code. With file names removed, no
 * Latin letter may remain, so the tables must track the wording those classes use.
 */
#include "core/common/error_text_ru.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <new>
#include <string>

#include "core/common/atomic_file.h"
#include "core/common/date_time.h"
#include "core/common/errors.h"
#include "core/common/file_reader.h"

#include "support/temp_dir.h"

namespace velinta {
namespace {

TEST(ErrorTextRu, FixedWordsAreTranslatedAndVariablePartsKept) {
    struct Case {
        const char *english;
        const char *russian;
    };
    // For a file error, the name runs from the first quote to the last '". ' separator. Only the
    // reason after that separator is translated, and a reason the table lacks is copied as it is.
    const Case cases[] = {
        {"Range check error", "Значение вне допустимого диапазона."},
        {"Stream read error", "Ошибка чтения данных."},
        {"Invalid argument to date encode", "Недопустимая дата."},
        {"Invalid argument to time encode", "Недопустимое время."},
        {"CRC", "Ошибка контрольной суммы (CRC)."},
        {"Cannot open file \"/d/a b.kvr\". No such file or directory",
         "Не удалось открыть файл \"/d/a b.kvr\". Нет такого файла или каталога"},
        // A name that holds the separator itself: the reason is what follows the last one.
        {"Cannot open file \"/d/x\". y.kvr\". Permission denied",
         "Не удалось открыть файл \"/d/x\". y.kvr\". Отказано в доступе"},
        {"Cannot open file \"/d\". Is a directory", "Не удалось открыть файл \"/d\". Это каталог"},
        {"Cannot create file \"/d/a.csv\". No space left on device",
         "Не удалось создать файл \"/d/a.csv\". На устройстве не осталось свободного места"},
        {"Cannot create file \"/ro/a.csv\". Read-only file system",
         "Не удалось создать файл \"/ro/a.csv\". Файловая система доступна только для чтения"},
        {"Cannot create file \"/d/l\". Too many levels of symbolic links",
         "Не удалось создать файл \"/d/l\". Слишком много уровней символических ссылок"},
        {"Cannot create file \"/d/f/a\". Not a directory", "Не удалось создать файл \"/d/f/a\". Это не каталог"},
        {"Cannot create file \"/d/l\". The symbolic link leads to no file.",
         "Не удалось создать файл \"/d/l\". Символическая ссылка не ведёт ни к какому файлу."},
        {"Cannot create file \"/d/a\". The file was replaced by another one while it was being saved.",
         "Не удалось создать файл \"/d/a\". Пока файл сохранялся, его заменили другим."},
        // A reason the table does not know, in the language the system chose, stays as it is.
        {"Cannot create file \"/d/a\". Ни один", "Не удалось создать файл \"/d/a\". Ни один"},
        {"Stream read error: /d/a.kvr: Input/output error", "Ошибка чтения файла /d/a.kvr: Ошибка ввода/вывода"},
        {"Stream read error: the data end inside the JEX header (98 bytes needed, 12 left)",
         "Ошибка чтения данных: они обрываются внутри заголовка JEX (нужно байт: 98, осталось: 12)"},
        {"Stream read error: the data end inside the channel 2 count (4 bytes needed, 0 left)",
         "Ошибка чтения данных: они обрываются внутри числа значений канала 2 (нужно байт: 4, осталось: 0)"},
        {"Stream read error: the KVR file ends inside channel 1 (1000 values announced, 12 bytes left)",
         "Ошибка чтения данных: файл КВР обрывается внутри канала 1 (объявлено значений: 1000, осталось байт: 12)"},
        {"Not a regular file: /dev/null", "Это не обычный файл: /dev/null"},
        {"File too large: /d/big.uvk (5000000000 bytes, at most 2147483647)",
         "Файл слишком велик: /d/big.uvk (байт: 5000000000, допустимо не более: 2147483647)"},
        {"Not a JEX file: 7 bytes, shorter than its 13-byte header",
         "Это не файл JEX: его размер в байтах (7) меньше 13-байтного заголовка."},
        {"'12,5' is not a valid floating point value", "'12,5' не является допустимым числом."},
        {"'99999…' (5000000 символов) is not a valid floating point value",
         "'99999…' (5000000 символов) не является допустимым числом."},
        {"'zz' is not a valid integer value", "'zz' не является допустимым целым числом."},
        {"Cannot decode code page 866 text", "Не удалось перекодировать текст из кодовой страницы 866."},
        {"Error opening port /dev/ttyUSB0", "Ошибка открытия порта /dev/ttyUSB0"},
        {"Error setting port /dev/ttyUSB0 state", "Ошибка настройки порта /dev/ttyUSB0"},
        // Texts that are Russian already pass unchanged.
        {"Ошибка открытия порта.", "Ошибка открытия порта."},
        {"Превышено время ожидания.", "Превышено время ожидания."},
        {"Ссылка в общей папке принадлежит другому пользователю: /tmp/x",
         "Ссылка в общей папке принадлежит другому пользователю: /tmp/x"},
        // Near misses of a pattern are not taken for it.
        {"Cannot open file without quotes", "Cannot open file without quotes"},
        {"File too large: /d/a", "File too large: /d/a"},
    };
    // The whole expected text is compared, so punctuation must match exactly, such as the final
    // period that the fixed messages get and the file messages do not.
    for (const Case &c : cases) EXPECT_EQ(ErrorTextRu(c.english), c.russian) << c.english;
}

TEST(ErrorTextRu, TheKindDecidesWhereTheTextCannot) {
    // EAssertionFailed keeps its own message after a Russian prefix. bad_alloc, ERangeError and
    // EReadError are recognised by type alone.
    EXPECT_EQ(ErrorTextRu(EAssertionFailed("Error")), "Внутренняя ошибка программы: Error");
    EXPECT_EQ(ErrorTextRu(std::bad_alloc()), "Недостаточно памяти.");
    EXPECT_EQ(ErrorTextRu(ERangeError()), "Значение вне допустимого диапазона.");
    EXPECT_EQ(ErrorTextRu(EReadError()), "Ошибка чтения данных.");
}

// The errors as the file and date code raise them: the translation must keep up with their wording.
// What is left of them in Latin letters is only the variable part, here the folder's name.
TEST(ErrorTextRu, ErrorsAsTheyAreRaisedComeOutRussian) {
    test::TTempDir dir;
    const std::string missing = dir.File("missing.kvr");
    // Each lambda raises one error the way the code under test does: a reader of a missing file
    // and of a folder, a writer whose folder is missing and one whose target is a folder, and an
    // invalid date and time.
    const std::function<void()> failures[] = {
        [&] { TFileReader reader(missing, 1000); },
        [&] { TFileReader reader(dir.Path(), 1000); },
        [&] { TAtomicFileWriter writer(dir.File("no-folder/a.csv")); },
        [&] { TAtomicFileWriter writer(dir.Path()); },
        [] { EncodeDate(2025, 13, 1); },
        [] { EncodeTime(24, 0, 0, 0); },
    };
    for (const auto &fail : failures) {
        try {
            fail();
            ADD_FAILURE() << "no error";
        } catch (const std::exception &e) {
            std::string russian = ErrorTextRu(e);
            // The longer names come before dir.Path() in this list, so a name that contains the
            // folder's path is removed whole.
            for (const std::string &name : {missing, dir.File("no-folder/a.csv"), dir.Path()}) {
                for (std::size_t at; (at = russian.find(name)) != std::string::npos;) russian.erase(at, name.size());
            }
            // In the default C locale, isalpha counts only ASCII letters. The UTF-8 bytes of
            // Cyrillic text pass, and any English word left over fails the check.
            EXPECT_EQ(std::count_if(russian.begin(), russian.end(), [](unsigned char ch) { return std::isalpha(ch); }),
                      0)
                << e.what() << " -> " << russian;
        }
    }
}

}  // namespace
}  // namespace velinta
