#include "protocols/core/pdf/ProtocolDocument.h"

#include "protocols/core/pdf/PdfDocumentInfo.h"
#include "protocols/core/pdf/PdfElements.h"
#include "protocols/core/pdf/PdfResources.h"
#include "protocols/core/pdf/PdfText.h"
#include "store/files/StoredPath.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace welmora::protocols::pdf {

using store::Photo;

namespace {

const QLocale& polish()
{
    static const QLocale locale(QLocale::Polish, QLocale::Poland);
    return locale;
}

QString localText(const store::DateTime& moment, const QString& pattern)
{
    return polish().toString(moment.toLocal().toQDateTime(), pattern);
}

QString trimmedOf(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

bool isFilled(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

QString makeAndModel(const store::Vehicle& vehicle)
{
    return (vehicle.make().value_or(QString()) + QLatin1Char(' ') +
            vehicle.model().value_or(QString()))
        .trimmed();
}

// "ul. Długa 1  ·  NIP 123  ·  tel. 600 100 200  ·  biuro@x.pl  ·  x.pl"
QString contactLine(const store::CompanyProfile& profile)
{
    QStringList parts;
    auto addPart = [&parts](const QString& prefix, const std::optional<QString>& value) {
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
const TextStyle kPageNumberStyle{7, false, colors::muted};

}  // namespace

PreparedPhotos preparePhotos(const store::DataDir& dataDir, const ProtocolPdfData& data)
{
    std::vector<std::pair<QString, QString>> files;
    for (const auto* list : {&data.photos, &data.issuePhotos}) {
        for (const Photo& photo : *list) {
            files.emplace_back(photo.id(), resolveStoredPath(dataDir, photo.filePath()));
        }
    }
    auto prepare = [](const std::pair<QString, QString>& file) {
        PreparedPhoto prepared;
        prepared.fileExists = QFileInfo(file.second).isFile();
        if (prepared.fileExists) {
            QFile reader(file.second);
            if (reader.open(QIODevice::ReadOnly)) {
                prepared.image = decodePdfImage(reader.readAll(), kPdfPhotoLongSide);
            }
        }
        return std::make_pair(file.first, std::move(prepared));
    };
    PreparedPhotos prepared;
    for (auto& [id, photo] :
         QtConcurrent::blockingMapped<std::vector<std::pair<QString, PreparedPhoto>>>(files,
                                                                                      prepare)) {
        prepared.emplace(id, std::move(photo));
    }
    return prepared;
}

QByteArray renderProtocolPdf(const ProtocolPdfData& data, const PreparedPhotos& photos)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(static_cast<int>(kDeviceDpi));
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setTitle(QStringLiteral("Protokół ") + data.protocol.documentNumber());
        const QSizeF pageSize = writer.pageLayout().fullRectPoints().size();

        ProtocolDocument document(data, photos, &writer, pageSize);
        const int pages = document.pageCount();
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0) {
                writer.newPage();
            }
            painter.resetTransform();
            painter.scale(kUnitsPerPt, kUnitsPerPt);
            painter.setRenderHint(QPainter::Antialiasing);
            document.paintPage(painter, page, pages);
        }
        painter.end();
    }
    const QString author = data.companyProfile ? data.companyProfile->companyName() : QString();
    return withPdfAuthor(bytes, author);
}

