#pragma once

#include <QCoro/QCoroTask>

#include <optional>

namespace welmora::views {
class Navigator;
}

namespace welmora::settings {

// The answers of the question about unsaved company data.
enum class UnsavedChangesChoice { cancel, discard, save };

// "Masz niezapisane zmiany" as a dialog on `navigator`; none when it was
// dismissed (Escape, a click beside it).
QCoro::Task<std::optional<UnsavedChangesChoice>> showUnsavedChangesDialog(
    views::Navigator& navigator);

}  // namespace welmora::settings
