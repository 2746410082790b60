/*
 * Prepares the photos of a protocol, lays the document out in points and paints it page by page
 * into a PDF. preparePhotos decodes the files in parallel, and renderProtocolPdf then builds a
 * ProtocolDocument on the writer, asks for the page count and paints each page. The constructor
 * does the whole layout: measureFrame fixes the header and footer heights, from which areaOf tells
 * the flow how much room a page has, and the sections are then added in print order. The paint
 * methods repeat the spacings that measureFrame added up, so the two must change together.
 */
#include "protocols/core/pdf/ProtocolDocument.h"

#include "protocols/core/pdf/PdfDocumentInfo.h"
#include "protocols/core/pdf/PdfElements.h"
#include "protocols/core/pdf/PdfFormat.h"
#include "protocols/core/pdf/PdfResources.h"
#include "protocols/core/pdf/PdfText.h"
#include "store/files/StoredPath.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <exception>

namespace welmora::protocols::pdf {

using store::Photo;

namespace {

// "ul. Długa 1  ·  NIP 123  ·  tel. 600 100 200  ·  biuro@x.pl  ·  x.pl"
QString contactLine(const store::CompanyProfile& profile)
{
    QStringList parts;
    auto addPart = [&parts](const QString& prefix, const std::optional<QString>& value) {
        // A value of spaces alone adds no part, so no separator stands beside an empty place. A
        // value that passes is present, which makes the dereference below valid.
        if (!trimmedOf(value).isEmpty()) {
            parts.append(prefix + *value);
        }
    };
    addPart(QString(), profile.addressLine());
    addPart(QStringLiteral("NIP "), profile.taxId());
    addPart(QStringLiteral("tel. "), profile.phone());
    addPart(QString(), profile.email());
    addPart(QString(), profile.websiteUrl());
    return parts.join(QStringLiteral("  ·  "));
}

const TextStyle kFooterStyle{6.5, false, colors::muted};
// Measured in measureFrame and drawn in paintFooter; the room kept for the page number is right
// only while both use this style.
const TextStyle kPageNumberStyle{7, false, colors::muted};

}  // namespace

// The protocol's own photos come first, then the handover's; preparePhotos matches its results to
// this order by index.
std::vector<PhotoFile> photoFilesOf(const store::DataDir& dataDir, const ProtocolPdfData& data)
{
    std::vector<PhotoFile> files;
    for (const auto* list : {&data.photos, &data.issuePhotos}) {
        for (const Photo& photo : *list) {
            files.push_back(PhotoFile{photo.id(), resolveStoredPath(dataDir, photo.filePath())});
        }
    }
    return files;
}

// Tells three cases apart: no file (fileExists false), a file that cannot be read or decoded
// (fileExists true, no image), and a usable image. A directory at the path counts as no file.
PreparedPhoto preparePhoto(const QString& path, QSizeF frame)
{
    PreparedPhoto prepared;
    prepared.fileExists = QFileInfo(path).isFile();
    if (prepared.fileExists) {
        QFile reader(path);
        if (reader.open(QIODevice::ReadOnly)) {
            prepared.image = decodePdfPhoto(reader.readAll(), frame);
        }
    }
    return prepared;
}

PreparedPhotos preparePhotos(const store::DataDir& dataDir, const ProtocolPdfData& data)
{
    const std::vector<PhotoFile> files = photoFilesOf(dataDir, data);
    // Every photo gets the pixels of the largest frame it may be drawn in.
    const QSizeF frame = ProtocolDocument::largestPhotoFrame(data, ProtocolDocument::a4PageSize());
    // On a pool of its own, so that a caller on a pool thread never waits
    // for work queued behind itself. Each photo's task writes its own slot.
    std::vector<PreparedPhoto> photos(files.size());
    // The tasks hold references to these vectors, so they are sized before the first start, not
    // resized afterwards, and must outlive waitForDone.
    std::vector<std::exception_ptr> errors(files.size());
    QThreadPool decoders;
    decoders.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    for (size_t i = 0; i < files.size(); ++i) {
        decoders.start([&files, &photos, &errors, frame, i] {
            try {
                photos[i] = preparePhoto(files[i].path, frame);
            } catch (...) {
                // An exception must not leave a pool task, so it is kept here and raised again on
                // the calling thread.
                errors[i] = std::current_exception();
            }
        });
    }
    decoders.waitForDone();
    PreparedPhotos prepared;
    for (size_t i = 0; i < files.size(); ++i) {
        // Raised only after all tasks have ended; with several failures the first in file order
        // wins, not the first in time.
        if (errors[i]) {
            std::rethrow_exception(errors[i]);
        }
        // An id that occurs twice keeps its first picture, since emplace does not overwrite.
        prepared.emplace(files[i].id, std::move(photos[i]));
    }
    return prepared;
}

namespace {

// Shared by the writer and a4PageSize, so that the frame the photos are decoded for comes from the
// same page size as the layout. The margins are zero because ProtocolDocument applies its own.
QPageLayout a4Layout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

}  // namespace

QSizeF ProtocolDocument::a4PageSize()
{
    // 595 x 842 in whole points, which leaves 523 points between the side margins of 36.
    return a4Layout().fullRectPoints().size();
}

QByteArray renderProtocolPdf(const ProtocolPdfData& data, const PreparedPhotos& photos)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Set before the document is built, because the layout measures its text on this writer.
        writer.setResolution(static_cast<int>(kDeviceDpi));
        writer.setPageLayout(a4Layout());
        writer.setTitle(QStringLiteral("Protokół ") + data.protocol.documentNumber());
        const QSizeF pageSize = writer.pageLayout().fullRectPoints().size();