ProtocolDocument::ProtocolDocument(const ProtocolPdfData& data, const PreparedPhotos& photos,
                                   QPaintDevice* device, QSizeF pageSize)
    : data_(data), photos_(photos), device_(device), pageSize_(pageSize), flow_([this](int page) {
          return areaOf(page);
      })
{
    measureFrame();

    addTitleBar();
    flow_.addGap(14);
    addParties();
    flow_.addGap(12);
    addVehicleState();
    const QString equipment = trimmedOf(data_.protocol.equipmentNotes());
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
    if (!name.isEmpty()) {
        companyName_ =
            TextBox(limitPdfShortText(name), TextStyle{13.5, true, colors::text}, width(), device_);
    }
    if (!contact.isEmpty()) {
        companyContact_ = TextBox(limitPdfShortText(contact), TextStyle{8.5, false, colors::muted},
                                  width(), device_);
    }
    if (!name.isEmpty() || !contact.isEmpty()) {
        const double gap = !name.isEmpty() && !contact.isEmpty() ? 2 : 0;
        companyHeaderHeight_ =
            companyName_.height() + gap + companyContact_.height() + 10 + 0.8 + 12;
    }

    runningHeader_ =
        TextBox(limitPdfShortText(data_.protocol.documentNumber() + QStringLiteral(" · ") +
                                  data_.vehicle.registrationNumber() + QStringLiteral(" · ") +
                                  data_.client.fullName()),
                TextStyle{8, false, colors::muted}, width(), device_);
    runningHeaderHeight_ = runningHeader_.height() + 6 + 0.6 + 10;

    const QString footerNote = profile ? trimmedOf(profile->pdfFooterNote()) : QString();
    const QString note =
        footerNote.isEmpty()
            ? QStringLiteral("Dokument sporządzony elektronicznie. Identyfikator: ") +
                  data_.protocol.id()
            : limitPdfShortText(footerNote) + QStringLiteral("\nIdentyfikator: ") +
                  data_.protocol.id();
    // Room for the widest page number the document could print.
    const double pageNumberWidth =
        singleLine(QStringLiteral("Strona 000 z 000"), kPageNumberStyle, device_).naturalWidth();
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
    double y = kMarginTop;
    companyName_.draw(painter, QPointF(kMarginLeft, y));
    y += companyName_.height();
    if (!companyName_.isEmpty() && !companyContact_.isEmpty()) {
        y += 2;
    }
    companyContact_.draw(painter, QPointF(kMarginLeft, y));
    y += companyContact_.height() + 10;
    horizontalRule(painter, kMarginLeft, kMarginLeft + width(), y, colors::rule, 0.8);
}

void ProtocolDocument::paintRunningHeader(QPainter& painter) const
{
    runningHeader_.draw(painter, QPointF(kMarginLeft, kMarginTop));
    horizontalRule(painter, kMarginLeft, kMarginLeft + width(),
                   kMarginTop + runningHeader_.height() + 6, colors::rule, 0.6);
}

void ProtocolDocument::paintFooter(QPainter& painter, int page, int pageCount) const
{
    double y = pageSize_.height() - kMarginBottom - footerHeight_ + 10;
    horizontalRule(painter, kMarginLeft, kMarginLeft + width(), y, colors::rule, 0.6);
    y += 0.6 + 6;
    footerNote_.draw(painter, QPointF(kMarginLeft, y));
    const TextBox pageNumber = singleLine(
        QStringLiteral("Strona %1 z %2").arg(page + 1).arg(pageCount), kPageNumberStyle, device_);
    pageNumber.draw(painter, QPointF(kMarginLeft + width() - pageNumber.naturalWidth(), y));
    y += footerRowHeight_ + 3;
    footerStatement_.draw(painter, QPointF(kMarginLeft, y));
}

// ---- Text sections ----

void ProtocolDocument::addHeading(const QString& text)
{
    const TextBox heading = sectionHeading(text, flow_.currentWidth(), device_);
    flow_.add(heading.height(), [heading](QPainter& painter, const QRectF& rect) {
        heading.draw(painter, rect.topLeft());
    });
    flow_.keepWithNext();
}

void ProtocolDocument::addParagraph(const QString& text, const TextStyle& style, double spaceBelow)
{
    // Line by line, so that a long text continues on the next page.
    const TextBox box(text, style, flow_.currentWidth(), device_);
    for (int line = 0; line < box.lineCount(); ++line) {
        flow_.add(box.lineHeight(line), [box, line](QPainter& painter, const QRectF& rect) {
            box.drawLines(painter, rect.topLeft(), line, line + 1);
        });
    }
    if (spaceBelow > 0) {
        flow_.addGap(spaceBelow);
    }
}

