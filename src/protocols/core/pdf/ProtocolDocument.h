#pragma once

#include "protocols/core/ProtocolPdfData.h"
#include "protocols/core/pdf/PdfCanvas.h"
#include "protocols/core/pdf/PdfFlow.h"
#include "store/files/DataDir.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <map>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace welmora::protocols::pdf {

// A photo's file as the document shows it.
struct PreparedPhoto {
    bool fileExists = false;
    // None when the file is missing, unreadable or no image.
    std::optional<QImage> image;
};
// By photo id, for the protocol's and the handover's photos.
using PreparedPhotos = std::map<QString, PreparedPhoto>;

// One photo file of the document: the photo's id and its resolved path.
struct PhotoFile {
    QString id;
    QString path;
};
// The document's photo files, the protocol's and the handover's.
std::vector<PhotoFile> photoFilesOf(const store::DataDir& dataDir, const ProtocolPdfData& data);
// Reads and decodes one photo file with the pixels of `frame` (the document's
// largestPhotoFrame), on the calling thread.
PreparedPhoto preparePhoto(const QString& path, QSizeF frame);

// Reads and decodes every photo file of the document, several at a time on a
// pool of its own, waiting for them. Not for a thread of Qt's global pool:
// the decoder's scaling hands work to that pool and waits for it. The
// program decodes one task per photo instead (ProtocolPdfService).
PreparedPhotos preparePhotos(const store::DataDir& dataDir, const ProtocolPdfData& data);

// Lays out and paints the protocol document; returns the PDF bytes with the
// title and author set. Raises when a diagram picture cannot be decoded.
QByteArray renderProtocolPdf(const ProtocolPdfData& data, const PreparedPhotos& photos);

// The document's layout: built over the paint device it measures text on.
class ProtocolDocument {
public:
    ProtocolDocument(const ProtocolPdfData& data, const PreparedPhotos& photos,
                     QPaintDevice* device, QSizeF pageSize);

    int pageCount() { return flow_.pageCount(); }

    // The page as the document's writer makes it (A4, in points).
    static QSizeF a4PageSize();
    // The largest frame, in points, that a photo of `data` is drawn in: a
    // cell of the comparison when the document has one, else a grid cell.
    static QSizeF largestPhotoFrame(const ProtocolPdfData& data, QSizeF pageSize);
    void paintPage(QPainter& painter, int page, int pageCount);

private:
    static constexpr double kMarginLeft = 36;
    static constexpr double kMarginTop = 32;
    static constexpr double kMarginRight = 36;
    static constexpr double kMarginBottom = 40;

    PdfFlow::PageArea areaOf(int page) const;
    double width() const { return pageSize_.width() - kMarginLeft - kMarginRight; }

    // Frame (ProtocolDocument.cpp).
    void measureFrame();
    void paintCompanyHeader(QPainter& painter) const;
    void paintRunningHeader(QPainter& painter) const;
    void paintFooter(QPainter& painter, int page, int pageCount) const;

    // Text sections (ProtocolDocument.cpp).
    void addTitleBar();
    void addParties();
    void addVehicleState();
    void addTextSection(const QString& label, const QString& text);
    void addSignatureRow();
    void addHeading(const QString& text);
    void addParagraph(const QString& text, const TextStyle& style, double spaceBelow = 0);

    // Evidence (ProtocolDocumentEvidence.cpp).
    void addDamageSection();
    void addPhotoGrid(const std::vector<store::Photo>& photos, bool withIntegrity);
    void addIntegrityWarning(const QString& summary);
    void addComparison();

    struct Cell {
        double height = 0;
        std::function<void(QPainter&, QPointF)> paint;
    };
    Cell photoCell(const store::Photo& photo, int number, store::PhotoIntegrity integrity,
                   const std::optional<QString>& caption, double width) const;
    Cell missingReturnCell(const QString& caption, double width) const;
    Cell diagramCell(store::DamageView view, const QImage& picture) const;
    // The damage section's parts: each shown view's cell, the legend of a
    // return's two marker kinds, the diagrams laid out, the markers' list.
    std::map<store::DamageView, Cell> diagramCells(
        const std::vector<store::DamageView>& views) const;
    void addDiagramLegend();
    void addDiagrams(const std::vector<store::DamageView>& views,
                     const std::map<store::DamageView, Cell>& cells);
    void addMarkerList(const std::vector<store::DamageMarker>& all);

    const ProtocolPdfData& data_;
    const PreparedPhotos& photos_;
    QPaintDevice* device_;
    QSizeF pageSize_;
    PdfFlow flow_;

    // The logo at its printed size, at most kLogoHeight high, left of the name.
    static constexpr double kLogoHeight = 28;
    static constexpr double kLogoMaxWidth = 160;
    static constexpr double kLogoGap = 10;
    std::optional<QImage> logo_;
    QSizeF logoSize_;
    TextBox companyName_;
    TextBox companyContact_;
    double companyHeaderHeight_ = 0;
    TextBox runningHeader_;
    double runningHeaderHeight_ = 0;
    TextBox footerNote_;
    TextBox footerStatement_;
    double footerHeight_ = 0;
    double footerRowHeight_ = 0;
};

}  // namespace welmora::protocols::pdf
