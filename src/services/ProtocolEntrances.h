#pragma once

#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace welmora::services {

// The screens of the protocol workflow that other subsystems open. `from` is
// any widget of the calling screen: the screens open on its window's navigator.
// Implemented in protocols/ui, set once by the composition root.
class ProtocolParties;

// A list of protocols shown as tiles, each opening its protocol's details. It
// is as tall as its rows and scrolls with the screen that holds it; a new list
// changes only the rows that differ. Owned by its widget.
class ProtocolList {
public:
    virtual ~ProtocolList() = default;

    virtual QWidget* widget() = 0;
    virtual void setProtocols(std::vector<store::Protocol> protocols) = 0;
};

class ProtocolEntrances {
public:
    virtual ~ProtocolEntrances() = default;

    // The wizard of a new handover, with a preset vehicle when one is given;
    // completes when the wizard is closed.
    virtual QCoro::Task<void> openIssueWizard(QWidget* from,
                                              std::optional<QString> presetVehicleId = {}) = 0;
    // The wizard of the return of a finalized handover; completes when closed.
    virtual QCoro::Task<void> openReturnWizard(QWidget* from, QString issueProtocolId) = 0;
    // Lets the user pick an open handover to take back; completes when the
    // picker closes.
    virtual QCoro::Task<void> chooseIssueForReturn(QWidget* from) = 0;
    // The details of one protocol as a new full page; completes when closed.
    virtual QCoro::Task<void> openProtocolDetails(QWidget* from, QString protocolId) = 0;
    // Opens a protocol's stored PDF (its `pdfPath` as stored) in the system's
    // viewer: only an existing ".pdf" inside the support directory; a message
    // on `from` when it is missing or the viewer does not start.
    virtual QCoro::Task<void> openPdf(QWidget* from, QString path) = 0;
    // Builds the vehicle's QR label, writes it as a new file in the system's
    // temporary folder and opens it; a failure is told in a snack bar on `from`.
    virtual QCoro::Task<void> printVehicleQrLabel(QWidget* from, store::Vehicle vehicle) = 0;
    // The list that shows protocols as tiles in a screen's column. Their
    // clients and vehicles come from `parties`, which the screen owns; it
    // must outlive the list.
    virtual ProtocolList* createProtocolList(ProtocolParties& parties, QWidget* parent) = 0;
};

}  // namespace welmora::services
