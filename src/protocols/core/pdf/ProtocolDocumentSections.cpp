// The text sections of the protocol document: title bar, parties, the state
// of the car, the notes and the signatures.
#include "protocols/core/pdf/PdfElements.h"
#include "protocols/core/pdf/PdfFormat.h"
#include "protocols/core/pdf/PdfResources.h"
#include "protocols/core/pdf/PdfText.h"
#include "protocols/core/pdf/ProtocolDocument.h"
#include "store/records/PolishPlural.h"

#include <QPainter>

#include <algorithm>
#include <memory>

namespace welmora::protocols::pdf {

// The heading is tied to whatever is added after it, so callers should add one only when content
// follows.
void ProtocolDocument::addHeading(const QString& text)
{
    const TextBox heading = sectionHeading(text, flow_.currentWidth(), device_);
    flow_.add(heading.height(), [heading](QPainter& painter, const QRectF& rect) {
        heading.draw(painter, rect.topLeft());
    });
    flow_.keepWithNext();
}

// The text is laid out once for the width available at the moment of the call, so inside a box it
// must be called after beginBox.
void ProtocolDocument::addParagraph(const QString& text, const TextStyle& style, double spaceBelow)
{
    // Line by line, so that a long text continues on the next page.
    const TextBox box(text, style, flow_.currentWidth(), device_);
    // Each item carries a copy of the whole layout but draws just its own line, the range from
    // line to line + 1.
    for (int line = 0; line < box.lineCount(); ++line) {
        flow_.add(box.lineHeight(line), [box, line](QPainter& painter, const QRectF& rect) {
            box.drawLines(painter, rect.topLeft(), line, line + 1);
        });
    }
    if (spaceBelow > 0) {
        flow_.addGap(spaceBelow);
    }
}

// The title stands on the left, the document number above the date on the right. The right side is
// measured first and the title gets what is left.
void ProtocolDocument::addTitleBar()
{
    // Leaves 12 free at each side, the same 12 used when the boxes are drawn.
    const double inner = width() - 24;
    const bool isReturn = data_.protocol.kind() == store::ProtocolKind::return_;
    const QString title = isReturn ? QStringLiteral("PROTOKÓŁ ZWROTU POJAZDU ZASTĘPCZEGO")
                                   : QStringLiteral("PROTOKÓŁ WYDANIA POJAZDU ZASTĘPCZEGO");
    // A protocol not yet finalized shows the date it was created.
    const store::DateTime shown = data_.protocol.finalizedAt().value_or(data_.protocol.createdAt());
    const TextStyle numberStyle{11, true, colors::text, 0, Qt::AlignRight};
    const TextStyle dateStyle{8.5, false, colors::muted, 0, Qt::AlignRight};
    const QString number = limitPdfShortText(data_.protocol.documentNumber());
    const QString date = localText(shown, QStringLiteral("dd.MM.yyyy"));
    // As wide as the wider of number and date plus 1, but at most half the bar. With inner at 500
    // and a number 120 wide this is 121 and the title keeps 500 - 121 - 12 = 367; a number 300
    // wide is held to 250 and has to wrap.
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
    // The 18 is 9 above and 9 below. The lower side is centred against the higher: a title of 16
    // beside a right side of 24 starts at 9 + 4 = 13 in a bar 42 high.
    flow_.add(content + 18, [=](QPainter& painter, const QRectF& rect) {
        fillRect(painter, rect, colors::titleFill);
        titleBox.draw(painter, rect.topLeft() + QPointF(12, 9 + (content - titleBox.height()) / 2));
        const QPointF right(rect.right() - 12 - rightWidth,
                            rect.top() + 9 + (content - rightHeight) / 2);
        numberBox.draw(painter, right);
        dateBox.draw(painter, right + QPointF(0, numberBox.height()));
    });
}

// Client and vehicle stand in two boxes of equal width. Each box first gives its content width,
// its rows are laid out to that, and their total height goes back through setContent before the
// flow asks for the box's height.
void ProtocolDocument::addParties()
{
    const double column = (width() - 12) / 2;
    // Shared ownership lets the painter callback keep the box after this method has returned.
    auto client = std::make_shared<LabelledBox>(QStringLiteral("Klient"), column, device_);
    std::vector<LabelValueRow> clientRows;
    // The name row is added even when the name is empty; the rows after it appear only when
    // filled.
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
    // The position is a copy, so moving it down row by row does not affect the caller.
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
    // The plate is part of the height whether or not rows follow. The 6 below it must match the
    // step in the callback.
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

    // The taller box sets the height of the row; both are drawn from its top edge.
    flow_.add(std::max(client->height(), vehicle->height()),
              [client, vehicle, column](QPainter& painter, const QRectF& rect) {
                  client->draw(painter, rect.topLeft());
                  vehicle->draw(painter, rect.topLeft() + QPointF(column + 12, 0));
              });
}

namespace {

// Only a missing value becomes a dash; a mileage of 0 is printed as 0 km.
QString mileageText(const std::optional<qint64>& km)
{
    return km ? QString::number(*km) + QStringLiteral(" km") : QStringLiteral("—");
}

QString fuelText(const std::optional<QString>& fuel)
{
    return isFilled(fuel) ? *fuel : QStringLiteral("—");
}

// "12500 km → 12840 km (+340 km)", as the signature step showed it; a number
// and its unit never part at a line break.
QString mileageChange(const std::optional<qint64>& issued, const std::optional<qint64>& returned)
{
    // U+00A0 is the no-break space. The spaces around the arrow are ordinary ones, so a long text
    // can still wrap there.
    const QChar glue(0x00A0);
    const auto km = [glue](const std::optional<qint64>& value) {
        return value ? QString::number(*value) + glue + QStringLiteral("km") : QStringLiteral("—");
    };
    QString text = km(issued) + QStringLiteral(" → ") + km(returned);
    // The difference needs both readings. Only the plus is added by hand, since QString::number
    // writes the minus itself: 12500 to 12400 gives -100, and equal readings give the words for no
    // change.
    if (issued && returned) {
        const qint64 difference = *returned - *issued;
        text += difference == 0
                    ? QStringLiteral(" (bez") + glue + QStringLiteral("zmian)")
                    : QStringLiteral(" (") + (difference > 0 ? QStringLiteral("+") : QString()) +
                          QString::number(difference) + glue + QStringLiteral("km)");
    }
    return text;
}

QString fuelChange(const std::optional<QString>& issued, const std::optional<QString>& returned)
{
    QString text = fuelText(issued) + QStringLiteral(" → ") + fuelText(returned);
    // Levels count as unchanged only when both are filled and their texts are identical. Two
    // missing levels show two dashes with no remark.
    if (isFilled(issued) && isFilled(returned) && *issued == *returned) {
        text += QStringLiteral(" (bez zmian)");
    }
    return text;
}

// Zero has a word of its own; other counts take one of three Polish forms, for example 1 nowe
// uszkodzenie, 2 nowe uszkodzenia, 5 nowych uszkodzeń.
QString newDamageText(size_t count)
{
    if (count == 0) {
        return QStringLiteral("brak");
    }
    const auto n = static_cast<qint64>(count);
    return QString::number(n) + QLatin1Char(' ') +
           store::polishPlural(n, QStringLiteral("nowe uszkodzenie"),
                               QStringLiteral("nowe uszkodzenia"),
                               QStringLiteral("nowych uszkodzeń"));
}

}  // namespace

void ProtocolDocument::addVehicleState()
{
    const store::Protocol& protocol = data_.protocol;
    const std::optional<store::Protocol>& issue = data_.issueProtocol;
    // A return without its handover protocol falls back to the plain layout. Every access through
    // issue below relies on this flag.
    const bool compared = protocol.kind() == store::ProtocolKind::return_ && issue.has_value();
    // The return was agreed at the handover; the return's own row keeps no date of it.
    const std::optional<store::DateTime> agreed =
        compared ? issue->expectedReturnAt() : protocol.expectedReturnAt();
    const QString expected =
        agreed ? localText(*agreed, QStringLiteral("d MMMM yyyy")) : QStringLiteral("nieustalony");
    // A return states the handover's values beside its own, in two columns.
    auto box = std::make_shared<LabelledBox>(
        compared ? QStringLiteral("Stan pojazdu: wydanie → zwrot") : QStringLiteral("Stan pojazdu"),
        width(), device_);
    // Four cells in two columns make two rows for a comparison; otherwise three cells fill one
    // row.
    const size_t columns = compared ? 2 : 3;
    // Cells are placed at this full width but laid out 6 narrower, which leaves a space between
    // neighbours.
    const double cell = box->contentWidth() / static_cast<double>(columns);
    std::vector<LabelValueRow> cells;
    if (compared) {
        cells.emplace_back(QStringLiteral("Przebieg"),
                           mileageChange(issue->mileageKm(), protocol.mileageKm()), cell - 6,
                           device_);
        cells.emplace_back(QStringLiteral("Poziom paliwa"),
                           fuelChange(issue->fuelLevel(), protocol.fuelLevel()), cell - 6, device_);
        // Counts the protocol's own markers; those taken over from the handover are kept in
        // issueMarkers and are not included.
        cells.emplace_back(QStringLiteral("Nowe uszkodzenia"), newDamageText(data_.markers.size()),
                           cell - 6, device_);
        cells.emplace_back(QStringLiteral("Umówiony zwrot"), expected, cell - 6, device_);
    } else {
        cells.emplace_back(QStringLiteral("Przebieg"), mileageText(protocol.mileageKm()), cell - 6,
                           device_);
        cells.emplace_back(QStringLiteral("Poziom paliwa"), fuelText(protocol.fuelLevel()),
                           cell - 6, device_);
        cells.emplace_back(QStringLiteral("Umówiony zwrot"), expected, cell - 6, device_);
    }
    // Rows of `columns` cells, each row as high as its highest cell.
    std::vector<double> rowHeights;
    // With two columns and cell heights of 20, 30, 25 and 15 the rows become 30 and 25, so the
    // content is 55 high.
    for (size_t i = 0; i < cells.size(); i += columns) {
        double height = 0;
        for (size_t j = i; j < std::min(cells.size(), i + columns); ++j) {
            height = std::max(height, cells[j].height());
        }
        rowHeights.push_back(height);
    }
    double height = 0;
    for (const double row : rowHeights) {
        height += row;
    }
    box->setContent(height, [cells, cell, columns, rowHeights](QPainter& painter, QPointF at) {
        double y = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            const size_t row = i / columns;
            const size_t column = i % columns;
            cells[i].draw(painter, at + QPointF(static_cast<double>(column) * cell, y));
            // Moves down only after the last cell of a row. The second condition also closes a
            // last row that is not full.
            if (column == columns - 1 || i + 1 == cells.size()) {
                y += rowHeights[row];
            }
        }
    });
    flow_.add(box->height(),
              [box](QPainter& painter, const QRectF& rect) { box->draw(painter, rect.topLeft()); });
}

