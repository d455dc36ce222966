/*
 * Turns the English error texts of the lower layers into Russian, keeping file names, quoted
 * inputs and counts as they are. ErrorTextRu first tries the whole-message table, then the open
 * and create failures, the stream read errors and a row of prefix and suffix patterns. Each
 * pattern is cut from a fresh string_view of the message, and the first one that fits builds the
 * Russian text. Reasons after a file or port name go through Reason, and the parts named in read
 * errors go through Part. A message that no pattern fits comes back unchanged.
 */
#include "core/common/error_text_ru.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "core/common/errors.h"

namespace velinta {

namespace {

// An English text and its Russian counterpart; Lookup matches the English exactly.
struct TPhrase {
    std::string_view English;
    std::string_view Russian;
};

// Whole messages.
constexpr TPhrase kMessages[] = {
    {"Range check error", "Значение вне допустимого диапазона."},
    {"Stream read error", "Ошибка чтения данных."},
    {"Invalid argument to date encode", "Недопустимая дата."},
    {"Invalid argument to time encode", "Недопустимое время."},
    {"CRC", "Ошибка контрольной суммы (CRC)."},
    {"Timeout", "Превышено время ожидания."},
    {"Cancel", "Операция отменена."},
    {"Code page 866 is not available for decoding", "Кодовая страница 866 недоступна для перекодировки."},
    {"Cannot decode code page 866 text", "Не удалось перекодировать текст из кодовой страницы 866."},
    {"Error creating read event", "Ошибка создания события чтения."},
};

// The reasons that follow a file name, besides the system's own.
constexpr TPhrase kReasons[] = {
    {"The symbolic link leads to no file.", "Символическая ссылка не ведёт ни к какому файлу."},
    {"It is no file, device or FIFO.", "Это не файл, не устройство и не канал FIFO."},
    {"The file was replaced by another one while it was being saved.", "Пока файл сохранялся, его заменили другим."},
};

// The system's reasons, as the C library words them without a translation of its own.
constexpr std::pair<int, std::string_view> kErrnoReasons[] = {
    {ENOENT, "Нет такого файла или каталога"},
    {EACCES, "Отказано в доступе"},
    {EPERM, "Операция не позволена"},
    {EISDIR, "Это каталог"},
    {ENOTDIR, "Это не каталог"},
    {ELOOP, "Слишком много уровней символических ссылок"},
    {ENOSPC, "На устройстве не осталось свободного места"},
    {EDQUOT, "Превышена дисковая квота"},
    {EROFS, "Файловая система доступна только для чтения"},
    {EEXIST, "Файл существует"},
    {ENAMETOOLONG, "Слишком длинное имя файла"},
    {EFBIG, "Файл слишком велик"},
    {EIO, "Ошибка ввода/вывода"},
    {EINVAL, "Недопустимый аргумент"},
    {EMFILE, "Слишком много открытых файлов"},
    {ENFILE, "Слишком много открытых файлов в системе"},
    {ENOMEM, "Недостаточно памяти"},
    {EBUSY, "Устройство или ресурс занято"},
    {ETXTBSY, "Текстовый файл занят"},
    {ENODEV, "Нет такого устройства"},
    {ENXIO, "Нет такого устройства или адреса"},
    {EXDEV, "Недопустимая ссылка между устройствами"},
    {EBADF, "Неправильный дескриптор файла"},
    {ESTALE, "Устаревший дескриптор файла"},
    {EAGAIN, "Ресурс временно недоступен"},
};

// What a reader was reading when its data ended, in the genitive that follows "внутри".
constexpr TPhrase kParts[] = {
    {"the KVR file header", "заголовка файла КВР"},
    {"the KVR program block", "блока программы КВР"},
    {"the KVR shunt value", "значения шунта КВР"},
    {"the KVR header", "заголовка КВР"},
    {"the JEX header", "заголовка JEX"},
    {"the charge", "заряда"},
    {"the comment", "комментария"},
};

// Prefixes that a port name follows; ErrorTextRu tries them in this order, and the first one that
// matches decides.
constexpr TPhrase kPortFailures[] = {
    {"Error opening port ", "Ошибка открытия порта "},
    {"Error purging port ", "Ошибка очистки порта "},
    {"Error writing port ", "Ошибка записи в порт "},
    {"Error reading port ", "Ошибка чтения порта "},
};

// Linear search for an exact match: the first entry wins, and an unknown text gives nullopt.
std::optional<std::string_view> Lookup(const auto &table, std::string_view english) {
    for (const TPhrase &p : table) {
        if (p.English == english) return p.Russian;
    }
    return std::nullopt;
}

// On a mismatch s is left as it was. On a match it keeps the cut even if a later check fails, so
// callers reset their view before each pattern.
bool CutPrefix(std::string_view &s, std::string_view prefix) {
    if (!s.starts_with(prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
}

bool CutSuffix(std::string_view &s, std::string_view suffix) {
    if (!s.ends_with(suffix)) return false;
    s.remove_suffix(suffix.size());
    return true;
}

// strerrordesc_np gives the C library's English description whatever the locale, so a reason
// written in those English words matches. A reason found in neither table passes through
// unchanged.
std::string Reason(std::string_view reason) {
    if (const auto text = Lookup(kReasons, reason)) return std::string(*text);
    for (const auto &[code, russian] : kErrnoReasons) {
        const char *english = ::strerrordesc_np(code);
        if (english != nullptr && reason == english) return std::string(russian);
    }
    return std::string(reason);
}

std::string Part(std::string_view part) {
    if (const auto text = Lookup(kParts, part)) return std::string(*text);
    // "channel 2", "the channel 2 count"
    std::string_view rest = part;
    // "channel 2" becomes "канала 2"; whatever follows the prefix is kept whole.
    if (CutPrefix(rest, "channel ")) return "канала " + std::string(rest);
    // When the suffix is missing, the original part is returned, not the cut view.
    if (CutPrefix(rest, "the channel ") && CutSuffix(rest, " count")) {
        return "числа значений канала " + std::string(rest);
    }
    return std::string(part);
}

// "(N <first> <second> M <third>)" at the end of s: the two counts, s cut before it.
std::optional<std::pair<std::string, std::string>> CutCounts(std::string_view &s, std::string_view first,
                                                             std::string_view second) {
    std::string_view tail = s;
    const std::size_t open = tail.rfind(" (");
    // Requires a final ')' and takes the last " (", so an earlier " (" inside a file name stays in
    // s.
    if (open == std::string_view::npos || !tail.ends_with(')')) return std::nullopt;
    // This is the text between " (" and the closing ')'. For "the charge (10 bytes needed, 4
    // left)", with first " bytes needed, " and second " left", n is "10", the second count is "4"
    // and s becomes "the charge".
    std::string_view inside = tail.substr(open + 2, tail.size() - open - 3);
    const std::size_t a = inside.find(first);
    if (a == std::string_view::npos) return std::nullopt;
    const std::string_view n = inside.substr(0, a);
    inside.remove_prefix(a + first.size());
    // An empty second always matches, so everything after first becomes the second count.
    if (!CutSuffix(inside, second)) return std::nullopt;
    s = s.substr(0, open);
    return std::pair{std::string(n), std::string(inside)};
}

// `<verb> file "<name>". <reason>`: the name is everything up to the last `". `, since no
// reason holds a double quote.
std::optional<std::string> FileFailure(std::string_view message, std::string_view english, std::string_view russian) {
    std::string_view rest = message;
    if (!CutPrefix(rest, english)) return std::nullopt;
    // The last `". ` is taken, so a name that holds `". ` stays whole.
    const std::size_t end = rest.rfind("\". ");
    if (end == std::string_view::npos) return std::nullopt;
    // The name is quoted again, and the text after the three separator characters goes through
    // Reason.
    return std::string(russian) + std::string(rest.substr(0, end)) + "\". " + Reason(rest.substr(end + 3));
}

std::optional<std::string> StreamReadError(std::string_view rest) {
    std::string_view what = rest;
    if (CutPrefix(what, "the data end inside ")) {
        if (const auto counts = CutCounts(what, " bytes needed, ", " left")) {
            return "Ошибка чтения данных: они обрываются внутри " + Part(what) + " (нужно байт: " + counts->first +
                   ", осталось: " + counts->second + ")";
        }
    }
    what = rest;
    if (CutPrefix(what, "the KVR file ends inside ")) {
        if (const auto counts = CutCounts(what, " values announced, ", " bytes left")) {
            return "Ошибка чтения данных: файл КВР обрывается внутри " + Part(what) +
                   " (объявлено значений: " + counts->first + ", осталось байт: " + counts->second + ")";
        }
    }
    // "<file>: <reason>", the reason being the system's, which holds no ": ".
    const std::size_t colon = rest.rfind(": ");
    if (colon == std::string_view::npos) return std::nullopt;
    // The last ": " is taken, so a file name that holds ": " stays whole.
    return "Ошибка чтения файла " + std::string(rest.substr(0, colon)) + ": " + Reason(rest.substr(colon + 2));
}

}  // namespace

// Exact whole messages are tried first, so a fixed text is never taken apart by a pattern meant
// for variable ones.
std::string ErrorTextRu(std::string_view message) {
    if (const auto text = Lookup(kMessages, message)) return std::string(*text);
    if (auto text = FileFailure(message, "Cannot open file \"", "Не удалось открыть файл \"")) return *text;
    if (auto text = FileFailure(message, "Cannot create file \"", "Не удалось создать файл \"")) return *text;

    std::string_view rest = message;
    if (CutPrefix(rest, "Stream read error: ")) {
        // A stream read text that fits no form falls through to the later patterns and, at the
        // end, is returned unchanged.
        if (auto text = StreamReadError(rest)) return *text;
    }
    rest = message;
    if (CutPrefix(rest, "Not a regular file: ")) return "Это не обычный файл: " + std::string(rest);
    rest = message;
    if (CutPrefix(rest, "File too large: ")) {
        // Example: "File too large: a.kvr (900 bytes, at most 500)" leaves rest "a.kvr" with the
        // counts 900 and 500.
        if (const auto counts = CutCounts(rest, " bytes, at most ", "")) {
            return "Файл слишком велик: " + std::string(rest) + " (байт: " + counts->first +
                   ", допустимо не более: " + counts->second + ")";
        }
    }
    rest = message;
    if (CutPrefix(rest, "Not a JEX file: ") && CutSuffix(rest, " bytes, shorter than its 13-byte header")) {
        return "Это не файл JEX: его размер в байтах (" + std::string(rest) + ") меньше 13-байтного заголовка.";
    }
    // The quoted input keeps its form, the bounded one "'…' (N символов)" included.
    rest = message;
    if (CutSuffix(rest, " is not a valid floating point value")) {
        return std::string(rest) + " не является допустимым числом.";
    }
    rest = message;
    if (CutSuffix(rest, " is not a valid integer value")) {
        return std::string(rest) + " не является допустимым целым числом.";
    }
    rest = message;
    // "Error setting port X state" keeps X, whatever lies between the two cuts.
    if (CutPrefix(rest, "Error setting port ") && CutSuffix(rest, " state")) {
        return "Ошибка настройки порта " + std::string(rest);
    }
    for (const TPhrase &p : kPortFailures) {
        rest = message;
        if (CutPrefix(rest, p.English)) {
            // "<port>: <reason>" when the line was lost
            const std::size_t colon = rest.find(": ");
            if (colon == std::string_view::npos) return std::string(p.Russian) + std::string(rest);
            return std::string(p.Russian) + std::string(rest.substr(0, colon)) + ": " + Reason(rest.substr(colon + 2));
        }
    }
    return std::string(message);
}

std::string ErrorTextRu(const std::exception &E) {
    // An assertion's own text is kept in English behind a Russian prefix instead of going through
    // the table.
    if (dynamic_cast<const EAssertionFailed *>(&E) != nullptr) {
        return std::string("Внутренняя ошибка программы: ") + E.what();
    }
    // The what() text of bad_alloc comes from the library, so the exception's kind alone picks the
    // message.
    if (dynamic_cast<const std::bad_alloc *>(&E) != nullptr) return "Недостаточно памяти.";
    return ErrorTextRu(std::string_view(E.what()));
}

}  // namespace velinta
