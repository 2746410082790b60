/*
 * Runs the company profile form: builds the fields, checks what is typed, and loads, saves or
 * discards the values as one set. Each text change ends in refresh(), which updates errors,
 * counters and the logo and emits stateChanged. A set of values travels as FormValues: valuesOf
 * makes it from a stored row, applyValues puts it into the widgets, and currentValues reads it
 * back for comparison with remembered_. saveCompany takes such a snapshot, waits for the write and
 * then moves remembered_ forward, while discardChanges returns to it.
 */
#include "settings/ui/CompanyTab.h"

#include "services/AppServices.h"
#include "settings/core/CompanyProfileRules.h"
#include "settings/ui/FooterEdit.h"
#include "settings/ui/SettingsSections.h"
#include "settings/ui/SettingsText.h"
#include "store/records/Domain.h"
#include "store/records/ErrorText.h"
#include "store/records/Records.h"
#include "store/records/UserErrorText.h"
#include "views/async/Spawn.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::settings {

using views::icons::Glyph;
using views::theme::TextRole;

namespace {

const QString kNameMissing = QStringLiteral("Podaj nazwę firmy przed zapisem.");
const QString kFixErrors = QStringLiteral("Popraw zaznaczone błędy przed zapisem.");
const QString kSaved = QStringLiteral("Dane firmy zapisane.");
const QString kSaveFailed = QStringLiteral("Nie udało się zapisać danych firmy: ");
const QString kTaxIdError = QStringLiteral("10 cyfr, np. 123-456-32-18");
const QString kEmailError = QStringLiteral("Nieprawidłowy adres e-mail");
const QString kWebsiteError = QStringLiteral("Nieprawidłowy adres strony");

}  // namespace

CompanyTab::CompanyTab(services::AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("companyTab"));
    views::SurfaceCard* form = buildFieldsCard();
    views::SurfaceCard* logo = buildLogoCard();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollingColumn({section(QStringLiteral("Dane firmy na protokole"), form),
                                       section(QStringLiteral("Logo na protokole"), logo)},
                                      QStringLiteral("companyColumn")));
    // Comes after both cards are built, because refresh() uses the inputs, counters and logo
    // widgets unchecked. It also gives the counters and the logo title their first texts.
    refresh();
}

CompanyTab::~CompanyTab() = default;

views::SurfaceCard* CompanyTab::buildFieldsCard()
{
    // Makes a line edit that calls refresh() on each text change. With a maxLength of 0 no limit
    // is set here and Qt's default of 32767 characters stays.
    auto lineEdit = [this](const char* name, const QString& hint, int maxLength) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(hint);
        if (maxLength > 0) {
            edit->setMaxLength(maxLength);
        }
        connect(edit, &QLineEdit::textChanged, this, [this] { refresh(); });
        return edit;
    };

    auto* form = card();
    form->body()->addWidget(
        new views::SectionHeader(Glyph::company, QStringLiteral("Dane firmy"),
                                 QStringLiteral("Trafiają do nagłówka każdego protokołu.")));
    auto* fieldsBox = new QWidget;
    auto* fieldsLayout = new QVBoxLayout(fieldsBox);
    fieldsLayout->setContentsMargins(0, 4, 0, 0);
    fieldsLayout->setSpacing(14);
    fieldsLayout->addWidget(
        buildField(kName, QStringLiteral("Nazwa firmy (wymagana)"),
                   lineEdit("companyNameEdit", QStringLiteral("np. Auto-Serwis Brzozal sp. z o.o."),
                            kMaxCompanyNameLength),
                   QString(), kMaxCompanyNameLength));
    fieldsLayout->addWidget(
        buildField(kAddress, QStringLiteral("Adres"),
                   lineEdit("addressEdit", QStringLiteral("ul. Przykładowa 1, 00-001 Miasto"), 0),
                   QString(), 0));
    // Three fields of equal width in one row. Top alignment keeps their inputs level although the
    // phone, with neither error text nor limit, has no footer row and a shorter box.
    auto* thirds = new QHBoxLayout;
    thirds->setSpacing(16);
    thirds->addWidget(buildField(kTaxId, QStringLiteral("NIP"), lineEdit("taxIdEdit", QString(), 0),
                                 kTaxIdError, 0),
                      1, Qt::AlignTop);
    thirds->addWidget(buildField(kPhone, QStringLiteral("Telefon"),
                                 lineEdit("phoneEdit", QString(), 0), QString(), 0),
                      1, Qt::AlignTop);
    thirds->addWidget(buildField(kEmail, QStringLiteral("E-mail"),
                                 lineEdit("emailEdit", QString(), 0), kEmailError, 0),
                      1, Qt::AlignTop);
    fieldsLayout->addLayout(thirds);
    fieldsLayout->addWidget(buildField(
        kWebsite, QStringLiteral("Strona WWW"),
        lineEdit("websiteEdit", QStringLiteral("np. www.auto-serwis.pl"), kMaxWebsiteLength),
        kWebsiteError, kMaxWebsiteLength));
    auto* footer = new FooterEdit;
    footer->setObjectName(QStringLiteral("footerEdit"));
    footer->setPlaceholderText(
        QStringLiteral("np. Protokół sporządzony w dwóch jednobrzmiących egzemplarzach."));
    connect(footer, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    fieldsLayout->addWidget(
        buildField(kFooter, QStringLiteral("Stopka protokołu"), footer, QString(), 0));
    form->body()->addWidget(fieldsBox);
    return form;
}

