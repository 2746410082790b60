#include "settings/ui/CompanyTab.h"

#include "services/AppServices.h"
#include "services/PictureFiles.h"
#include "settings/core/CompanyProfileRules.h"
#include "settings/ui/SettingsSections.h"
#include "settings/ui/SettingsText.h"
#include "store/files/StoredPath.h"
#include "store/records/Domain.h"
#include "store/records/ErrorText.h"
#include "store/records/Records.h"
#include "store/records/UserErrorText.h"
#include "views/async/Spawn.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/DangerButtons.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SurfaceCard.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace welmora::settings {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

// The box that shows the logo scaled to fit, or an image icon without one,
// on white as the protocol prints it, with the theme's control border so the
// paper's edge reads on the dark page.
class LogoPreview : public QWidget {
public:
    LogoPreview(services::Thumbnails& thumbnails, QWidget* parent)
        : QWidget(parent), thumbnails_(thumbnails)
    {
        setObjectName(QStringLiteral("logoPreview"));
        setFixedSize(140, 56);
    }

    // The file to show; the image is read again only when the path changes,
    // off the window thread and only as large as the box shows it.
    void setFile(const QString& path)
    {
        if (path == path_) {
            return;
        }
        path_ = path;
        image_ = QImage();
        update();
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            views::spawn(this, load(path));
        }
    }
    bool showsImage() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.fillPath(box, Qt::white);
        p.setPen(QPen(c::outlineBorder, 1));
        p.drawPath(box);
        if (image_.isNull()) {
            // A grey that reads on the paper, not the theme's muted text.
            views::icons::paint(p, QRectF(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24),
                                Glyph::image, QColor(0x6B, 0x72, 0x80));
            return;
        }
        const QRectF area = imageArea();
        QSizeF size = image_.deviceIndependentSize();
        size.scale(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center().x() - size.width() / 2,
                            area.center().y() - size.height() / 2, size.width(), size.height());
        p.drawImage(target, image_, QRectF(image_.rect()));
    }

private:
    QRectF imageArea() const { return QRectF(rect()).adjusted(6, 6, -6, -6); }

    QCoro::Task<void> load(QString path)
    {
        QPointer<LogoPreview> self(this);
        const qreal ratio = devicePixelRatioF();
        const QSize wanted = (imageArea().size() * ratio).toSize();
        std::optional<QImage> image = co_await thumbnails_.load(path, wanted);
        if (!self || path != path_ || !image) {
            co_return;
        }
        // Covering the box one way, so it is fitted the other way when painted.
        image_ = image->scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        image_.setDevicePixelRatio(ratio);
        update();
    }

    services::Thumbnails& thumbnails_;
    QString path_;
    QImage image_;
};

namespace {

// The footer field: multi-line, one line high at first, growing to two lines
// and scrolling beyond.
class FooterEdit : public QPlainTextEdit {
public:
    FooterEdit()
    {
        setTabChangesFocus(true);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        document()->setDocumentMargin(2);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                this, [this] { fit(); });
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        fit();
    }

private:
    void fit()
    {
        int lines = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
        }
        lines = std::clamp(lines, 1, 2);
        // The frame is what the theme puts around the text (padding and
        // border), measured once the field has a size of its own.
        constexpr int kThemeFrame = 2 * (6 + 1);
        const int frame = viewport()->height() > 0 && this->height() > viewport()->height()
                              ? this->height() - viewport()->height()
                              : kThemeFrame;
        const QTextLayout* first = document()->firstBlock().layout();
        const qreal line = first && first->lineCount() > 0 ? first->lineAt(0).height()
                                                           : fontMetrics().lineSpacing();
        // The edit counts a line as visible only with a pixel to spare.
        const int height = static_cast<int>(std::ceil(lines * line)) +
                           2 * static_cast<int>(document()->documentMargin()) + 2 + frame;
        if (height != this->height() || minimumHeight() != height) {
            setFixedHeight(height);
        }
    }
};

const QString kNameMissing = QStringLiteral("Podaj nazwę firmy przed zapisem.");
const QString kFixErrors = QStringLiteral("Popraw zaznaczone błędy przed zapisem.");
const QString kSaved = QStringLiteral("Dane firmy zapisane.");
const QString kSaveFailed = QStringLiteral("Nie udało się zapisać danych firmy: ");
const QString kLogoTooLarge =
    QStringLiteral("Plik jest większy niż 2 MB — wybierz mniejszy obraz.");
const QString kLogoDialogTitle = QStringLiteral("Wybierz logo firmy");
const QString kLogoFilter = QStringLiteral("Obrazy (*.png *.jpg *.jpeg)");
const QString kTaxIdError = QStringLiteral("10 cyfr, np. 123-456-32-18");
const QString kEmailError = QStringLiteral("Nieprawidłowy adres e-mail");
const QString kWebsiteError = QStringLiteral("Nieprawidłowy adres strony");

}  // namespace

