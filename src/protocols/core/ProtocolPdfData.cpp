/*
 * Leaves the hashing to the store's payload function and only formats its digest, so a change to
 * that function changes the printed digits too.
 */
#include "protocols/core/ProtocolPdfData.h"

#include "protocols/core/pdf/PdfText.h"
#include "store/integrity/SealChainService.h"

namespace welmora::protocols {

QString pdfContentSignature(const ProtocolPdfData& data)
{
    const QString digest =
        store::protocolPayloadHash(data.client, data.vehicle, data.protocol, data.photos,
                                   data.markers, data.signaturePng, data.logo, std::nullopt);
    return formatContentSignature(digest);
}

}  // namespace welmora::protocols
