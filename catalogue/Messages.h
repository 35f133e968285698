// The texts of the program's message boxes and their captions, in one table
// for every layer: the start-up and the series loader, the core-selection
// flows, saving and loading designs, the help window. A message that names
// a file, a key or a core is made by a function here from those names. The
// runs' notices about the design take their caption from here too; the
// readers' own refusals (Status) carry their message with them.
//
// The functions follow the current language (text/Text.h); a message box's
// plain text or caption is Text(TextId::Msg...) itself.
#pragma once

#include <string>

namespace kolvar::msg {

// Start-up, exit and the series loader.
// A value of `key` in `file` not ended by a line break.
std::string UnterminatedValue(const std::string& file, const std::string& key);
// "Файл <name> не является файлом проекта."
std::string NotADesign(const std::string& name);
// A series name that could name a file outside the program's folder.
std::string UnsafeSeriesName(const std::string& name);
// "В папке с программой отсутствует файл <name>.txt" for a series the list names.
std::string MissingSeriesFile(const std::string& name);
// "В файле <file> нет ни одного магнитопровода."
std::string NoCoreInFile(const std::string& file);
// A series loader's warning about `file`: "Файл <file>: <warning>".
std::string FileWarning(const std::string& file, const std::string& warning);
// "Не удалось записать файл <file>: <reason>" (the state file on exit).
std::string WriteFailed(const std::string& file, const std::string& reason);

// The core-selection flows.
// A loaded design's core that its series lacks.
std::string CoreNotInSeries(const std::string& core, const std::string& series);

// Saving designs and the help window.
// "Не удалось сохранить файл <name>:\n<reason>"
std::string SaveFailed(const std::string& name, const std::string& reason);
// "Заменить файл <entry> ?"
std::string ReplaceFile(const std::string& entry);
// The help window's refusal: "<why>\nПомощь не загружена".
std::string HelpNotLoaded(const std::string& why);

// The command-line calculator's refusals, after its "kolvarqdv-calc: ".
// "не удается перейти в папку \"<dir>\""
std::string CalcNoFolder(const std::string& dir);
// "не удается прочитать файл проекта \"<file>\"" (a file that is missing
// or cannot be opened; other refusals of a design have their own message).
std::string CalcUnreadableDesign(const std::string& file);
// "магнитопровода \"<core>\" нет в серии \"<series>\""
std::string CalcCoreNotInSeries(const std::string& core, const std::string& series);

// kolvarqdv-calc report's refusals, after its "kolvarqdv-calc: ".
// "<first> и <second> заданы одним файлом \"<file>\"": two outputs that
// would replace one file (`file` as given for the second).
std::string ReportSameFile(const std::string& first, const std::string& second,
                           const std::string& file);

// The refusals of a sweep's KEY=FROM:TO:STEP, naming the key.
// "в диапазоне ключа <key> \"<text>\" не является числом с десятичной точкой"
std::string SweepNotANumber(const std::string& key, const std::string& text);
// "значение ОТ ключа <key> должно быть целым числом" (an integer key).
std::string SweepFractionalFrom(const std::string& key);
// "шаг ключа <key> должен быть целым числом" (an integer key).
std::string SweepFractionalStep(const std::string& key);
// "значения ключа <key> должны быть от <low> до <high>"
std::string SweepOutOfRange(const std::string& key, const std::string& low,
                            const std::string& high);

}  // namespace kolvar::msg