// Stacks caption, input and an optional footer row, and records the widgets in fields_ for
// refresh(), text() and setText(). Without an errorText the error pointer stays null, without a
// maxLength the counter does. The limit only creates the counter here; the input has to enforce it
// itself.
QWidget* CompanyTab::buildField(Field field, const QString& label, QWidget* input,
                                const QString& errorText, int maxLength)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* caption = views::theme::makeLabel(label, TextRole::labelLarge);
    views::theme::setTone(caption, "secondary");
    caption->setBuddy(input);
    layout->addWidget(caption);
    layout->addWidget(input);

    FieldWidgets& widgets = fields_[field];
    widgets.input = input;
    if (!errorText.isEmpty() || maxLength > 0) {
        auto* footer = new QWidget;
        auto* row = new QHBoxLayout(footer);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        if (!errorText.isEmpty()) {
            widgets.error = views::theme::makeLabel(errorText, TextRole::bodySmall);
            views::theme::setTone(widgets.error, "error");
            widgets.error->setWordWrap(true);
            // Its line is kept while hidden: an error that appears pushes nothing down.
            QSizePolicy keep = widgets.error->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            widgets.error->setSizePolicy(keep);
            widgets.error->hide();
            row->addWidget(widgets.error, 1);
        } else {
            row->addStretch(1);
        }
        if (maxLength > 0) {
            widgets.counter = views::theme::makeLabel(QString(), TextRole::bodySmall);
            widgets.counter->setObjectName(input->objectName() + QStringLiteral("Counter"));
            views::theme::setTone(widgets.counter, "muted");
            row->addWidget(widgets.counter, 0, Qt::AlignRight | Qt::AlignTop);
        }
        widgets.footerRow = footer;
        layout->addWidget(footer);
    }
    return box;
}

void CompanyTab::setProfile(const std::optional<store::CompanyProfile>& profile)
{
    // The pick is cleared first, because applyValues already refreshes the logo and would compare
    // the old pick with the new path.
    pickedLogo_.reset();
    applyValues(valuesOf(profile));
    // The texts as the fields hold them, so that a fresh form reads as saved.
    remembered_ = currentValues();
    refresh();
}

// The footer is a QPlainTextEdit and the other inputs are QLineEdits. The unchecked cast rests on
// that, so another kind of widget needs its own branch here and in setText.
QString CompanyTab::text(Field field) const
{
    QWidget* input = fields_[field].input;
    if (auto* line = qobject_cast<QLineEdit*>(input)) {
        return line->text();
    }
    return static_cast<QPlainTextEdit*>(input)->toPlainText();
}

// Writes only a value that differs: setting the same text again would still move the cursor, clear
// the undo history and, in the footer, emit textChanged.
void CompanyTab::setText(Field field, const QString& value)
{
    QWidget* input = fields_[field].input;
    if (auto* line = qobject_cast<QLineEdit*>(input)) {
        if (line->text() != value) {
            line->setText(value);
        }
        return;
    }
    auto* plain = static_cast<QPlainTextEdit*>(input);
    if (plain->toPlainText() != value) {
        plain->setPlainText(value);
    }
}

CompanyTab::FormValues CompanyTab::currentValues() const
{
    FormValues values;
    for (int i = 0; i < kFieldCount; ++i) {
        values.texts[i] = text(static_cast<Field>(i));
    }
    values.logo = shownLogo_;
    return values;
}

// The logo is set before the texts because each setText that changes something runs refresh() at
// once, so listeners of stateChanged can meet a half-filled form. The last refresh() covers the
// case where only the logo differs.
void CompanyTab::applyValues(const FormValues& values)
{
    shownLogo_ = values.logo;
    for (int i = 0; i < kFieldCount; ++i) {
        setText(static_cast<Field>(i), values.texts[i]);
    }
    refresh();
}

