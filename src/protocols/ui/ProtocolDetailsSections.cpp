/*
 * Turns protocol records that are already loaded into widgets: the integrity box, the client and
 * vehicle cards, the state card and the evidence sections. The make functions return a widget
 * without a parent, which the caller has to place in a layout or own, while addEvidenceSections
 * appends straight to the caller's column. For photos one of two forms is chosen: a plain grid, or
 * a comparison when data.related is set. Both build their tiles first and then go over them again
 * to badge the photos whose file check failed. No state is kept between calls, so a redraw builds
 * the widgets afresh.
 */
#include "protocols/ui/ProtocolDetailsSections.h"

#include "protocols/core/ProtocolDetailsRules.h"
#include "protocols/core/ProtocolListRules.h"
#include "protocols/core/pdf/PdfText.h"
#include "protocols/ui/DamageSchemaView.h"
#include "protocols/ui/PhotoComparison.h"
#include "protocols/ui/PhotoTile.h"
#include "services/AppServices.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/InitialsAvatar.h"
#include "views/widgets/LabelValueRow.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace {

using views::icons::Glyph;
using views::theme::TextRole;

const QColor kMuted(0x7C, 0x84, 0x96);
const QColor kAmendmentIcon(0xFB, 0xBF, 0x24);

// The rounded box of the integrity verdict, in its accent and fill.
class IntegrityBanner : public QWidget {
public:
    // Lays out the whole box at once. extraLines is a flat list read in twos, object name first
    // and text second. The look is kept as a member because paintEvent needs its colours later,
    // while the texts live on in their labels.
    IntegrityBanner(const IntegrityBannerLook& look, store::ProtocolIntegrityStatus status,
                    const QString& message, const QStringList& extraLines)
        : look_(look)
    {
        setObjectName(QStringLiteral("integrityBanner"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(12);
        // Two statuses have a glyph of their own; whatever else arrives falls through to the info
        // glyph, so the box is never without an icon.
        const Glyph glyph = status == store::ProtocolIntegrityStatus::valid      ? Glyph::shield
                            : status == store::ProtocolIntegrityStatus::tampered ? Glyph::error
                                                                                 : Glyph::info;
        // Aligned to the top so that the icon stays level with the title when a long message wraps
        // over several lines.
        row->addWidget(new views::IconView(glyph, look.accent, 20, this), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* title = new QLabel(look.title, this);
        title->setObjectName(QStringLiteral("integrityTitle"));
        // A QLabel guesses by default whether its text is rich text. Plain text is forced on each
        // label here, so a message or file name that holds markup is shown literally.
        title->setTextFormat(Qt::PlainText);
        title->setFont(views::theme::fontPx(14, 700));
        title->setWordWrap(true);
        auto* text = new QLabel(message, this);
        text->setObjectName(QStringLiteral("integrityMessage"));
        text->setTextFormat(Qt::PlainText);
        text->setFont(views::theme::fontPx(13));
        text->setWordWrap(true);
        // Collected so that the colouring loop below reaches the title, the message and the
        // further lines alike.
        std::vector<QLabel*> labels{title, text};
        texts->addWidget(title);
        texts->addWidget(text);
        // Each further line: an object name and its text.
        for (qsizetype i = 0; i + 1 < extraLines.size(); i += 2) {
            // The loop needs i + 1 to be in range, so a name without a text is dropped: with five
            // entries i takes 0 and 2, and the fifth entry is never read.
            auto* line = new QLabel(extraLines[i + 1], this);
            line->setObjectName(extraLines[i]);
            line->setTextFormat(Qt::PlainText);
            line->setFont(views::theme::fontPx(13));
            line->setWordWrap(true);
            // Lets the user select and copy the line, which helps with a long signature.
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            texts->addWidget(line);
            labels.push_back(line);
        }
        // The accent goes into both the palette and a style sheet, because a style sheet colour
        // takes precedence over the palette when the label is drawn. name() gives the #rrggbb
        // form, so an alpha value in the accent would not reach the text.
        for (QLabel* label : labels) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, look.accent);
            label->setPalette(palette);
            label->setStyleSheet(QStringLiteral("color: %1;").arg(look.accent.name()));
        }
        // The stretch hands the texts all the width the icon leaves, which the wrapping labels
        // need.
        row->addLayout(texts, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // A one pixel pen is centred on its path. Inset by half a pixel, the edge of a 300 pixel
        // wide box runs from 0.5 to 299.5 and its stroke covers exactly 0 to 300; without the
        // inset half the stroke would be clipped.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(box, look_.fill);
        // The alpha is set on a copy, so look_ keeps its full accent for the next repaint.
        QColor edge = look_.accent;
        edge.setAlphaF(0.3);
        p.setPen(QPen(edge, 1));
        p.drawPath(box);
    }

private:
    IntegrityBannerLook look_;
};

// Makes a missing value and an empty one look the same to the rows that receive them.
QString textOf(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

// Starts a card with its header; the caller appends its rows to body() afterwards. The 10 pixels
// come on top of the row spacing of 6, so the header stands 16 above the first row. The card has
// no parent until the caller adds it to a layout.
views::SurfaceCard* cardWith(QWidget* header, const QString& objectName)
{
    auto* card = new views::SurfaceCard(nullptr, 20);
    card->setObjectName(objectName);
    card->body()->setSpacing(6);
    card->body()->addWidget(header);
    card->body()->addSpacing(10);
    return card;
}

// Sets the gap above the title but leaves the one below to the caller, since it differs: the
// comparison puts its note 2 pixels below, the other sections leave 12.
void addSectionTitle(QVBoxLayout* column, const QString& title, views::StatusPill* pill = nullptr)
{
    column->addSpacing(24);
    auto* section = new views::SectionTitle(title, pill);
    column->addWidget(section);
}

// Marks a photo tile whose file failed its check with a red badge over the
// picture; the tile itself stays as it is.
void markFailedTile(PhotoTile* tile, store::PhotoIntegrity integrity)
{
    if (integrity == store::PhotoIntegrity::ok) {
        return;
    }
    // The badge is a child of the tile but in no layout, so it is sized and placed by hand below.
    // The tile must not be on screen yet: a child added before its parent is shown appears with
    // it, while one added later would need its own show().
    auto* badge =
        new QLabel(integrity == store::PhotoIntegrity::missing ? QStringLiteral("BRAK PLIKU")
                                                               : QStringLiteral("PLIK ZMIENIONY"),
                   tile);
    badge->setObjectName(QStringLiteral("photoIntegrityBadge"));
    badge->setTextFormat(Qt::PlainText);
    badge->setFont(views::theme::fontPx(11, 700));
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: "
                                        "4px; padding: 2px 6px; }")
                             .arg(QColor(0xB3, 0x26, 0x1E).name()));
    // Comes after the font and the style sheet, because both the letter size and the padding count
    // towards the badge's size.
    badge->adjustSize();
    badge->move(6, 6);
    badge->raise();
    tile->setToolTip(integrity == store::PhotoIntegrity::missing
                         ? QStringLiteral("Pliku tego zdjęcia nie ma już na dysku.")
                         : QStringLiteral("Plik tego zdjęcia zmieniono po jego dodaniu."));
}

void markFailedTiles(QWidget* holder, const PhotoIntegrityReport& report)
{
    // Searches the whole subtree, so tiles nested deep inside a comparison are found as well as
    // those lying directly in a grid. The tiles must exist before this runs.
    for (PhotoTile* tile : holder->findChildren<PhotoTile*>()) {
        markFailedTile(tile, report.of(tile->photo().id()));
    }
}

// The title and its count appear even for an empty list, as "(0)", followed by a card that says
// there are no photos in place of the grid.
void addPhotoGrid(QVBoxLayout* column, const std::vector<store::Photo>& photos,
                  const PhotoIntegrityReport& integrity, services::AppServices& services)
{
    addSectionTitle(column, QStringLiteral("Dokumentacja fotograficzna (%1)").arg(photos.size()));
    column->addSpacing(12);
    if (photos.empty()) {
        auto* card = new views::SurfaceCard(nullptr, QMargins(20, 32, 20, 32));
        card->setObjectName(QStringLiteral("detailsNoPhotos"));
        card->body()->addWidget(
            new views::EmptyState(Glyph::image, QStringLiteral("Brak zdjęć"),
                                  QStringLiteral("Do tego protokołu nie dodano żadnych zdjęć.")),
            0, Qt::AlignHCenter);
        column->addWidget(card);
        return;
    }
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("detailsPhotoGrid"));
    auto* wrap = new views::WrapLayout(grid, 12, 12);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const store::Photo& photo : photos) {
        wrap->addWidget(new PhotoTile(photo, services, 132));
    }
    // Has to follow the loop: a tile added after this call would carry no badge.
    markFailedTiles(grid, integrity);
    column->addWidget(grid);
}

