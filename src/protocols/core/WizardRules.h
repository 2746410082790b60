#pragma once

#include "store/records/Enums.h"

#include <QString>

#include <optional>

namespace welmora::protocols {

// The wizard has four steps: parties, condition, photos, signature.
inline constexpr int kWizardStepCount = 4;

// The stepper's label and hint of `step` (0 to 3) for a protocol of `kind`.
QString wizardStepLabel(store::ProtocolKind kind, int step);
QString wizardStepHint(store::ProtocolKind kind, int step);

// The most characters of the fuel level that a save stores, after trimming.
inline constexpr int kFuelTextLimit = 300;

// Reads a whole number as a person types it into the mileage field: an
// optional sign and decimal digits within the signed 64-bit range; the text
// is trimmed first. None for anything else ("0x1A" included).
std::optional<qint64> readWholeNumber(const QString& text);

// Why `mileageText` cannot be stored as the mileage, or none when it can
// (an empty text means no mileage). `issueMileage` is the handover's mileage
// when a return is being filled in.
std::optional<QString> mileageProblem(const QString& mileageText,
                                      std::optional<qint64> issueMileage = std::nullopt);

// The mileage that a save writes: none for an empty text, the number when the
// text is a mileage of zero or more, and otherwise `stored`, so that a
// half-typed value never wipes the one already saved.
std::optional<qint64> mileageToStore(const QString& mileageText, std::optional<qint64> stored);

}  // namespace welmora::protocols