CompanyTab::CompanyTab(services::AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("companyTab"));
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

    auto* logo = card();
    auto* logoRow = new QHBoxLayout;
    logoRow->setSpacing(16);
    logoPreview_ = new LogoPreview(services_.thumbnails, nullptr);
    logoRow->addWidget(logoPreview_, 0, Qt::AlignVCenter);
    auto* logoTexts = new QVBoxLayout;
    logoTexts->setSpacing(4);
    logoTitle_ = views::theme::makeLabel(QString(), TextRole::titleMedium);
    logoTitle_->setObjectName(QStringLiteral("logoTitle"));
    logoTexts->addWidget(logoTitle_);
    QLabel* logoHint = paragraph(QStringLiteral("Pojawi się w nagłówku każdego protokołu PDF. "
                                                "Zalecany format: PNG z przezroczystym tłem, do "
                                                "2 MB."),
                                 TextRole::bodySmall);
    logoTexts->addWidget(logoHint);
    logoRow->addLayout(logoTexts, 1);
    logoPickButton_ = new QPushButton;
    logoPickButton_->setObjectName(QStringLiteral("logoPickButton"));
    views::theme::setVariant(logoPickButton_, "outlined");
    logoPickButton_->setCursor(Qt::PointingHandCursor);
    logoPickButton_->setIcon(views::icons::icon(Glyph::image, c::text, 16));
    logoPickButton_->setIconSize(QSize(16, 16));
    connect(logoPickButton_, &QPushButton::clicked, this,
            [this] { views::spawn(this, pickLogo()); });
    logoRow->addWidget(logoPickButton_, 0, Qt::AlignVCenter);
    logoRemoveButton_ = views::makeDangerTextButton(QStringLiteral("Usuń"));
    logoRemoveButton_->setObjectName(QStringLiteral("logoRemoveButton"));
    connect(logoRemoveButton_, &QPushButton::clicked, this, [this] { removeLogo(); });
    logoRow->addWidget(logoRemoveButton_, 0, Qt::AlignVCenter);
    logo->body()->addLayout(logoRow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollingColumn({section(QStringLiteral("Dane firmy na protokole"), form),
                                       section(QStringLiteral("Logo na protokole"), logo)},
                                      QStringLiteral("companyColumn")));
    refresh();
}

CompanyTab::~CompanyTab() = default;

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
    pickedLogo_.reset();
    applyValues(valuesOf(profile));
    // The texts as the fields hold them, so that a fresh form reads as saved.
    remembered_ = currentValues();
    refresh();
}

QString CompanyTab::text(Field field) const
{
    QWidget* input = fields_[field].input;
    if (auto* line = qobject_cast<QLineEdit*>(input)) {
        return line->text();
    }
    return static_cast<QPlainTextEdit*>(input)->toPlainText();
}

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
        if (widgets.input->property("error").toBool() == valid) {
            views::theme::setStyleProperty(widgets.input, "error", !valid);
        }
    };
    check(fields_[kTaxId], isTaxIdValid(text(kTaxId)));
    check(fields_[kEmail], isEmailValid(text(kEmail)));
    check(fields_[kWebsite], isWebsiteValid(text(kWebsite)));
    for (Field field : {kName, kWebsite}) {
        const FieldWidgets& widgets = fields_[field];
        const int limit = field == kName ? kMaxCompanyNameLength : kMaxWebsiteLength;
        widgets.counter->setText(QStringLiteral("%1/%2").arg(text(field).size()).arg(limit));
    }

    refreshLogo();
    emit stateChanged();
}

void CompanyTab::refreshLogo()
{
    const bool shown = shownLogo_.has_value();
    logoTitle_->setText(shown ? QStringLiteral("Logo wybrane")
                              : QStringLiteral("Nie wybrano logo"));
    logoPickButton_->setText(shown ? QStringLiteral("Zmień") : QStringLiteral("Wybierz plik"));
    logoRemoveButton_->setVisible(shown);
    // The logo stays as it is while a save stores it.
    logoPickButton_->setEnabled(!saving_);
    logoRemoveButton_->setEnabled(!saving_);
    // A file just picked is shown where it is; a stored one only inside the support directory.
    QString preview;
    if (shown) {
        preview = pickedLogo_ == shownLogo_
                      ? *shownLogo_
                      : store::resolveStoredPath(services_.seams.dataDir, *shownLogo_);
    }
    logoPreview_->setFile(preview);
}

CompanyTab::FormValues CompanyTab::valuesOf(const std::optional<store::CompanyProfile>& profile)
{
    FormValues values;
    if (profile) {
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
    write.picked = pickedLogo_;
    write.shown = shownLogo_;
    write.previous = remembered_.logo;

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
    shownLogo_ = stored;
    pickedLogo_.reset();
    // What was written, so that edits typed while the save ran still count as unsaved.
    remembered_ = values;
    remembered_.logo = stored;
    refresh();
    showMessage(kSaved);
    co_return true;
}

QCoro::Task<void> CompanyTab::pickLogo()
{
    QPointer<CompanyTab> self(this);
    std::optional<QString> picked =
        co_await services_.seams.fileDialogs->openFile(this, kLogoDialogTitle, kLogoFilter);
    if (!self || !picked) {
        co_return;
    }
    const QFileInfo file(*picked);
    if (file.size() > kMaxLogoBytes) {
        showMessage(kLogoTooLarge);
        co_return;
    }
    // What photo import refuses is no logo either: an empty file, or one that
    // no image reader recognises whatever its name.
    if (const std::optional<QString> refusal = services::notAPictureRefusal(*picked)) {
        showMessage(*refusal);
        co_return;
    }
    shownLogo_ = *picked;
    pickedLogo_ = *picked;
    refresh();
}

void CompanyTab::removeLogo()
{
    shownLogo_.reset();
    pickedLogo_.reset();
    refresh();
}

void CompanyTab::discardChanges()
{
    pickedLogo_.reset();
    applyValues(remembered_);
}

}  // namespace welmora::settings