        ProtocolDocument document(data, photos, &writer, pageSize);
        // The total has to be known before the first page is painted, as each footer prints it.
        const int pages = document.pageCount();
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            // The writer starts with a page already open; calling newPage for page 0 too would put
            // a blank page in front.
            if (page > 0) {
                writer.newPage();
            }
            // Without the reset the scale would multiply from page to page. With it, the paint
            // methods can work in points.
            painter.resetTransform();
            painter.scale(kUnitsPerPt, kUnitsPerPt);
            painter.setRenderHint(QPainter::Antialiasing);
            document.paintPage(painter, page, pages);
        }
        // Ending the painter finishes the PDF, and the end of the block closes the writer and
        // buffer before the bytes are read below.
        painter.end();
    }
    const QString author = data.companyProfile ? data.companyProfile->companyName() : QString();
    return withPdfAuthor(bytes, author);
}

// The data and photos are kept by reference and must outlive the document. The flow's callback
// holds `this`, so a copied or moved document would still ask the old object for its page areas.
ProtocolDocument::ProtocolDocument(const ProtocolPdfData& data, const PreparedPhotos& photos,
                                   QPaintDevice* device, QSizeF pageSize)
    : data_(data), photos_(photos), device_(device), pageSize_(pageSize), flow_([this](int page) {
          return areaOf(page);
      })
{
    // Has to come before anything is added to the flow: areaOf reads the heights set here, and
    // while they are 0 the content would run into the header and footer.
    measureFrame();

    addTitleBar();
    flow_.addGap(14);
    addParties();
    flow_.addGap(12);
    addVehicleState();
    const QString equipment = trimmedOf(data_.protocol.equipmentNotes());
    // Notes of spaces alone leave out the heading and the gap together.
    if (!equipment.isEmpty()) {
        flow_.addGap(12);
        addTextSection(QStringLiteral("Wyposażenie"), equipment);
    }
    const QString damage = trimmedOf(data_.protocol.damageNotes());
    if (!damage.isEmpty()) {
        flow_.addGap(12);
        addTextSection(QStringLiteral("Uszkodzenia i uwagi"), damage);
    }
    addDamageSection();
    if (!data_.photos.empty()) {
        flow_.addGap(16);
        addHeading(QStringLiteral("Dokumentacja fotograficzna (") +
                   QString::number(data_.photos.size()) + QLatin1Char(')'));
        flow_.addGap(6);
        addPhotoGrid(data_.photos, true);
        if (const auto summary = data_.photoIntegrity.summary()) {
            flow_.addGap(6);
            addIntegrityWarning(*summary);
        }
    }
    if (!data_.issuePhotos.empty()) {
        flow_.addGap(16);
        addHeading(QStringLiteral("Porównanie wydanie ↔ zwrot"));
        flow_.addGap(6);
        addComparison();
    }
    flow_.addGap(20);
    addSignatureRow();
}

