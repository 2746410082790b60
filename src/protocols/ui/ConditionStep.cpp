/*
 * Builds one scrolling page of cards from a snapshot of the wizard's values and turns later edits
 * into signals. The main constructor chooses the sections from isReturn, the loaded issue and the
 * draft id; the card builders create the fields and keep them in members, and the fields are
 * connected only after that. The constructor taking a context delegates to it and then connects
 * the signals to the state. Data therefore goes in once, at construction, and comes out through
 * the signals; a later change of the state does not refresh the page.
 */
#include "protocols/ui/ConditionStep.h"

#include "protocols/core/ProtocolWizardState.h"
#include "protocols/ui/DamageMapPanel.h"
#include "protocols/ui/EquipmentSection.h"
#include "protocols/ui/FuelLevelSelector.h"
#include "protocols/ui/ReturnDateChooser.h"
#include "protocols/ui/StepScrollPage.h"
#include "protocols/ui/WizardStepContext.h"
#include "services/AppServices.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace theme = views::theme;
namespace colors = views::theme::colors;
using views::icons::Glyph;

namespace {

constexpr int kMargin = 32;
constexpr int kMaxWidth = 900;

// Stacks the children from top to bottom in the order given. The layout makes them children of the
// body widget, so callers can create them without a parent.
QWidget* card(std::initializer_list<QWidget*> children, QWidget* parent)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (QWidget* child : children) {
        column->addWidget(child);
    }
    auto* surface = new views::SurfaceCard(body, 20);
    // A provisional parent: when the constructor adds the card to the page's column, the layout
    // moves it to the page's content widget.
    surface->setParent(parent);
    return surface;
}

QWidget* caption(const QString& text, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel* label = theme::makeLabel(text, theme::TextRole::labelSmall, box);
    // Ties the caption to its field, so assistive technology can name the field by it.
    label->setBuddy(field);
    column->addWidget(label);
    column->addWidget(field);
    return box;
}

// The mileage field with "km" inside at its end.
QLineEdit* makeMileageField(const QString& text, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QStringLiteral("mileageField"));
    field->setPlaceholderText(QStringLiteral("Wpisz przebieg"));
    field->setAccessibleName(QStringLiteral("Przebieg (km)"));
    // Only a hint for on-screen keyboards. It does not validate, so the text reported by
    // mileageEdited may hold other characters.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setMaximumWidth(320);
    auto* suffix = theme::makeLabel(QStringLiteral("km"), theme::TextRole::bodyMedium, field);
    theme::setTone(suffix, "muted");
    // A click on the suffix reaches the field underneath and places the cursor there.
    suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
    const int suffixWidth = suffix->sizeHint().width();
    // Keeps a long number from running under the suffix.
    field->setTextMargins(0, 0, suffixWidth + 8, 0);
    suffix->setObjectName(QStringLiteral("mileageSuffix"));
    // Placed at the right edge whenever the field is resized.
    class Placer : public QObject {
    public:
        // Owned by the field it watches, so it is destroyed together with it.
        Placer(QLabel* label, QLineEdit* owner) : QObject(owner), label_(label) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize) {
                auto* f = static_cast<QWidget*>(watched);
                const QSize hint = label_->sizeHint();
                // Twelve pixels from the right edge and centred vertically. For a field of 320 ×
                // 40 and a label of 20 × 16 that is x = 320 - 20 - 12 = 288 and y = (40 - 16) / 2
                // = 12.
                label_->setGeometry(f->width() - hint.width() - 12,
                                    (f->height() - hint.height()) / 2, hint.width(), hint.height());
            }
            // The event is only observed; the field must still handle its own resize.
            return false;
        }

    private:
        QLabel* label_;
    };
    field->installEventFilter(new Placer(suffix, field));
    return field;
}

}  // namespace

void ConditionStep::focusEntry()
{
    // conditionCard() runs for handovers and returns alike, so the field exists once the
    // constructor is done.
    mileage_->setFocus(Qt::OtherFocusReason);
}

QPlainTextEdit* makeNotesField(const QString& text, const QString& placeholder, int lines,
                               QWidget* parent)
{
    auto* field = new QPlainTextEdit(text, parent);
    field->setPlaceholderText(placeholder);
    // Tab moves on to the next field instead of inserting a tab character, which keeps the form
    // usable from the keyboard.
    field->setTabChangesFocus(true);
    const QFontMetrics fm(field->font());
    // Text lines plus the document's margin above and below plus 16 for the frame and padding.
    // With a line spacing of 18, three lines and a margin of 4 this gives 54 + 8 + 16 = 78. The
    // font is read once, so a later font change does not alter the height.
    const int height =
        fm.lineSpacing() * lines + 2 * static_cast<int>(field->document()->documentMargin()) + 16;
    field->setFixedHeight(height);
    return field;
}