// Requires data.related to be set, as it is dereferenced without a check; addEvidenceSections
// tests it before calling. data.protocol is taken as the return and data.related as its handover,
// so for numbers A1 and A2 the title ends in "wydanie A1 → zwrot A2".
void addComparison(QVBoxLayout* column, const ProtocolDetailsData& data,
                   services::AppServices& services)
{
    auto* pill = new views::StatusPill(QStringLiteral("Kluczowy dowód"), store::StatusTone::info,
                                       Glyph::shield);
    addSectionTitle(column,
                    QStringLiteral("Porównanie: wydanie ") + data.related->documentNumber() +
                        QStringLiteral(" → zwrot ") + data.protocol.documentNumber(),
                    pill);
    column->addSpacing(2);
    QLabel* note = views::theme::makeLabel(
        QStringLiteral("Zestawienie stanu pojazdu przy wydaniu i zwrocie — na tym dowodzie opiera "
                       "się rozliczenie ewentualnych szkód."),
        TextRole::bodySmall);
    note->setWordWrap(true);
    views::theme::setTone(note, "muted");
    column->addWidget(note);
    column->addSpacing(12);
    // The order of the arguments matters: the handover's photos come first, the return's own
    // second, as in the title.
    auto* comparison = new PhotoComparison(data.relatedPhotos, data.photos, services);
    comparison->setObjectName(QStringLiteral("detailsComparison"));
    // The report holds the return's own photos only; the handover's are
    // measured on the handover's screen.
    markFailedTiles(comparison, data.photoIntegrity);
    column->addWidget(comparison);
}