PdfFlow::PageArea ProtocolDocument::areaOf(int page) const
{
    // Only the first page carries the company header. A running header text 10 high makes 10 + 6 +
    // 0.6 + 10 = 26.6, so the body of later pages starts at 32 + 26.6 = 58.6.
    const double header = page == 0 ? companyHeaderHeight_ : runningHeaderHeight_;
    return PdfFlow::PageArea{kMarginLeft, width(), kMarginTop + header,
                             pageSize_.height() - kMarginBottom - footerHeight_};
}

// ---- Frame ----

void ProtocolDocument::measureFrame()
{
    const std::optional<store::CompanyProfile>& profile = data_.companyProfile;
    const QString name = profile ? profile->companyName().trimmed() : QString();
    const QString contact = profile ? contactLine(*profile) : QString();
    if (profile && data_.logo) {
        // Decoded with room for print sharpness, never at a camera's size.
        logo_ = decodePdfImage(*data_.logo, 600);
    }
    // A logo that could not be decoded is dropped here, which also keeps the division by its
    // height valid. From here on a set logo_ means one that can be drawn.
    if (logo_ && !logo_->isNull()) {
        const double aspect = double(logo_->width()) / logo_->height();
        // The height is derived again from the capped width to keep the proportions: 600 x 300
        // pixels print at 56 x 28, while 600 x 100 would be 168 wide and is held to 160 x 26.7.
        const double logoWidth = std::min(kLogoHeight * aspect, kLogoMaxWidth);
        logoSize_ = QSizeF(logoWidth, logoWidth / aspect);
    } else {
        logo_.reset();
    }
    const double textLeft = logo_ ? logoSize_.width() + kLogoGap : 0;
    if (!name.isEmpty()) {
        companyName_ = TextBox(limitPdfShortText(name), TextStyle{13.5, true, colors::text},
                               width() - textLeft, device_);
    }
    if (!contact.isEmpty()) {
        companyContact_ = TextBox(limitPdfShortText(contact), TextStyle{8.5, false, colors::muted},
                                  width() - textLeft, device_);
    }
    // With no name, contact or logo the height stays 0, which paintCompanyHeader takes as the sign
    // to draw nothing.
    if (!name.isEmpty() || !contact.isEmpty() || logo_) {
        const double gap = !name.isEmpty() && !contact.isEmpty() ? 2 : 0;
        const double text = companyName_.height() + gap + companyContact_.height();
        const double logo = logo_ ? logoSize_.height() : 0;
        // The gap above the rule, the rule and the gap below it: a logo 28 high beside texts 24
        // high gives 28 + 22.8 = 50.8.
        companyHeaderHeight_ = std::max(text, logo) + 10 + 0.8 + 12;
    }

    runningHeader_ =
        TextBox(limitPdfShortText(data_.protocol.documentNumber() + QStringLiteral(" · ") +
                                  data_.vehicle.registrationNumber() + QStringLiteral(" · ") +
                                  data_.client.fullName()),
                TextStyle{8, false, colors::muted}, width(), device_);
    runningHeaderHeight_ = runningHeader_.height() + 6 + 0.6 + 10;

    const QString footerNote = profile ? trimmedOf(profile->pdfFooterNote()) : QString();
    // The identifier is added after the company's note has been cut, so a long note cannot push it
    // out.
    const QString note =
        footerNote.isEmpty()
            ? QStringLiteral("Dokument sporządzony elektronicznie. Identyfikator: ") +
                  data_.protocol.id()
            : limitPdfShortText(footerNote) + QStringLiteral("\nIdentyfikator: ") +
                  data_.protocol.id();
    // Room for the widest page number the document could print.
    const double pageNumberWidth =
        singleLine(QStringLiteral("Strona 000 z 000"), kPageNumberStyle, device_).naturalWidth();
    // The page number shares this row at the right margin, so the note wraps 12 points before it.
    footerNote_ = TextBox(note, kFooterStyle, width() - pageNumberWidth - 12, device_);
    footerStatement_ = TextBox(
        QStringLiteral(
            "Ten dokument jest niezmienny od chwili zamknięcia protokołu — wszelkie "
            "późniejsze zmiany są rejestrowane wyłącznie jako korekty. Sygnatura treści: ") +
            pdfContentSignature(data_) + QLatin1Char('.'),
        kFooterStyle, width(), device_);
    const double pageNumberHeight =
        singleLine(QStringLiteral("Strona"), kPageNumberStyle, device_).height();
    footerRowHeight_ = std::max(footerNote_.height(), pageNumberHeight);
    // The same steps that paintFooter takes down the page. A row and a statement of 16 each give
    // 51.6, so the body ends at 842 - 40 - 51.6 = 750.4.
    footerHeight_ = 10 + 0.6 + 6 + footerRowHeight_ + 3 + footerStatement_.height();
}

