// SPDX-License-Identifier: GPL-3.0-or-later
// What `tarv --help` and `tarv --version` print instead of starting the editor.
#include "app/usage.h"

namespace {

// The help text is a raw literal, so its quotes and line breaks need no escapes. It ends with a
// line break, and usageText returns its bytes unchanged.
const char kHelp[] = R"(Использование: tarv [ФАЙЛ]
       tarv /p ФАЙЛ
       tarv --help | --version

Tarv — редактор простых текстовых файлов на русском и латинице и текста файлов
RTF. Кодировку файла (Windows-1251, UTF-8, UTF-16, KOI8-R, KOI8-U, CP866,
ISO-8859-5, Mac Cyrillic) он определяет сам; щелчок правой кнопкой по строке состояния
позволяет выбрать другую. В том же меню — «Недавние файлы» (десять последних
файлов из общего списка рабочего стола) и «Проверка орфографии» (Hunspell,
словари ru_RU и en_US; по умолчанию выключена).

Ctrl+G — перейти к строке (номер — строка, как ее показывает строка
состояния: при переносе по словам — строка на экране). Ctrl+= (Ctrl++,
+ на цифровой клавиатуре) и Ctrl+- — крупнее и мельче шрифт на время работы
(от 6 до 72 пунктов, также Ctrl и колесико мыши), Ctrl+0 — прежний размер.
Эти команды есть и в меню строки состояния.

  ФАЙЛ         открыть файл в окне редактора; путь с пробелами можно не брать
               в кавычки: слова соединяются обратно в один путь; вместо пути
               можно дать адрес file:///путь/к/файлу
  /p ФАЙЛ      (или /P) напечатать файл на принтере по умолчанию и выйти,
               не показывая окна (работает и без дисплея)
  --help       показать эту справку и выйти
  --version    показать версию и выйти

Чтобы открыть файл с именем --help или --version, укажите ./--help
или ./--version.

Настройки: Tarv.ini рядом с программой, если она не установлена (запущена
из своей папки, например папки сборки) и в ее папку можно писать, иначе
$XDG_CONFIG_HOME/tarv/Tarv.ini (по умолчанию ~/.config/tarv/Tarv.ini).
Копии несохраненного текста: $XDG_STATE_HOME/tarv/recovery/
(по умолчанию ~/.local/state/tarv/recovery/); при следующем запуске Tarv
предлагает восстановить текст из них.
Открытые и сохраненные файлы (кроме режима /p) попадают в список недавних
файлов рабочего стола: $XDG_DATA_HOME/recently-used.xbel
(по умолчанию ~/.local/share/recently-used.xbel).
Проверка орфографии: включена ли — $XDG_CONFIG_HOME/tarv/spelling, личный
словарь — $XDG_CONFIG_HOME/tarv/words (по умолчанию в ~/.config/tarv/).

Код возврата: 0 — работа завершена нормально; 1 — в режиме /p файл не
напечатан или не найден дисплей для окна (причина выводится в стандартный
поток ошибок).
)";

}

// The single word must match exactly, case included. "--help" gets the help; "--Help" or "--help="
// gets nothing and so stays a file name for the caller.
std::optional<QByteArray> usageText(const QStringList& arguments)
{
    // Any count other than one word is never a request for usage: "--help notes.txt" gives
    // nothing, and so does an empty command line.
    if (arguments.size() != 1)
        return std::nullopt;
    // A QByteArray built from a char array stops at the terminating NUL, so that NUL is not
    // printed.
    if (arguments.constFirst() == QLatin1String("--help"))
        return QByteArray(kHelp);
    // TARV_VERSION must be a string literal, joined to the others at compile time, so the output
    // is "tarv ", the version and a line break.
    if (arguments.constFirst() == QLatin1String("--version"))
        return QByteArrayLiteral("tarv " TARV_VERSION "\n");
    // Any other single word, such as "-v", is left for the caller to treat as a file.
    return std::nullopt;
}
