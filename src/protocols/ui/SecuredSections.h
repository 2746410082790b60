#pragma once

#include "store/records/Records.h"

#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace welmora::protocols {

// The read-only parts of the screen shown after a protocol has been closed.

// A line of the checklist: a success, a warning, or (none) not known yet.
QWidget* makeSecuredCheckLine(const QString& text, const QString& name,
                              std::optional<bool> success = true);

// How many of the recommended angles the photos cover.
QWidget* makeShotCompletenessCard(const std::vector<store::Photo>& photos);

// The document number, the closing time, the client and the plate.
QWidget* makeSecuredFactsCard(const store::Protocol& protocol,
                              const std::optional<store::Client>& client,
                              const std::optional<store::Vehicle>& vehicle);

// How the document is secured, and its audit history.
QWidget* makeDocumentSecurityCard(const std::vector<store::AuditEvent>& events);

}  // namespace welmora::protocols