void ProtocolDocument::addTitleBar()
{
    const double inner = width() - 24;
    const bool isReturn = data_.protocol.kind() == store::ProtocolKind::return_;
    const QString title = isReturn ? QStringLiteral("PROTOKÓŁ ZWROTU POJAZDU ZASTĘPCZEGO")
                                   : QStringLiteral("PROTOKÓŁ WYDANIA POJAZDU ZASTĘPCZEGO");
    const store::DateTime shown = data_.protocol.finalizedAt().value_or(data_.protocol.createdAt());
    const TextStyle numberStyle{11, true, colors::text, 0, Qt::AlignRight};
    const TextStyle dateStyle{8.5, false, colors::muted, 0, Qt::AlignRight};
    const QString number = limitPdfShortText(data_.protocol.documentNumber());
    const QString date = localText(shown, QStringLiteral("dd.MM.yyyy"));
    const double rightWidth =
        std::min(inner / 2, std::max(singleLine(number, numberStyle, device_).naturalWidth(),
                                     singleLine(date, dateStyle, device_).naturalWidth()) +
                                1);
    const TextBox numberBox(number, numberStyle, rightWidth, device_);
    const TextBox dateBox(date, dateStyle, rightWidth, device_);
    const TextBox titleBox(title, TextStyle{12.5, true, colors::text}, inner - rightWidth - 12,
                           device_);
    const double rightHeight = numberBox.height() + dateBox.height();
    const double content = std::max(titleBox.height(), rightHeight);
    flow_.add(content + 18, [=](QPainter& painter, const QRectF& rect) {
        fillRect(painter, rect, colors::titleFill);
        titleBox.draw(painter, rect.topLeft() + QPointF(12, 9 + (content - titleBox.height()) / 2));
        const QPointF right(rect.right() - 12 - rightWidth,
                            rect.top() + 9 + (content - rightHeight) / 2);
        numberBox.draw(painter, right);
        dateBox.draw(painter, right + QPointF(0, numberBox.height()));
    });
}

void ProtocolDocument::addParties()
{
    const double column = (width() - 12) / 2;
    auto client = std::make_shared<LabelledBox>(QStringLiteral("Klient"), column, device_);
    std::vector<LabelValueRow> clientRows;
    clientRows.emplace_back(QStringLiteral("Imię i nazwisko"), data_.client.fullName(),
                            client->contentWidth(), device_);
    auto addClientRow = [&](const QString& label, const std::optional<QString>& value) {
        if (isFilled(value)) {
            clientRows.emplace_back(label, *value, client->contentWidth(), device_);
        }
    };
    addClientRow(QStringLiteral("Telefon"), data_.client.phone());
    addClientRow(QStringLiteral("E-mail"), data_.client.email());
    addClientRow(QStringLiteral("Dokument"), data_.client.idDocumentNumber());
    double clientHeight = 0;
    for (const LabelValueRow& row : clientRows) {
        clientHeight += row.height();
    }
    client->setContent(clientHeight, [clientRows](QPainter& painter, QPointF at) {
        for (const LabelValueRow& row : clientRows) {
            row.draw(painter, at);
            at.ry() += row.height();
        }
    });

    auto vehicle =
        std::make_shared<LabelledBox>(QStringLiteral("Pojazd zastępczy"), column, device_);
    const PlateBadge plate(data_.vehicle.registrationNumber(), device_);
    std::vector<LabelValueRow> vehicleRows;
    const QString makeModel = makeAndModel(data_.vehicle);
    if (!makeModel.isEmpty()) {
        vehicleRows.emplace_back(QStringLiteral("Marka i model"), makeModel,
                                 vehicle->contentWidth(), device_);
    }
    if (isFilled(data_.vehicle.vin())) {
        vehicleRows.emplace_back(QStringLiteral("VIN"), *data_.vehicle.vin(),
                                 vehicle->contentWidth(), device_);
    }
    if (data_.vehicle.productionYear()) {
        vehicleRows.emplace_back(QStringLiteral("Rok produkcji"),
                                 QString::number(*data_.vehicle.productionYear()),
                                 vehicle->contentWidth(), device_);
    }
    double vehicleHeight = plate.height() + 6;
    for (const LabelValueRow& row : vehicleRows) {
        vehicleHeight += row.height();
    }
    vehicle->setContent(vehicleHeight, [plate, vehicleRows](QPainter& painter, QPointF at) {
        plate.draw(painter, at);
        at.ry() += plate.height() + 6;
        for (const LabelValueRow& row : vehicleRows) {
            row.draw(painter, at);
            at.ry() += row.height();
        }
    });

    flow_.add(std::max(client->height(), vehicle->height()),
              [client, vehicle, column](QPainter& painter, const QRectF& rect) {
                  client->draw(painter, rect.topLeft());
                  vehicle->draw(painter, rect.topLeft() + QPointF(column + 12, 0));
              });
}

