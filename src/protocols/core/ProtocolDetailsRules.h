#pragma once

#include "store/integrity/SealChainService.h"
#include "store/records/Records.h"

#include <QColor>
#include <QString>

#include <optional>

namespace welmora::protocols {

// Which actions the details screen of a protocol offers.
struct DetailsActions {
    bool continueDraft = false;  // "Dokończ": a draft
    bool openPdf = false;        // "Otwórz PDF": closed, with a stored PDF path
    bool startReturn = false;    // "Przyjmij zwrot": a closed handover still out
    bool amend = false;          // "Dodaj korektę": closed

    bool operator==(const DetailsActions&) const = default;
};
DetailsActions detailsActions(const store::Protocol& protocol, bool issueStillOpen);

// The banner over a verified protocol; none for a draft.
struct IntegrityBannerLook {
    QString title;
    QColor accent;
    QColor fill;
};
std::optional<IntegrityBannerLook> integrityBannerLook(store::ProtocolIntegrityStatus status);

// "128450 km", or empty without a mileage.
QString mileageText(const std::optional<qint64>& mileageKm);

// The three fields of an amendment, in the order the dialog shows them.
enum class AmendmentField { person, reason, description };
// The message under a field whose text is empty once trimmed; none when it
// passes.
std::optional<QString> amendmentFieldError(AmendmentField field, const QString& text);
// The most characters the repository takes in the field, as typed.
int amendmentFieldLimit(AmendmentField field);

}  // namespace welmora::protocols