QWidget* amendmentCard(const store::Amendment& amendment)
{
    auto* card = new views::SurfaceCard(nullptr, 16);
    card->setObjectName(QStringLiteral("amendmentCard"));
    // The layout adds no spacing of its own here, so the gaps in this card come from the explicit
    // addSpacing calls.
    card->body()->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(new views::IconView(Glyph::undo, kAmendmentIcon, 17));
    top->addSpacing(8);
    QLabel* person = views::theme::makeLabel(amendment.changedByName(), TextRole::titleMedium);
    person->setObjectName(QStringLiteral("amendmentPersonName"));
    top->addWidget(person);
    // Takes up the free width between name and time, which pushes the time to the right edge.
    top->addStretch(1);
    QLabel* when =
        views::theme::makeLabel(shortDateTime(amendment.createdAt()), TextRole::bodySmall);
    views::theme::setTone(when, "muted");
    top->addWidget(when);
    card->body()->addLayout(top);
    card->body()->addSpacing(8);
    card->body()->addWidget(new views::LabelValueRow(QStringLiteral("Powód"), amendment.reason()));
    card->body()->addWidget(
        new views::LabelValueRow(QStringLiteral("Zmiana"), amendment.changesDescription()));
    return card;
}

}  // namespace

// Returns null when the status has no look, so the caller must test the result before adding it to
// a layout.
QWidget* makeIntegrityBanner(const store::IntegrityReport& report, const QStringList& failedPhotos)
{
    const std::optional<IntegrityBannerLook> look = integrityBannerLook(report.status);
    if (!look) {
        return nullptr;
    }
    QStringList extra;
    // Name and text are appended together to keep the list in pairs for the banner. Two failed
    // photos A and B end the line as "A; B."; with none the line is left out.
    if (!failedPhotos.isEmpty()) {
        extra << QStringLiteral("integrityPhotos")
              << QStringLiteral("Zdjęcia niezgodne z zapisanymi plikami: ") +
                     failedPhotos.join(QStringLiteral("; ")) + QLatin1Char('.');
    }
    // The signature is formatted from the first payload hash of the report; a report without one
    // simply gets no such line.
    if (report.firstPayloadHash) {
        extra << QStringLiteral("integritySignature")
              << QStringLiteral("Sygnatura treści (jak na wydruku PDF): ") +
                     formatContentSignature(*report.firstPayloadHash);
    }
    return new IntegrityBanner(*look, report.status, report.message, extra);
}

QWidget* makePartiesRow(const store::Client& client, const store::Vehicle& vehicle)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    views::SurfaceCard* clientCard =
        cardWith(new views::SectionHeader(Glyph::person, QStringLiteral("Klient"), QString(),
                                          new views::InitialsAvatar(client.fullName(), 30)),
                 QStringLiteral("detailsClientCard"));
    clientCard->body()->addWidget(
        new views::LabelValueRow(QStringLiteral("Imię i nazwisko"), client.fullName()));
    clientCard->body()->addWidget(
        new views::LabelValueRow(QStringLiteral("Telefon"), textOf(client.phone()), true));
    clientCard->body()->addWidget(
        new views::LabelValueRow(QStringLiteral("E-mail"), textOf(client.email()), true));
    clientCard->body()->addWidget(new views::LabelValueRow(
        QStringLiteral("Dokument"), textOf(client.idDocumentNumber()), true));
    // Both cards are added with stretch 1 and so share the width equally. The top alignment leaves
    // each at its own height instead of pulling the shorter one down to match the other.
    layout->addWidget(clientCard, 1, Qt::AlignTop);

    views::SurfaceCard* vehicleCard =
        cardWith(new views::SectionHeader(
                     Glyph::vehicles, QStringLiteral("Pojazd"), QString(),
                     new views::RegistrationPlateBadge(vehicle.registrationNumber(), true)),
                 QStringLiteral("detailsVehicleCard"));
    // Trimming removes the joining space when one half is missing: a model alone loses the leading
    // space, and with neither value the lone space becomes an empty string.
    const QString makeModel =
        (textOf(vehicle.make()) + QLatin1Char(' ') + textOf(vehicle.model())).trimmed();
    vehicleCard->body()->addWidget(
        new views::LabelValueRow(QStringLiteral("Marka i model"), makeModel));
    vehicleCard->body()->addWidget(
        new views::LabelValueRow(QStringLiteral("VIN"), textOf(vehicle.vin()), true));
    // An unknown year is passed on as empty text rather than as a number such as 0.
    vehicleCard->body()->addWidget(new views::LabelValueRow(
        QStringLiteral("Rok produkcji"),
        vehicle.productionYear() ? QString::number(*vehicle.productionYear()) : QString()));
    layout->addWidget(vehicleCard, 1, Qt::AlignTop);
    return row;
}

