/*
 * Pure decisions and texts for the details screen: which actions a protocol offers, how its
 * integrity verdict looks, and how amendment input is judged. Each function works from its
 * arguments alone, so the same input gives the same answer.
 */
#include "protocols/core/ProtocolDetailsRules.h"

#include "store/records/Domain.h"

namespace welmora::protocols {

DetailsActions detailsActions(const store::Protocol& protocol, bool issueStillOpen)
{
    const bool closed = protocol.status() != store::ProtocolStatus::draft;
    DetailsActions actions;
    actions.continueDraft = !closed;
    actions.openPdf = closed && protocol.pdfPath() && !protocol.pdfPath()->isEmpty();
    // The flag alone is not enough: a draft or a return gets no such action even when
    // issueStillOpen is true.
    actions.startReturn = closed && protocol.kind() == store::ProtocolKind::issue && issueStillOpen;
    actions.amend = closed;
    return actions;
}

std::optional<IntegrityBannerLook> integrityBannerLook(store::ProtocolIntegrityStatus status)
{
    switch (status) {
    case store::ProtocolIntegrityStatus::draft:
        return std::nullopt;
    case store::ProtocolIntegrityStatus::legacySealed:
        return IntegrityBannerLook{QStringLiteral("Dokument sprzed wdrożenia podpisu cyfrowego"),
                                   QColor(0xAE, 0xB4, 0xC2), QColor(0x08, 0x0D, 0x16)};
    case store::ProtocolIntegrityStatus::valid:
        return IntegrityBannerLook{QStringLiteral("Integralność potwierdzona"),
                                   QColor(0x34, 0xD3, 0x99), QColor(0x10, 0x26, 0x1E)};
    case store::ProtocolIntegrityStatus::tampered:
        return IntegrityBannerLook{
            QStringLiteral("Wykryto naruszenie integralności — protokół niewiarygodny"),
            QColor(0xF8, 0x71, 0x71), QColor(0x2B, 0x16, 0x19)};
    }
    // The switch has no default, so the compiler can warn about a new status; a value outside the
    // enum gets no banner.
    return std::nullopt;
}

QString mileageText(const std::optional<qint64>& mileageKm)
{
    // The optional is tested, not the number, so a stored 0 gives "0 km".
    return mileageKm ? QString::number(*mileageKm) + QStringLiteral(" km") : QString();
}

std::optional<QString> amendmentFieldError(AmendmentField field, const QString& text)
{
    // Text of spaces only counts as empty here, whichever field it belongs to.
    if (!store::trimmed(text).isEmpty()) {
        return std::nullopt;
    }
    switch (field) {
    case AmendmentField::person:
        return QStringLiteral("Podaj imię i nazwisko");
    case AmendmentField::reason:
        return QStringLiteral("Podaj powód korekty");
    case AmendmentField::description:
        return QStringLiteral("Opisz zmianę");
    }
    return std::nullopt;
}

int amendmentFieldLimit(AmendmentField field)
{
    return field == AmendmentField::person ? 300 : 5000;
}

}  // namespace welmora::protocols