// The box is opened in the flow instead of being built as a LabelledBox, because the paragraph
// inside is added line by line and may run on to another page. It takes its frame, padding and
// label gap from LabelledBox to look the same.
void ProtocolDocument::addTextSection(const QString& label, const QString& text)
{
    flow_.beginBox(PdfFlow::BoxStyle{colors::rule, LabelledBox::kFrame, LabelledBox::kPadding});
    // The width is read after beginBox, so that the title is laid out for the inside of the box.
    const TextBox title(label.toUpper(), kBoxLabelStyle, flow_.currentWidth(), device_);
    flow_.add(title.height(), [title](QPainter& painter, const QRectF& rect) {
        title.draw(painter, rect.topLeft());
    });
    flow_.keepWithNext();
    // An item with no painter serves as the gap. Asking to keep it with the next one as well links
    // the title through the gap to the first line of text.
    flow_.add(LabelledBox::kLabelGap, {});
    flow_.keepWithNext();
    addParagraph(limitPdfLongText(text), TextStyle{10, false, colors::text});
    // Closes the box opened above; content added after this stands outside the frame.
    flow_.endBox();
}

// Two equal columns 24 apart, each with a signing area, a line and a caption. Only the client's
// side receives a picture; the issuer's area stays blank.
void ProtocolDocument::addSignatureRow()
{
    constexpr double kArea = 56;
    const double column = (width() - 24) / 2;
    const TextStyle captionStyle{8, false, colors::muted};
    const TextBox issuer(QStringLiteral("Podpis wydającego"), captionStyle, column, device_);
    const TextBox client(QStringLiteral("Podpis klienta"), captionStyle, column, device_);
    // If no picture can be decoded the value is empty, and the client's side shows just the line
    // and caption.
    const std::optional<QImage> signature = decodePdfImage(data_.signaturePng);
    // 56 for the area, 0.8 for the line and 3 of space make 59.8, plus the higher caption. drawBox
    // uses the same parts to place the caption.
    const double height = kArea + 0.8 + 3 + std::max(issuer.height(), client.height());
    auto drawBox = [column](QPainter& painter, QPointF at, const TextBox& caption,
                            const std::optional<QImage>& image) {
        if (image) {
            const QRectF area(at, QSizeF(column, kArea));
            QRectF fitted = fittedRect(QSizeF(image->size()), area);
            // A wide, low signature fills the width but not the height; moving it down makes it
            // rest on the line instead of floating in the middle.
            fitted.moveBottom(area.bottom());
            painter.drawImage(fitted, *image);
        }
        horizontalRule(painter, at.x(), at.x() + column, at.y() + kArea, colors::text, 0.8);
        caption.draw(painter, at + QPointF(0, kArea + 0.8 + 3));
    };
    flow_.add(height, [=](QPainter& painter, const QRectF& rect) {
        // Holds the bottom edge of the row. Both calls subtract the height again and so start at
        // the top of the rectangle.
        const double captionTop = rect.top() + height;
        drawBox(painter, QPointF(rect.left(), captionTop - height), issuer, std::nullopt);
        drawBox(painter, QPointF(rect.left() + column + 24, captionTop - height), client,
                signature);
    });
}

}  // namespace welmora::protocols::pdf