void ProtocolDocument::paintPage(QPainter& painter, int page, int pageCount)
{
    if (page == 0) {
        paintCompanyHeader(painter);
    } else {
        paintRunningHeader(painter);
    }
    flow_.paintPage(painter, page);
    paintFooter(painter, page, pageCount);
}

void ProtocolDocument::paintCompanyHeader(QPainter& painter) const
{
    if (companyHeaderHeight_ == 0) {
        return;
    }
    const double gap = !companyName_.isEmpty() && !companyContact_.isEmpty() ? 2 : 0;
    const double textHeight = companyName_.height() + gap + companyContact_.height();
    const double logoHeight = logo_ ? logoSize_.height() : 0;
    // The same height as in measureFrame; the rule 10 below it therefore stays inside the space
    // that areaOf keeps free.
    const double height = std::max(textHeight, logoHeight);
    double x = kMarginLeft;
    if (logo_) {
        const QRectF box(QPointF(x, kMarginTop + (height - logoHeight) / 2), logoSize_);
        painter.drawImage(box, *logo_);
        x += logoSize_.width() + kLogoGap;
    }
    // The texts centred beside the logo.
    double y = kMarginTop + (height - textHeight) / 2;
    companyName_.draw(painter, QPointF(x, y));
    y += companyName_.height() + gap;
    companyContact_.draw(painter, QPointF(x, y));
    horizontalRule(painter, kMarginLeft, kMarginLeft + width(), kMarginTop + height + 10,
                   colors::rule, 0.8);
}

void ProtocolDocument::paintRunningHeader(QPainter& painter) const
{
    runningHeader_.draw(painter, QPointF(kMarginLeft, kMarginTop));
    horizontalRule(painter, kMarginLeft, kMarginLeft + width(),
                   kMarginTop + runningHeader_.height() + 6, colors::rule, 0.6);
}

void ProtocolDocument::paintFooter(QPainter& painter, int page, int pageCount) const
{
    // Counted up from the bottom edge, so the footer starts exactly where areaOf ends the body,
    // however full the page is.
    double y = pageSize_.height() - kMarginBottom - footerHeight_ + 10;
    horizontalRule(painter, kMarginLeft, kMarginLeft + width(), y, colors::rule, 0.6);
    y += 0.6 + 6;
    footerNote_.draw(painter, QPointF(kMarginLeft, y));
    // Built anew for each page because its text changes; `page` counts from 0 and is printed from
    // 1.
    const TextBox pageNumber = singleLine(
        QStringLiteral("Strona %1 z %2").arg(page + 1).arg(pageCount), kPageNumberStyle, device_);
    pageNumber.draw(painter, QPointF(kMarginLeft + width() - pageNumber.naturalWidth(), y));
    y += footerRowHeight_ + 3;
    footerStatement_.draw(painter, QPointF(kMarginLeft, y));
}

}  // namespace welmora::protocols::pdf