bool CompanyTab::isDirty() const
{
    return !(currentValues() == remembered_);
}

// The name is left out: a form with an empty name can be valid here, and saveCompany refuses it
// with a message of its own.
bool CompanyTab::isFormValid() const
{
    return isTaxIdValid(text(kTaxId)) && isEmailValid(text(kEmail)) &&
           isWebsiteValid(text(kWebsite));
}

void CompanyTab::showMessage(const QString& message)
{
    views::Snackbar::show(this, message);
}

void CompanyTab::refresh()
{
    auto check = [](const FieldWidgets& widgets, bool valid) {
        if (widgets.error) {
            widgets.error->setVisible(!valid);
        }
        // An up-to-date property is the opposite of valid, so equality means it is stale. When a
        // tax id becomes invalid, valid is false and the property still false; they match, and it
        // is set to true. A property never set reads as false, which suits a valid field.
        if (widgets.input->property("error").toBool() == valid) {
            views::theme::setStyleProperty(widgets.input, "error", !valid);
        }
    };
    check(fields_[kTaxId], isTaxIdValid(text(kTaxId)));
    check(fields_[kEmail], isEmailValid(text(kEmail)));
    check(fields_[kWebsite], isWebsiteValid(text(kWebsite)));
    // These two fields are built with a limit and so have a counter; a field added to this list
    // needs one too, as the pointer is used unchecked.
    for (Field field : {kName, kWebsite}) {
        const FieldWidgets& widgets = fields_[field];
        const int limit = field == kName ? kMaxCompanyNameLength : kMaxWebsiteLength;
        widgets.counter->setText(QStringLiteral("%1/%2").arg(text(field).size()).arg(limit));
    }

    refreshLogo();
    emit stateChanged();
}

CompanyTab::FormValues CompanyTab::valuesOf(const std::optional<store::CompanyProfile>& profile)
{
    FormValues values;
    if (profile) {
        // The order has to follow enum Field, whose values index this array. Two lines swapped
        // here would compile and put the texts into the wrong fields.
        values.texts = {profile->companyName(),
                        profile->addressLine().value_or(QString()),
                        profile->taxId().value_or(QString()),
                        profile->phone().value_or(QString()),
                        profile->email().value_or(QString()),
                        profile->websiteUrl().value_or(QString()),
                        profile->pdfFooterNote().value_or(QString())};
        values.logo = profile->logoPath();
    }
    return values;
}

QCoro::Task<bool> CompanyTab::saveCompany()
{
    // A second call during a running save is refused without a message. Nothing suspends between
    // this check and the setting of saving_.
    if (saving_) {
        co_return false;
    }
    const FormValues values = currentValues();
    if (store::trimmed(values.texts[kName]).isEmpty()) {
        showMessage(kNameMissing);
        co_return false;
    }
    if (!isFormValid()) {
        showMessage(kFixErrors);
        co_return false;
    }

    CompanyProfileWrite write;
    write.texts = values.texts;
    // Without a pick, shown equals previous when the logo was kept and is empty when it was
    // removed; with a pick, shown equals picked.
    write.picked = pickedLogo_;
    write.shown = shownLogo_;
    write.previous = remembered_.logo;

    // The tab may be destroyed while the write is awaited. The QPointer is then null, and no
    // member may be touched after that.
    QPointer<CompanyTab> self(this);
    saving_ = true;
    refresh();
    std::optional<QString> stored;
    std::optional<QString> failure;
    try {
        stored = co_await writeCompanyProfile(services_.companyProfile, services_.seams.dataDir,
                                              services_.clock.now(), std::move(write));
    } catch (...) {
        failure = store::userErrorTextLogged(std::current_exception());
    }
    if (!self) {
        co_return !failure;
    }
    saving_ = false;
    if (failure) {
        // The edits and the picked file stay, so the same save can be repeated.
        refresh();
        showMessage(kSaveFailed + *failure);
        co_return false;
    }
    // The stored path replaces that of the picked file, and the pick is cleared before refresh(),
    // so the preview resolves the path against the data directory.
    shownLogo_ = stored;
    pickedLogo_.reset();
    // What was written, so that edits typed while the save ran still count as unsaved.
    remembered_ = values;
    remembered_.logo = stored;
    refresh();
    showMessage(kSaved);
    co_return true;
}

void CompanyTab::discardChanges()
{
    // Cleared before applyValues, so that the remembered logo is resolved as a stored file.
    pickedLogo_.reset();
    applyValues(remembered_);
}

}  // namespace welmora::settings
