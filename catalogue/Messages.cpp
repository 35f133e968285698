#include "Messages.h"

namespace kolvar::msg {

std::string UnterminatedValue(const std::string& file, const std::string& key) {
  return "Ошибка чтения файла " + file + ": значение ключа " + key +
         " не завершено переводом строки.";
}

std::string NotADesign(const std::string& name) {
  return "Файл " + name + " не является файлом проекта.";
}

std::string UnsafeSeriesName(const std::string& name) {
  return "Недопустимое имя серии магнитопроводов \"" + name +
         "\": имя файла базы данных не должно содержать путь.";
}

std::string MissingSeriesFile(const std::string& name) {
  return "В папке с программой отсутствует файл " + name + ".txt";
}

std::string NoCoreInFile(const std::string& file) {
  return "В файле " + file + " нет ни одного магнитопровода.";
}

std::string FileWarning(const std::string& file, const std::string& warning) {
  return "Файл " + file + ": " + warning;
}

std::string WriteFailed(const std::string& file, const std::string& reason) {
  return "Не удалось записать файл " + file + ": " + reason;
}

std::string CoreNotInSeries(const std::string& core, const std::string& series) {
  return "Магнитопровод " + core + " отсутствует в серии " + series +
         ". Выбран первый магнитопровод серии.";
}

std::string SaveFailed(const std::string& name, const std::string& reason) {
  return "Не удалось сохранить файл " + name + ":\n" + reason;
}

std::string ReplaceFile(const std::string& entry) { return "Заменить файл " + entry + " ?"; }

std::string HelpNotLoaded(const std::string& why) { return why + "\nПомощь не загружена"; }

std::string CalcNoFolder(const std::string& dir) {
  return "не удается перейти в папку \"" + dir + "\"";
}

std::string CalcUnreadableDesign(const std::string& file) {
  return "не удается прочитать файл проекта \"" + file + "\"";
}

std::string CalcCoreNotInSeries(const std::string& core, const std::string& series) {
  return "магнитопровода \"" + core + "\" нет в серии \"" + series + "\"";
}

std::string ReportSameFile(const std::string& first, const std::string& second,
                           const std::string& file) {
  return first + " и " + second + " заданы одним файлом \"" + file + "\"";
}

std::string SweepNotANumber(const std::string& key, const std::string& text) {
  return "в диапазоне ключа " + key + " \"" + text + "\" не является числом с десятичной точкой";
}

std::string SweepFractionalFrom(const std::string& key) {
  return "значение ОТ ключа " + key + " должно быть целым числом";
}

std::string SweepFractionalStep(const std::string& key) {
  return "шаг ключа " + key + " должен быть целым числом";
}

std::string SweepOutOfRange(const std::string& key, const std::string& low,
                            const std::string& high) {
  return "значения ключа " + key + " должны быть от " + low + " до " + high;
}

}  // namespace kolvar::msg