ConditionStep::ConditionStep(services::AppServices& services, ConditionStepInputs inputs,
                             QWidget* parent)
    : QWidget(parent), services_(services), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("conditionStep"));
    QVBoxLayout* column = makeStepScrollPage(this);
    QWidget* content = column->parentWidget();
    const bool isReturn = inputs_.isReturn;
    // A return whose handover is not in the inputs simply starts without the summary.
    if (isReturn && inputs_.issue) {
        column->addWidget(issueSummary(*inputs_.issue));
        column->addSpacing(12);
    }
    column->addWidget(new views::SectionTitle(
        isReturn ? QStringLiteral("Stan przy zwrocie") : QStringLiteral("Stan przy wydaniu"),
        nullptr, content));
    column->addWidget(conditionCard());
    // Only a handover agrees on a return date. For a return returnDate_ stays null, and so does
    // the result of returnDateChooser().
    if (!isReturn) {
        column->addSpacing(12);
        column->addWidget(
            new views::SectionTitle(QStringLiteral("Umówiony termin zwrotu"), nullptr, content));
        column->addWidget(returnDateCard());
    }
    // damageMapCard() dereferences the draft id, so this check is its precondition. Without a
    // draft damageMap() returns null.
    if (inputs_.draftId) {
        column->addSpacing(12);
        column->addWidget(
            new views::SectionTitle(isReturn ? QStringLiteral("Schemat uszkodzeń przy zwrocie")
                                             : QStringLiteral("Schemat uszkodzeń przy wydaniu"),
                                    nullptr, content));
        column->addWidget(damageMapCard());
    }
    column->addSpacing(12);
    column->addWidget(new views::SectionTitle(QStringLiteral("Uwagi opisowe"), nullptr, content));
    column->addWidget(notesCard());

    // Connected after the fields have received their initial text, so filling them reports
    // nothing. textChanged, unlike textEdited, also fires when code sets the text, which matters
    // for the hidden fuel field.
    connect(mileage_, &QLineEdit::textChanged, this, &ConditionStep::mileageEdited);
    connect(fuel_, &QLineEdit::textChanged, this, &ConditionStep::fuelEdited);
    // This signal of QPlainTextEdit carries no text, so the lambda reads it from the field.
    connect(equipment_, &QPlainTextEdit::textChanged, this,
            [this] { emit equipmentEdited(equipment_->toPlainText()); });
    connect(damageNotes_, &QPlainTextEdit::textChanged, this,
            [this] { emit damageNotesEdited(damageNotes_->toPlainText()); });
}

namespace {

// Copies the state's current values. The draft and the vehicle may be missing; their id and
// registration then stay empty optionals, which the step reads as "not there yet".
ConditionStepInputs inputsOf(const ProtocolWizardState& state)
{
    ConditionStepInputs inputs;
    inputs.isReturn = state.isReturn();
    inputs.issue = state.issue();
    if (state.draft()) {
        inputs.draftId = state.draft()->id();
    }
    inputs.issueMarkers = state.issueMarkers();
    if (state.vehicle()) {
        inputs.registration = state.vehicle()->registrationNumber();
    }
    inputs.expectedReturn = state.expectedReturn();
    inputs.mileage = state.mileageText();
    inputs.fuel = state.fuelText();
    inputs.equipment = state.equipmentText();
    inputs.damageNotes = state.damageNotesText();
    return inputs;
}

}  // namespace

// The delegated constructor has finished before these connections are made, so building the page
// cannot write back into the state. Qt drops the connections when either the step or the state is
// destroyed.
ConditionStep::ConditionStep(const WizardStepContext& context, QWidget* parent)
    : ConditionStep(context.services, inputsOf(context.state), parent)
{
    ProtocolWizardState* state = &context.state;
    connect(this, &ConditionStep::mileageEdited, state, &ProtocolWizardState::setMileageText);
    connect(this, &ConditionStep::fuelEdited, state, &ProtocolWizardState::setFuelText);
    connect(this, &ConditionStep::equipmentEdited, state, &ProtocolWizardState::setEquipmentText);
    connect(this, &ConditionStep::damageNotesEdited, state,
            &ProtocolWizardState::setDamageNotesText);
    connect(this, &ConditionStep::expectedReturnChosen, state,
            &ProtocolWizardState::setExpectedReturn);
}

QWidget* ConditionStep::issueSummary(const store::Protocol& issue)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new views::SectionHeader(
        Glyph::history,
        QStringLiteral("Stan przy wydaniu (") + issue.documentNumber() + QLatin1Char(')')));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // A value the handover did not record is shown as a dash, so a missing mileage reads
    // "Przebieg: — km" and is not mistaken for 0.
    const QString mileage =
        issue.mileageKm() ? QString::number(*issue.mileageKm()) : QStringLiteral("—");
    auto* mileageChip =
        new views::PillChip(QStringLiteral("Przebieg: ") + mileage + QStringLiteral(" km"));
    mileageChip->setObjectName(QStringLiteral("issueMileageChip"));
    chips->addWidget(mileageChip);
    auto* fuelChip = new views::PillChip(QStringLiteral("Paliwo: ") +
                                         issue.fuelLevel().value_or(QStringLiteral("—")));
    fuelChip->setObjectName(QStringLiteral("issueFuelChip"));
    chips->addWidget(fuelChip);
    chips->addStretch(1);
    column->addLayout(chips);
    auto* surface = new views::SurfaceCard(body, 20);
    surface->setObjectName(QStringLiteral("issueSummaryCard"));
    return surface;
}