void ProtocolDocument::addVehicleState()
{
    auto box = std::make_shared<LabelledBox>(QStringLiteral("Stan pojazdu"), width(), device_);
    const double cell = box->contentWidth() / 3;
    const store::Protocol& protocol = data_.protocol;
    const QString mileage = protocol.mileageKm()
                                ? QString::number(*protocol.mileageKm()) + QStringLiteral(" km")
                                : QStringLiteral("—");
    const QString fuel =
        isFilled(protocol.fuelLevel()) ? *protocol.fuelLevel() : QStringLiteral("—");
    const QString expected = protocol.expectedReturnAt() ? localText(*protocol.expectedReturnAt(),
                                                                     QStringLiteral("d MMMM yyyy"))
                                                         : QStringLiteral("nieustalony");
    const std::vector<LabelValueRow> cells{
        LabelValueRow(QStringLiteral("Przebieg"), mileage, cell - 6, device_),
        LabelValueRow(QStringLiteral("Poziom paliwa"), fuel, cell - 6, device_),
        LabelValueRow(QStringLiteral("Umówiony zwrot"), expected, cell - 6, device_)};
    double height = 0;
    for (const LabelValueRow& row : cells) {
        height = std::max(height, row.height());
    }
    box->setContent(height, [cells, cell](QPainter& painter, QPointF at) {
        for (size_t i = 0; i < cells.size(); ++i) {
            cells[i].draw(painter, at + QPointF(static_cast<double>(i) * cell, 0));
        }
    });
    flow_.add(box->height(),
              [box](QPainter& painter, const QRectF& rect) { box->draw(painter, rect.topLeft()); });
}

void ProtocolDocument::addTextSection(const QString& label, const QString& text)
{
    flow_.beginBox(PdfFlow::BoxStyle{colors::rule, LabelledBox::kFrame, LabelledBox::kPadding});
    const TextBox title(label.toUpper(), kBoxLabelStyle, flow_.currentWidth(), device_);
    flow_.add(title.height(), [title](QPainter& painter, const QRectF& rect) {
        title.draw(painter, rect.topLeft());
    });
    flow_.keepWithNext();
    flow_.add(LabelledBox::kLabelGap, {});
    flow_.keepWithNext();
    addParagraph(limitPdfLongText(text), TextStyle{10, false, colors::text});
    flow_.endBox();
}

void ProtocolDocument::addSignatureRow()
{
    constexpr double kArea = 56;
    const double column = (width() - 24) / 2;
    const TextStyle captionStyle{8, false, colors::muted};
    const TextBox issuer(QStringLiteral("Podpis wydającego"), captionStyle, column, device_);
    const TextBox client(QStringLiteral("Podpis klienta"), captionStyle, column, device_);
    const std::optional<QImage> signature = decodePdfImage(data_.signaturePng);
    const double height = kArea + 0.8 + 3 + std::max(issuer.height(), client.height());
    auto drawBox = [column](QPainter& painter, QPointF at, const TextBox& caption,
                            const std::optional<QImage>& image) {
        if (image) {
            const QRectF area(at, QSizeF(column, kArea));
            QRectF fitted = fittedRect(QSizeF(image->size()), area);
            fitted.moveBottom(area.bottom());
            painter.drawImage(fitted, *image);
        }
        horizontalRule(painter, at.x(), at.x() + column, at.y() + kArea, colors::text, 0.8);
        caption.draw(painter, at + QPointF(0, kArea + 0.8 + 3));
    };
    flow_.add(height, [=](QPainter& painter, const QRectF& rect) {
        const double captionTop = rect.top() + height;
        drawBox(painter, QPointF(rect.left(), captionTop - height), issuer, std::nullopt);
        drawBox(painter, QPointF(rect.left() + column + 24, captionTop - height), client,
                signature);
    });
}

}  // namespace welmora::protocols::pdf
