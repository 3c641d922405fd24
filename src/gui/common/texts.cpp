/*
 * Holds the wording of the interface as constants and forms the texts that depend on a number.
 * Some constants are whole sentences, some are fragments whose outer space or line break joins
 * them to other text, and some are patterns whose %1, %2 are filled through QString::arg.
 * points_count() and data_size() pass their number and three noun forms to plural(), which picks
 * one. The constants are namespace-scope objects, so code run during another file's static
 * initialisation cannot count on them. None is built from another, so their order here is free.
 */
#include "gui/common/texts.h"

#include <QLocale>
#include <cstdint>
#include <iterator>

namespace Rs {

// Message boxes.
const QString Error = QStringLiteral("Ошибка");
const QString Warning = QStringLiteral("Предупреждение");
const QString Message = QStringLiteral("Сообщение");

// Common buttons and file filters.
const QString Ok = QStringLiteral("OK");
// Captions without `&` get no Alt key of their own. A literal ampersand in a button or menu text
// has to be doubled, as Qt takes a single one for the key marker.
const QString Cancel = QStringLiteral("Отмена");
const QString Close = QStringLiteral("Закрыть");
const QString Open = QStringLiteral("Открыть");
const QString Save = QStringLiteral("Сохранить");
// Qt's filter syntax: a free name, then the patterns in parentheses, separated by spaces. Only the
// patterns select files, so the name can be reworded, but the parentheses have to stay.
const QString All_files_filter = QStringLiteral("Все файлы (*.*)");

// Main window: tabs, toolbar, status bar.
const QString Main_title = QStringLiteral("Utility for network laboratory thermometer");
const QString Graphs_tab = QStringLiteral("Графики");
const QString Log_tab = QStringLiteral("Лог");
const QString Toolbar_title = QStringLiteral("Панель инструментов");
const QString Open_hint = QStringLiteral("Открыть графики");
const QString Save_hint = QStringLiteral("Сохранить графики");
// The ellipsis is the single character U+2026, not three dots as in Link_column; code that
// searches for this text has to use the same character.
const QString Save_recording = QStringLiteral("Сохранить запись…");
const QString Save_recording_hint =
    QStringLiteral("Сохранить запись без потерь: точные значения, время каждой точки, события");
const QString Print = QStringLiteral("Печать");
const QString Print_hint = QStringLiteral("Печать графиков");
const QString Copy = QStringLiteral("Копировать");
const QString Copy_hint = QStringLiteral("Копировать графики в буфер обмена");
const QString Export = QStringLiteral("Экспорт в файл");
const QString Export_hint = QStringLiteral("Экспортировать значения в файл");
const QString Export_short = QStringLiteral("Экспорт");
const QString Settings = QStringLiteral("Настройки");
const QString Program_settings = QStringLiteral("Настройки программы");
const QString Adapters = QStringLiteral("Адаптеры");
const QString Adapters_hint = QStringLiteral("Список подключенных адаптеров");
const QString No_adapters_found = QStringLiteral("Адаптеры не найдены");
const QString Net = QStringLiteral("Сеть");
const QString Net_hint = QStringLiteral("Конфигурирование сети термометров");
const QString Params = QStringLiteral("Параметры");
const QString Params_hint = QStringLiteral("Настроить параметры термометров");
const QString Stats = QStringLiteral("Статистика");
const QString Reset_stats = QStringLiteral("Статистика сбросов");
const QString Net_configured = QStringLiteral("Сеть сконфигурирована");
const QString Net_not_configured = QStringLiteral("Сеть не сконфигурирована");
// A fragment: the trailing space parts it from the name put after it. No_adapter_selected repeats
// the same beginning as a whole sentence, so a change to one belongs in the other too.
const QString Adapter_prefix = QStringLiteral("Адаптер: ");
const QString No_adapter_selected = QStringLiteral("Адаптер: не выбран");
// The closing line break puts whatever is appended, such as a reason, on a line of its own. Other
// failure texts here that end in a line break work the same way.
const QString Open_net_config_failed =
    QStringLiteral("Не удалось открыть файл конфигурации сети.\n");
// Adjacent literals are joined with nothing between them, so each piece has to bring its own space
// or line break. Here the \n after %1 keeps the explanation off the line of the inserted text.
const QString Net_config_not_understood = QStringLiteral(
    "Не удалось прочитать файл конфигурации сети:\n%1\n"
    "Кодировка текста не распознана (ожидается UTF-16 или UTF-8).");
// The leading space lets this sentence follow another on the same line, unlike Graph_config_kept,
// which starts a new line.
const QString Net_config_kept = QStringLiteral(" Файл не будет перезаписан.");
const QString Graph_config_damaged =
    QStringLiteral("Файл конфигурации графиков повреждён:\n%1\nПрочитаны графики до повреждения.");
// Fill this %1 before joining the text to Graph_config_damaged, which has a %1 too. arg() replaces
// every occurrence of the lowest marker, so one call on the joined text would put the same value
// in both places and leave nothing for a second call.
const QString Graph_config_moved_aside = QStringLiteral("\nФайл сохранён как\n%1");
const QString Graph_config_kept = QStringLiteral("\nФайл не будет перезаписан.");
const QString Log_not_written = QStringLiteral("Лог не записывается: ");
const QString Command_line_hint = QStringLiteral("Строка для непосредственной отправки в сеть");
const QString No_reply_prefix = QStringLiteral("Нет ответа: ");

// State page.
const QString State_tab = QStringLiteral("Состояние");
// Column captions, matched by index with State_hints: entry 3, "Тайм-ауты", is explained by hint
// 3, "Опросы без ответа". A new column needs both arrays changed at the same index. An initialiser
// left out still compiles and leaves an empty string at the end, which shifts no error into view.
const QString State_headers[13] = {
    QStringLiteral("Адрес"),           QStringLiteral("Описание"), QStringLiteral("Ответы"),
    QStringLiteral("Тайм-ауты"),       QStringLiteral("Неверные"), QStringLiteral("Ошибки статуса"),
    QStringLiteral("Сбросы"),          QStringLiteral("R"),        QStringLiteral("T"),
    QStringLiteral("Последний ответ"), QStringLiteral("Давность"), QStringLiteral("Отвечено"),
    QStringLiteral("Стабильность")};
// The same 13 entries in the same order as State_headers, indices 0 to 12. The hints tell apart
// columns whose captions are close: 4 counts replies of a wrong format, 5 replies whose status
// reports an error.
const QString State_hints[13] = {QStringLiteral("Сетевой адрес термометра"),
                                 QStringLiteral("Описание из конфигурации сети"),
                                 QStringLiteral("Принятые ответы"),
                                 QStringLiteral("Опросы без ответа"),
                                 QStringLiteral("Ответы неверного формата"),
                                 QStringLiteral("Ответы с ошибкой в статусе"),
                                 QStringLiteral("Сообщения о сбросе"),
                                 QStringLiteral("Последнее измеренное сопротивление"),
                                 QStringLiteral("Последняя измеренная температура"),
                                 QStringLiteral("Время последнего ответа"),
                                 QStringLiteral("Сколько прошло с последнего ответа"),
                                 QStringLiteral("Доля опросов с ответом"),
                                 QStringLiteral("Стабильны ли R и T за окно графика")};
// The units are abbreviations that do not change with the number, so no plural() is needed: 1, 2
// and 5 all take "с".
const QString Age_seconds = QStringLiteral("%1 с назад");
// Takes the larger unit first: 125 seconds, split into 125 / 60 = 2 and 125 % 60 = 5, reads "2 мин
// 5 с назад". The hour form has no place for seconds, so 3725 seconds reads "1 ч 2 мин назад".
const QString Age_minutes = QStringLiteral("%1 мин %2 с назад");
const QString Age_hours = QStringLiteral("%1 ч %2 мин назад");
const QString No_polls = QStringLiteral("—");

// Graphs page: recording, files, export, printing.
const QString Graph_file_filter = QStringLiteral("Файлы приложения (*.ngd)");
// The same pattern as Graph_file_filter, but the name tells the user what this format drops:
// digits past the sixth and the times. The commas belong to the name and do not separate patterns.
const QString Graph_file_save_filter =
    QStringLiteral("Файлы приложения, 6 значащих цифр, без времени (*.ngd)");
const QString Recording_file_filter = QStringLiteral("Записи без потерь (*.ksvrec)");
// One entry with two patterns, so both kinds of file are listed together. The chosen entry
// therefore does not tell which kind was picked; the file itself has to.
const QString Graph_or_recording_filter =
    QStringLiteral("Файлы приложения и записи (*.ngd *.ksvrec)");
const QString Clear_values = QStringLiteral("Очистка");
const QString Clear_values_hint = QStringLiteral("Удалить все измеренные значения");
const QString Stop = QStringLiteral("Стоп");
const QString Record = QStringLiteral("Запись");
const QString Stop_hint = QStringLiteral("Остановить запись");
const QString Record_hint = QStringLiteral("Начать запись");
const QString No_net_config = QStringLiteral("Не задана конфигурация сети");
const QString Clear_values_query =
    QStringLiteral("Все измеренные значения будут удалены.\nПродолжить?");
// Here Yes keeps the values, while in Clear_values_query Yes deletes them. Code that handles the
// answers cannot treat the two questions alike.
const QString Values_not_saved =
    QStringLiteral("Измеренные значения не сохранены.\nСохранить их в файл?");
const QString Save_graphs_title = QStringLiteral("Сохранение файла данных сети");
const QString Save_recording_title = QStringLiteral("Сохранение записи");
const QString Save_graphs_failed = QStringLiteral("Не удалось сохранить графики.\n");
const QString Open_graphs_title = QStringLiteral("Открытие файла данных сети");
const QString Open_graphs_failed = QStringLiteral("Не удалось открыть файл графиков:\n");
const QString Not_a_graph_file =
    QStringLiteral("Файл не является файлом графиков или повреждён:\n");
const QString Export_title = QStringLiteral("Экспорт значений в файл");
const QString Export_failed = QStringLiteral("Не удалось экспортировать значения.\n");
const QString Print_failed = QStringLiteral("Не удалось начать печать");

// Graph list.
const QString Add_graph = QStringLiteral("Добавить");
const QString Add_graph_hint = QStringLiteral("Добавить график");
const QString Delete_graph = QStringLiteral("Удалить");
const QString Delete_graph_hint = QStringLiteral("Удалить выделенный график");
const QString Link_column = QStringLiteral("Связать с ...");
const QString Color_column = QStringLiteral("Цвет");
const QString Visible_column = QStringLiteral("Видимость");
const QString Value_column = QStringLiteral("Значение");
const QString Link_hint = QStringLiteral("Связать график с данными");
const QString Color_hint = QStringLiteral("Цвет графика");
const QString Visible_hint = QStringLiteral("Показать/скрыть график");
const QString Value_hint = QStringLiteral("Текущее значение");
const QString Graph_exist = QStringLiteral("Такой график уже существует");
const QString Delete_graph_query = QStringLiteral("График будет безвозвратно удален.\nПродолжить?");
const QString Limits_action = QStringLiteral("Пределы…");

// Limits dialog.
const QString Limits_title = QStringLiteral("Пределы");
const QString Low_limit = QStringLiteral("Нижний предел");
const QString High_limit = QStringLiteral("Верхний предел");
const QString No_limit = QStringLiteral("Нет предела");
const QString Bad_limit = QStringLiteral("Неверный формат предела");
// Worded for a lower limit strictly above the upper one; equal limits, such as 5 and 5, are not
// what it describes.
const QString Crossed_limits = QStringLiteral("Нижний предел больше верхнего");
const QString Alarm_prefix = QStringLiteral("Тревога: ");
// Ends in a colon and a space because the details follow on the same line. The group caption
// Warning_group has the same word without them, so the two are not interchangeable.
const QString Warning_prefix = QStringLiteral("Предупреждение: ");
const QString Alarm_group = QStringLiteral("Тревога");
const QString Warning_group = QStringLiteral("Предупреждение");
const QString Stability_group = QStringLiteral("Стабильность");
const QString Hold_time = QStringLiteral("Выдержка, с");
const QString Hysteresis = QStringLiteral("Гистерезис");
const QString Stability_window = QStringLiteral("Окно, мин");
const QString Max_sd = QStringLiteral("Наибольшее СКО");
const QString Max_drift = QStringLiteral("Наибольший дрейф за окно");
// Tells the user that an empty field switches the criterion off. Empty is thus a valid entry with
// a meaning other than 0, and Bad_number does not describe it.
const QString Not_judged_hint = QStringLiteral("Пусто: не оценивается");
const QString Bad_number = QStringLiteral("Неверный формат числа");

const QString Acknowledge = QStringLiteral("Подтвердить");
const QString Acknowledge_hint = QStringLiteral("Подтвердить показанные тревоги");
// The word "назад" is already in the pattern, so %3 takes a bare duration. Text made from
// Age_seconds, Age_minutes or Age_hours would bring the word in twice.
const QString Alarm_since = QStringLiteral("%1 %2, %3 назад");
const QString Stable_mark = QStringLiteral("✓");
const QString Stable_text = QStringLiteral("стабильно");
const QString Unstable_text = QStringLiteral("нестабильно");
const QString Stability_column = QStringLiteral("Стаб.");
// Six values in fixed order: a heading, the count, the mean, the standard deviation, the range and
// the slope per hour. Passing the strings to arg() in one call replaces them in a single pass;
// with chained calls a "%2" inside the inserted heading would be taken for a marker.
const QString Stability_tip =
    QStringLiteral("%1\nn %2, среднее %3\nСКО %4, размах %5\nнаклон %6/ч");
const QString Alarms_group = QStringLiteral("Тревоги");
const QString Range_action = QStringLiteral("Статистика участка");
const QStringList Range_headers = {
    QStringLiteral("График"), QStringLiteral("С"),       QStringLiteral("По"),
    QStringLiteral("n"),      QStringLiteral("Среднее"), QStringLiteral("СКО"),
    QStringLiteral("Мин."),   QStringLiteral("Макс."),   QStringLiteral("Наклон, /ч")};
// Repeats the wording of Copy under its own name, so either caption can be changed without
// touching the other.
const QString Copy_range = QStringLiteral("Копировать");
const QString Export_range = QStringLiteral("Экспорт участка…");
const QString Close_range = QStringLiteral("Закрыть");
const QString Alarm_notify = QStringLiteral("Уведомление на рабочем столе");
const QString Alarm_sound = QStringLiteral("Звуковой сигнал");
const QString Alarm_command = QStringLiteral("Команда");
const QString Alarm_command_hint =
    QStringLiteral("Программа, запускаемая при каждой тревоге (полный путь, без оболочки)");
// Spells out what the entry has to be: a path from the root. As no shell takes part, "~" and
// "$HOME" would not be expanded, and as no arguments are passed, "/opt/beep --loud" would name a
// file with a space in it. The text has to change together with the way the command is started.
const QString Alarm_command_not_absolute = QStringLiteral(
    "Команда тревоги должна быть полным путём к программе, начинающимся с «/» "
    "(она запускается без оболочки и без поиска в PATH, аргументы не передаются).");

// Chart view.
const QString Frame_5_min = QStringLiteral("5 минут");
const QString Frame_15_min = QStringLiteral("15 минут");
const QString Frame_30_min = QStringLiteral("30 минут");
const QString Frame_1_hour = QStringLiteral("1 час");
const QString Frame_2_hours = QStringLiteral("2 часа");
const QString Whole_record = QStringLiteral("Вся запись");
const QString Whole_record_hint = QStringLiteral("Показать всю запись");
const QString Y_scale_hint = QStringLiteral("Коэффициент масштаба");
const QString Y_auto = QStringLiteral("Авто");
const QString Y_auto_hint = QStringLiteral("Автомасштаб");
const QString Scale_hint = QStringLiteral("Масштаб");
const QString Frame = QStringLiteral("Фрейм");
const QString Frame_hint = QStringLiteral("Длительность отображаемого интервала");
const QString Catch = QStringLiteral("Захват");
const QString Catch_hint = QStringLiteral("Следить за графиком");
const QString Catch_none = QStringLiteral("Нет");
const QString Catch_empty_link = QStringLiteral("Пустой");
const QString Elapsed_axis = QStringLiteral("Время от начала записи");
const QString Clock_axis = QStringLiteral("Время суток");
const QString T_left_axis = QStringLiteral("Температура на левой оси");
const QString T_axis_label = QStringLiteral("T, °C");
const QString R_axis_label = QStringLiteral("R, Ом");
const QString Legend_item = QStringLiteral("Легенда");
const QString Take_rx_hint =
    QStringLiteral("Взять из участка: среднее R этого термометра на выбранном участке графика");

// Find dialog.
const QString Find_title = QStringLiteral("Поиск");
// `&` marks the letter that works with Alt: Н here, then Р, Ц and Д in the texts below. The four
// differ, and a new control in the same dialog needs a letter of its own. On a QLabel the key
// works only once a buddy widget is set.
const QString Find_label = QStringLiteral("&Найти:");
const QString Match_case = QStringLiteral("С учётом &регистра");
const QString Whole_word = QStringLiteral("Только слово &целиком");
// The mark is on the second word because Н is already taken by Find_label.
const QString Find_next = QStringLiteral("Найти &далее");

// Network configuration dialog.
const QString Net_config_title = QStringLiteral("Конфигурация сети термометров");
// Promises the user two rules, that rows with an empty address are skipped and that the order of
// addresses does not matter. Code reading the table has to keep to both, or this text has to
// change.
const QString Net_config_hint = QStringLiteral(
    "Задайте адреса термометров, подключенных к сети.  Задайте описание "
    "термометров. Строки с пустым адресом игнорируются. Порядок следования "
    "адресов неважен.");
const QString Net_config_filter = QStringLiteral("Файлы конфигурации сети (*.ncf)");
const QString Address = QStringLiteral("Адрес");
const QString Description = QStringLiteral("Описание");
const QString Open_net_config_title = QStringLiteral("Открытие файла конфигурации сети");
const QString Save_net_config_title = QStringLiteral("Сохранение конфигурации сети");
const QString Save_net_config_failed =
    QStringLiteral("Не удалось сохранить файл конфигурации сети.\n");

// Parameters dialog.
const QString Params_title = QStringLiteral("Настройка параметров термометров");
const QString Device_group = QStringLiteral("Устройство");
const QString Address_hint = QStringLiteral("Сетевой адрес устройства");
const QString Password = QStringLiteral("Пароль");
const QString Password_hint =
    QStringLiteral("Пароль для указанного устройства. Нужен для записи параметров");
const QString Calibration = QStringLiteral("Калибровка");
const QString Ro1_hint = QStringLiteral("Опорное сопротивление 1");
const QString Ro2_hint = QStringLiteral("Опорное сопротивление 2");
const QString Rx1_hint = QStringLiteral("Измеренное сопротивление 1");
const QString Rx2_hint = QStringLiteral("Измеренное сопротивление 2");
// The number ties the values into pairs: Ro1 is the reference for the measured Rx1, and Ro2 for
// Rx2. Swapping labels across pairs would mix two calibration points.
const QString Ro1_label = QStringLiteral("Ro1=");
const QString Rx1_label = QStringLiteral("Rx1=");
const QString Ro2_label = QStringLiteral("Ro2=");
const QString Rx2_label = QStringLiteral("Rx2=");
const QString Calc_hint = QStringLiteral("Расчитать А и В коэфф.");
const QString Read = QStringLiteral("Считать");
const QString Read_hint = QStringLiteral("Считать данные из устройства");
const QString Write = QStringLiteral("Записать");
const QString Write_hint = QStringLiteral("Записать данные в устройство");
const QString Done = QStringLiteral("Выполнено");
const QString Coeffs_mismatch =
    QStringLiteral("Коэффициенты в термометре не совпадают с записанными");
// The address is written into the text, not inserted, so it has to agree with the one the write to
// all thermometers uses: eight hexadecimal digits, all F.
const QString Write_to_all_query =
    QStringLiteral("Записать во все термометры сети (адрес FFFFFFFF)?");

const QString Fit_panel = QStringLiteral("Подбор коэффициентов");
const QString Fit_t = QStringLiteral("t, °C");
const QString Fit_r = QStringLiteral("R, Ом");
// The residual is in millikelvin while Fit_t is in degrees Celsius, so a difference is multiplied
// by 1000 for display: 0.005 °C is 5 мК.
const QString Fit_residual = QStringLiteral("Δt, мК");
const QString Fit_reference = QStringLiteral("Эталон:");
const QString Fit_reference_hint =
    QStringLiteral("Термометр, средняя T которого на участке берётся как t");
const QString Fit_no_reference = QStringLiteral("(t вводится вручную)");
const QString Fit_take = QStringLiteral("Взять из участка");
const QString Fit_take_hint =
    QStringLiteral("Добавить точку: среднее R этого термометра и T эталона на выделенном участке");
const QString Fit_take_unavailable = QStringLiteral("Выделение участка графика недоступно");
const QString Fit_run = QStringLiteral("Подобрать");
const QString Fit_run_hint = QStringLiteral("Подобрать Ro, A, B, C по точкам таблицы");
const QString Fit_add_hint = QStringLiteral("Добавить точку");
const QString Fit_delete_hint = QStringLiteral("Удалить выбранные точки");
// Both values are in millikelvin, the unit of the Fit_residual column, so they can be compared
// with the rows directly. The deviation comes first, the largest residual second.
const QString Fit_result = QStringLiteral("СКО %1 мК, макс. %2 мК");
// The markers follow the order Ro, A, B, C; values passed in another order would still give a
// plausible line with the wrong labels.
const QString Fit_uncertainties =
    QStringLiteral("Стандартные неопределённости: Ro %1, A %2, B %3, C %4");
// With as many points as coefficients the curve can pass through every point, and no scatter is
// left to estimate an error from: four points for Ro, A, B and C leave 4 - 4 = 0 degrees of
// freedom, a fifth leaves one.
const QString Fit_no_uncertainties =
    QStringLiteral("Неопределённости неизвестны: точек столько же, сколько коэффициентов");
const QString Bad_address = QStringLiteral("Неверный сетевой адрес");
const QString Write_interrupted = QStringLiteral("Запись прервана закрытием окна");

// The journal of the recording and the recording's own course.
const QString Restore_recording_query =
    QStringLiteral("Обнаружена несохранённая запись от %1 (%2).\nВосстановить её?");
const QString Restore_failed = QStringLiteral("Не удалось восстановить запись:\n");
// This text and the next two differ only in why the file opened at the start cannot be used: not
// found, changed or unreadable. The consequence in the second line is the same, and each takes the
// file as its single %1, so the caller can choose one and fill it in the same way.
const QString Restore_source_gone = QStringLiteral(
    "Файл %1, открытый в начале записи, не найден.\n"
    "Восстановлены только точки, измеренные после его открытия.");
const QString Restore_source_changed = QStringLiteral(
    "Файл %1, открытый в начале записи, с тех пор изменён.\n"
    "Восстановлены только точки, измеренные после его открытия.");
const QString Restore_source_unreadable = QStringLiteral(
    "Файл %1, открытый в начале записи, не удаётся прочитать.\n"
    "Восстановлены только точки, измеренные после его открытия.");
const QString Restore_title = QStringLiteral("Восстановление записи");
// %1 stands on its own line, which leaves room for a long path, and %2 goes in parentheses after
// it. Give both to one arg() call: a path that contains "%2" would otherwise receive the second
// value.
const QString Journal_moved_aside =
    QStringLiteral("Журнал записи не читается и перенесён в файл\n%1\n(%2).\nНачат новый журнал.");
const QString Journal_unavailable = QStringLiteral("Журнал записи недоступен");
const QString Journal_in_use = QStringLiteral(
    "Запись в этой папке ведёт другая программа (служба ksvmon-recorder или другая копия): "
    "показана её запись, только просмотр");
const QString Record_paused_no_adapter = QStringLiteral("Запись приостановлена: нет адаптера");
const QString Polling_paused_params =
    QStringLiteral("Опрос приостановлен: открыт диалог параметров");

// Settings dialog.
const QString Load_last_net_config = QStringLiteral("Загружать последнюю конфигурацию сети");
const QString Load_last_graph_config = QStringLiteral("Загружать последнюю конфигурацию графиков");
const QString Auto_connect = QStringLiteral("Автоматически подключаться к адаптеру");
const QString Keep_log = QStringLiteral("Вести лог");
const QString Export_to_txt = QStringLiteral("Экспорт в .txt (не в .xls)");
const QString Polling_period = QStringLiteral("Период опроса, с");
const QString Resume_after_reconnect =
    QStringLiteral("Продолжать запись после переподключения адаптера");
const QString Record_at_start = QStringLiteral("Начинать запись при запуске");
// Takes the lower bound as %1 and the upper as %2, so the limits can come from the code that
// checks them; Remote_port_range has its limits written out.
const QString Polling_period_range = QStringLiteral("Период опроса должен быть от %1 до %2 с.");
const QString Remote_group = QStringLiteral("Удалённый доступ");
const QString Remote_enabled = QStringLiteral("Страница состояния и метрики по HTTP");
const QString Remote_bind = QStringLiteral("Адрес");
const QString Remote_port = QStringLiteral("Порт");
const QString Remote_token = QStringLiteral("Ключ");
const QString Remote_copy = QStringLiteral("Копировать");
// The limits are part of the text: 65535 is the largest 16-bit port number, and 0 asks the system
// for a free one. A check that accepts another range has to be changed together with this text.
const QString Remote_port_range =
    QStringLiteral("Порт должен быть от 0 до 65535 (0: любой свободный).");

// Reset statistics dialog.
const QString Thermometer = QStringLiteral("Термометр");
const QString Thermometer_hint = QStringLiteral("Сетевой адрес термометра");
const QString Total = QStringLiteral("Суммарно");
const QString Total_hint = QStringLiteral("Суммарное количество сбросов");
const QString Clear = QStringLiteral("Очистить");

// The help page and the keys of the window.
const QString Help_title = QStringLiteral("Справка ksvmon");
// The same words that Russian_qt_texts gives for Qt's "Folder" and "File"; a change to one wording
// belongs in the other place too.
const QString Folder_type = QStringLiteral("Папка");
const QString File_type = QStringLiteral("Файл");
const QString Address_chars_hint =
    QStringLiteral("Адрес — шестнадцатеричное число: цифры 0–9 и буквы A–F");

// Picks the Russian noun form for `n` from its last two digits: 1 and 21 take `one`, 2 to 4 and 22
// take `few`, 0, 5 and 11 take `many`. The result is a reference to one of the arguments, not a
// copy, so those strings have to outlive its use; temporaries last only to the end of the calling
// expression.
const QString& plural(std::uint64_t n, const QString& one, const QString& few,
                      const QString& many) {
  const std::uint64_t tens = n % 100;
  // Has to come before the switch, as 11 to 14 break the last-digit rule: 112 % 100 = 12 gives
  // `many`, while its last digit 2 alone would give `few`. 122 % 100 = 22 passes on to the switch
  // and gets `few`.
  if (tens >= 11 && tens <= 14) return many;
  switch (n % 10) {
    case 1:
      return one;
    case 2:
    case 3:
    case 4:
      return few;
    default:
      return many;
  }
}

// Puts the number and the matching noun together: 1 gives "1 точка", 3 "3 точки", 11 "11 точек"
// and 0 "0 точек". The digits are not grouped, since QString::number ignores the locale.
QString points_count(std::uint64_t n) {
  // Local statics are made on the first call, so they are ready whenever the function runs, and
  // they outlive the reference plural() returns.
  static const QString one = QStringLiteral("точка"), few = QStringLiteral("точки"),
                       many = QStringLiteral("точек");
  return QString::number(n) + QLatin1Char(' ') + plural(n, one, few, many);
}

// Below 1024 the size is exact, in whole bytes; from there on it is rounded to two decimals in the
// largest unit that fits, with steps of 1024.
QString data_size(std::uint64_t bytes) {
  static const QString one = QStringLiteral("байт"), few = QStringLiteral("байта"),
                       many = QStringLiteral("байт");
  // Whole bytes need a noun form: 1023 ends in 23 and gives "1023 байта", 1000 gives "1000 байт".
  // The larger units are abbreviations and stay the same for any number.
  if (bytes < 1024)
    return QString::number(bytes) + QLatin1Char(' ') + plural(bytes, one, few, many);
  static const QString units[] = {QStringLiteral("КБ"), QStringLiteral("МБ"), QStringLiteral("ГБ"),
                                  QStringLiteral("ТБ")};
  // Already in КБ, which is why units[0] is КБ and `unit` starts at 0. Converting before the
  // division keeps the fraction: 1536 bytes become 1.5, not 1.
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // The second condition stops at ТБ, the last entry, so `unit` cannot run past the array; larger
  // sizes just get a larger number. For 5242880 bytes the value goes from 5120 КБ to 5 МБ, then
  // the loop ends. The unrounded value is compared, so 1048575 bytes still count as КБ.
  while (value >= 1024 && unit + 1 < std::size(units)) {
    value /= 1024;
    ++unit;
  }
  // Named outright, because a default QLocale follows the system or program setting, and the
  // decimal comma would then depend on the machine: 1536 bytes give "1,50 КБ" here.
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  return russian.toString(value, 'f', 2) + QLatin1Char(' ') + units[unit];
}

// Only %1 is replaced; "[Adapters]" is literal text and has to match the name of the list it
// refers to.
const QString Unlisted_adapter_question = QStringLiteral(
    "Найден адаптер «%1», которого нет в списке [Adapters]. Принимать такие адаптеры?");
const QString Net_config_offer = QStringLiteral(
    "В конфигурации сети нет ни одного термометра.\n"
    "Открыть конфигурацию сети термометров, чтобы добавить их?");

}  // namespace Rs