QWidget* ConditionStep::conditionCard()
{
    mileage_ = makeMileageField(inputs_.mileage, nullptr);
    fuel_ = new QLineEdit(inputs_.fuel, this);
    fuel_->setObjectName(QStringLiteral("fuelField"));
    // The field is never shown or put in a layout. It is handed to FuelLevelSelector, and a change
    // of its text goes out as fuelEdited.
    fuel_->hide();
    fuelSelector_ = new FuelLevelSelector(fuel_);
    equipment_ =
        makeNotesField(inputs_.equipment,
                       QStringLiteral("Trójkąt, gaśnica, koło zapasowe, apteczka, dokumenty…"), 3);
    equipment_->setObjectName(QStringLiteral("equipmentField"));
    // The section gets the notes field, and only the section is added to the card below.
    equipmentSection_ = new EquipmentSection(equipment_);
    return card({new views::SectionHeader(Glyph::speedometer, QStringLiteral("Przebieg i paliwo"),
                                          QStringLiteral("Odczytaj bezpośrednio z pojazdu.")),
                 caption(QStringLiteral("PRZEBIEG (KM)"), mileage_, nullptr), fuelSelector_,
                 theme::makeDivider(), equipmentSection_},
                this);
}

QWidget* ConditionStep::returnDateCard()
{
    returnDate_ = new ReturnDateChooser(services_.clock, inputs_.expectedReturn);
    connect(returnDate_, &ReturnDateChooser::chosen, this,
            [this](std::optional<store::DateTime> expected) {
                // The step's own copy follows the choice before listeners hear of it. An empty
                // optional is passed on like a date, so clearing the date also reaches the state.
                inputs_.expectedReturn = expected;
                emit expectedReturnChosen(expected);
            });
    return card({new views::SectionHeader(Glyph::calendarClock, QStringLiteral("Kiedy wraca"),
                                          QStringLiteral("Opcjonalne — możesz uzupełnić później.")),
                 returnDate_},
                this);
}

QWidget* ConditionStep::damageMapCard()
{
    // Stays empty for a handover, which has no earlier state to compare with, and for a return
    // without its issue. For document number 12 it reads "Było przy wydaniu (12)".
    std::optional<QString> legend;
    if (inputs_.isReturn && inputs_.issue) {
        legend = QStringLiteral("Było przy wydaniu (") + inputs_.issue->documentNumber() +
                 QLatin1Char(')');
    }
    damageMap_ = new DamageMapPanel(services_, *inputs_.draftId, inputs_.issueMarkers, legend,
                                    inputs_.registration);
    return card(
        {new views::SectionHeader(
             Glyph::vehicles, QStringLiteral("Zaznacz uszkodzenia na schemacie"),
             QStringLiteral("Dotknij miejsca na rysunku albo wybierz z listy poniżej — to główny "
                            "dowód, do którego wrócicie przy zwrocie pojazdu.")),
         damageMap_},
        this);
}

QWidget* ConditionStep::notesCard()
{
    // The same field serves both kinds of protocol; only the placeholder and the label change. A
    // handover asks for existing damage, a return for what is new since then.
    const bool isReturn = inputs_.isReturn;
    damageNotes_ = makeNotesField(
        inputs_.damageNotes,
        isReturn
            ? QStringLiteral("Opisz różnice względem stanu przy wydaniu…")
            : QStringLiteral("Rysy, wgniecenia, odpryski — opisz je teraz, żeby nie było sporu "
                             "przy zwrocie…"),
        4);
    damageNotes_->setObjectName(QStringLiteral("damageNotesField"));
    const QString label = isReturn ? QStringLiteral("Nowe uszkodzenia i uwagi")
                                   : QStringLiteral("Istniejące uszkodzenia i uwagi");
    // The visible label is not made the field's buddy, so the field gets the same text as its
    // accessible name.
    damageNotes_->setAccessibleName(label);
    QLabel* fieldLabel = theme::makeLabel(label, theme::TextRole::bodySmall);
    fieldLabel->setObjectName(QStringLiteral("damageNotesLabel"));
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(fieldLabel);
    column->addWidget(damageNotes_);
    return card(
        {new views::SectionHeader(Glyph::edit, QStringLiteral("Dodatkowe uwagi"),
                                  QStringLiteral("Cokolwiek, czego nie widać na schemacie.")),
         box},
        this);
}

}  // namespace welmora::protocols