QWidget* makeStateCard(const store::Protocol& protocol)
{
    views::SurfaceCard* card =
        cardWith(new views::SectionHeader(Glyph::speedometer, QStringLiteral("Stan pojazdu")),
                 QStringLiteral("detailsStateCard"));
    auto* halves = new QHBoxLayout;
    halves->setSpacing(16);
    halves->addWidget(
        new views::LabelValueRow(QStringLiteral("Przebieg"), mileageText(protocol.mileageKm())), 1);
    halves->addWidget(
        new views::LabelValueRow(QStringLiteral("Poziom paliwa"), textOf(protocol.fuelLevel())), 1);
    card->body()->addLayout(halves);
    const std::pair<QString, std::optional<QString>> notes[] = {
        {QStringLiteral("Wyposażenie"), protocol.equipmentNotes()},
        {QStringLiteral("Uszkodzenia"), protocol.damageNotes()},
    };
    for (const auto& [label, text] : notes) {
        // Missing and empty notes are skipped along with their gap, unlike the fuel level above,
        // whose row is added even without a value.
        if (text && !text->isEmpty()) {
            card->body()->addSpacing(2);
            card->body()->addWidget(new views::LabelValueRow(label, *text));
        }
    }
    card->body()->addSpacing(2);
    card->body()->addWidget(
        new views::LabelValueRow(QStringLiteral("Utworzono"), shortDateTime(protocol.createdAt())));
    // Both conditions are needed: a draft shows no closing time even if one is stored, and a
    // closed protocol without a stored time must not have its empty optional read.
    if (protocol.status() != store::ProtocolStatus::draft && protocol.finalizedAt()) {
        card->body()->addWidget(new views::LabelValueRow(QStringLiteral("Zamknięto"),
                                                         shortDateTime(*protocol.finalizedAt())));
    }
    return card;
}

// Appends in a fixed order: schema, photos, amendments. The schema and the amendments disappear
// together with their titles when there is nothing to show, while a photo section is added in
// either case.
void addEvidenceSections(QVBoxLayout* column, const ProtocolDetailsData& data,
                         services::AppServices& services)
{
    // Markers on either side are enough, so a return with no markers of its own still shows those
    // of its handover.
    if (!data.markers.empty() || !data.relatedMarkers.empty()) {
        addSectionTitle(column, QStringLiteral("Schemat uszkodzeń"));
        column->addSpacing(12);
        auto* card = new views::SurfaceCard(nullptr, 20);
        card->setObjectName(QStringLiteral("detailsSchemaCard"));
        // Stays unset when there is no related protocol, as there is then no handover number to
        // name.
        std::optional<QString> legend;
        if (data.related) {
            legend = QStringLiteral("Było przy wydaniu (") + data.related->documentNumber() +
                     QStringLiteral(")");
        }
        auto* schema = new DamageSchemaView(data.markers, data.relatedMarkers, legend,
                                            data.vehicle.registrationNumber());
        schema->setObjectName(QStringLiteral("detailsSchema"));
        card->body()->addWidget(schema);
        column->addWidget(card);
    }
    // The presence of the related protocol decides, not the kind of this one: a return loaded
    // without its handover falls back to the plain grid.
    if (data.related) {
        addComparison(column, data, services);
    } else {
        addPhotoGrid(column, data.photos, data.photoIntegrity, services);
    }
    if (!data.amendments.empty()) {
        addSectionTitle(column, QStringLiteral("Korekty (%1)").arg(data.amendments.size()));
        column->addSpacing(12);
        for (const store::Amendment& amendment : data.amendments) {
            column->addWidget(amendmentCard(amendment));
            column->addSpacing(8);
        }
    }
}

}  // namespace welmora::protocols
