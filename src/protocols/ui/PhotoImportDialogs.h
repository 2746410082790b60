#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace welmora::protocols {

// "Import zdjęcia z pliku": the warning that files are not camera shots, for
// `count` chosen files. True only for "Importuj mimo to".
QCoro::Task<bool> confirmImport(QWidget* context, int count);
// The warning's text for `count` files.
QString importWarningText(int count);

// "Zdjęcie wygląda na rozmazane": true for "Dodaj mimo to", false for
// "Pomiń ten plik", none when dismissed.
QCoro::Task<std::optional<bool>> confirmBlurryPhoto(QWidget* context, QString message);
// The question about one file: its name in quotation marks and the reason.
QString blurryPhotoMessage(const QString& chosenPath);
// The part of a chosen path after its last backslash or slash, or the whole path.
QString chosenFileName(const QString& chosenPath);

}  // namespace welmora::protocols
