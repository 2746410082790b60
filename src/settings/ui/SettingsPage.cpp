#include "settings/ui/SettingsPage.h"

#include "services/AppServices.h"
#include "settings/core/CompanyLogoFiles.h"
#include "settings/ui/AuditLogPanel.h"
#include "settings/ui/BackupCard.h"
#include "store/files/StoredPath.h"
#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/records/ErrorText.h"
#include "store/records/Records.h"
#include "store/sql/Background.h"
#include "store/sql/RowWriter.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/DangerButtons.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/PageHeader.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TextHelpers.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace welmora::settings {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

// ---- widgets of the page ------------------------------------------------------

// One tab of the bar: its label, a blue underline when selected and, while
// the company form is unsaved, an amber dot after the label.
class SettingsTabButton : public QAbstractButton {
public:
    SettingsTabButton(const QString& label, QWidget* parent) : QAbstractButton(parent)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    bool isSelected() const { return selected_; }
    void setSelected(bool selected)
    {
        selected_ = selected;
        update();
    }
    bool hasDot() const { return dot_; }
    void setDot(bool dot)
    {
        if (dot_ != dot) {
            dot_ = dot;
            setProperty("unsavedDot", dot);
            updateGeometry();
            update();
        }
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(labelFont(true));
        const int dot = dot_ ? kDotGap + kDot : 0;
        return {kPadding * 2 + metrics.horizontalAdvance(text()) + dot, 44};
    }

protected:
    // The focus ring shows only when the keyboard brought the focus here.
    void focusInEvent(QFocusEvent* event) override
    {
        keyboardFocus_ =
            event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        keyboardFocus_ = false;
        QAbstractButton::focusOutEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hasFocus() && keyboardFocus_) {
            p.setPen(QPen(c::accent, 1));
            p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 4.5, -1.5, -4.5), 4, 4);
        }
        const QFont font = labelFont(selected_);
        p.setFont(font);
        p.setPen(selected_ || underMouse() ? c::text : c::textMuted);
        const QFontMetrics metrics(font);
        const int textWidth = metrics.horizontalAdvance(text());
        const int dot = dot_ ? kDotGap + kDot : 0;
        // Centred, so that the bolder selected label keeps its place.
        const QRect textRect((width() - textWidth - dot) / 2, 0, textWidth, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
        if (dot_) {
            p.setPen(Qt::NoPen);
            p.setBrush(c::warning);
            p.drawEllipse(
                QRectF(textRect.right() + 1 + kDotGap, height() / 2.0 - kDot / 2.0, kDot, kDot));
        }
        if (selected_) {
            p.fillRect(QRect(0, height() - 2, width(), 2), c::accent);
        }
    }
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    static constexpr int kPadding = 14;
    static constexpr int kDot = 6;
    static constexpr int kDotGap = 6;

    static QFont labelFont(bool selected)
    {
        return views::theme::fontPx(12.5, selected ? QFont::DemiBold : QFont::Medium);
    }

    bool selected_ = false;
    bool dot_ = false;
    bool keyboardFocus_ = false;
};

// The box that shows the logo scaled to fit, or an image icon without one.
class LogoPreview : public QWidget {
public:
    explicit LogoPreview(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("logoPreview"));
        setFixedSize(140, 56);
    }

    // The file to show; the image is read again only when the path changes.
    void setFile(const QString& path)
    {
        if (path == path_) {
            return;
        }
        path_ = path;
        image_ = QPixmap();
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            image_.load(path);
        }
        update();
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
        p.fillPath(box, c::background);
        p.setPen(QPen(c::border, 1));
        p.drawPath(box);
        if (image_.isNull()) {
            views::icons::paint(p, QRectF(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24),
                                Glyph::image, c::textMuted);
            return;
        }
        const QRectF area = QRectF(rect()).adjusted(6, 6, -6, -6);
        QSizeF size = image_.deviceIndependentSize();
        size.scale(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center().x() - size.width() / 2,
                            area.center().y() - size.height() / 2, size.width(), size.height());
        p.drawPixmap(target, image_, QRectF(image_.rect()));
    }

private:
    QString path_;
    QPixmap image_;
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
const QString kLoadFailed = QStringLiteral("Nie udało się wczytać ustawień.");
const QString kLogoTooLarge =
    QStringLiteral("Plik jest większy niż 2 MB — wybierz mniejszy obraz.");
const QString kLogoDialogTitle = QStringLiteral("Wybierz logo firmy");
const QString kLogoFilter = QStringLiteral("Obrazy (*.png *.jpg *.jpeg)");
const QString kSaveLabel = QStringLiteral("Zapisz zmiany");
const QString kSavedLabel = QStringLiteral("Zapisano");

const QString kSelectProfile =
    QStringLiteral("SELECT * FROM company_profiles ORDER BY rowid LIMIT 1");

const QString kTaxIdError = QStringLiteral("10 cyfr, np. 123-456-32-18");
const QString kEmailError = QStringLiteral("Nieprawidłowy adres e-mail");
const QString kWebsiteError = QStringLiteral("Nieprawidłowy adres strony");

bool startsWithScheme(const QString& text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

QLabel* paragraph(const QString& text, TextRole role = TextRole::bodyMedium)
{
    QLabel* label = views::theme::makeLabel(text, role);
    views::theme::setTone(label, "secondary");
    label->setWordWrap(true);
    return label;
}

// A section: its title in small capitals over the card.
QWidget* section(const QString& title, QWidget* card)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new views::SectionTitle(title));
    layout->addWidget(card);
    return box;
}

views::SurfaceCard* card()
{
    auto* surface = new views::SurfaceCard(nullptr, 20);
    surface->body()->setSpacing(14);
    return surface;
}

// The tab's content in a column at most 760 wide, centred, scrolling.
QWidget* scrollingColumn(const QList<QWidget*>& sections, const QString& name)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(28, 24, 28, 32);
    auto* column = new QWidget;
    column->setMaximumWidth(760);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(28);
    for (QWidget* part : sections) {
        layout->addWidget(part);
    }
    layout->addStretch(1);
    row->addStretch(1);
    row->addWidget(column, 1000);
    row->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

// An icon of 18 and a text at 14.5 beside it.
QWidget* iconBullet(Glyph glyph, const QString& text)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("iconBullet"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new views::IconView(glyph, c::accent, 18), 0, Qt::AlignTop);
    QLabel* label = views::theme::makeLabel(text, TextRole::bodyLarge);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return line;
}

QWidget* makeUnsavedChangesContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("unsavedChangesDialog"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QLabel* title =
        views::theme::makeLabel(QStringLiteral("Masz niezapisane zmiany"), TextRole::dialogTitle);
    title->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(title);
    QLabel* body = views::theme::makeLabel(
        QStringLiteral("Dane firmy zostały zmienione, ale jeszcze nie zapisane. Co zrobić przed "
                       "przejściem dalej?"),
        TextRole::dialogBody);
    body->setObjectName(QStringLiteral("dialogText"));
    body->setWordWrap(true);
    layout->addWidget(body);
    layout->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* back = new QPushButton(QStringLiteral("Wróć"));
    back->setObjectName(QStringLiteral("unsavedBack"));
    views::theme::setVariant(back, "text");
    QPushButton* discard = views::makeDangerTextButton(QStringLiteral("Odrzuć zmiany"));
    discard->setObjectName(QStringLiteral("unsavedDiscard"));
    auto* save = new QPushButton(QStringLiteral("Zapisz zmiany"));
    save->setObjectName(QStringLiteral("unsavedSave"));
    views::theme::setVariant(save, "filled");
    for (QPushButton* button : {back, discard, save}) {
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    QObject::connect(back, &QPushButton::clicked, content,
                     [content] { views::popWith(content, UnsavedChangesChoice::cancel); });
    QObject::connect(discard, &QPushButton::clicked, content,
                     [content] { views::popWith(content, UnsavedChangesChoice::discard); });
    QObject::connect(save, &QPushButton::clicked, content,
                     [content] { views::popWith(content, UnsavedChangesChoice::save); });
    return content;
}

// The bar of tabs with a border along its bottom.
class SettingsTabBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), c::border);
    }
};

views::OverlayOptions unsavedChangesOptions()
{
    views::OverlayOptions options;
    options.width = 480;
    return options;
}

// ---- the write of a save --------------------------------------------------------

// What a save writes, taken from the form when it starts.
struct ProfileWrite {
    std::array<QString, 7> texts;
    std::optional<QString> picked;    // a picked file to store
    std::optional<QString> shown;     // the logo path the form shows
    std::optional<QString> previous;  // the logo path of the row as last loaded or saved
};

store::CompanyProfilesCompanion profileRow(const std::array<QString, 7>& texts,
                                           const std::optional<QString>& logoPath,
                                           const store::DateTime& now)
{
    // The id is left out, so its default "default" applies and the upsert
    // meets the one row there is.
    store::CompanyProfilesCompanion row = store::CompanyProfilesCompanion::insert(now);
    row.setCompanyName(store::trimmed(texts[0]))
        .setAddressLine(store::trimToNull(texts[1]))
        .setTaxId(store::trimToNull(texts[2]))
        .setPhone(store::trimToNull(texts[3]))
        .setEmail(store::trimToNull(texts[4]))
        .setWebsiteUrl(SettingsPage::websiteForStorage(texts[5]))
        .setPdfFooterNote(store::trimToNull(texts[6]))
        .setLogoPath(logoPath);
    return row;
}

// Stores the logo and writes the row so that a failure leaves the previous
// logo in force: the new file is staged first, the row written next, and only
// then are old files replaced or deleted. Touches no widget. Returns the
// stored logo path.
QCoro::Task<std::optional<QString>> writeProfile(services::AppServices& services,
                                                 ProfileWrite write)
{
    const CompanyLogoFiles logos(services.seams.dataDir);
    std::optional<QString> stored = write.shown;
    std::optional<CompanyLogoFiles::Staged> staged;
    bool removing = false;
    if (write.picked) {
        const QString current =
            write.previous ? store::resolveStoredPath(services.seams.dataDir, *write.previous)
                           : QString();
        auto stage = [logos, picked = *write.picked, current] {
            return logos.stage(picked, current);
        };
        CompanyLogoFiles::Staged result = co_await store::runInBackground(std::move(stage));
        staged = result;
        stored = result.storedPath;
    } else if (!write.shown && write.previous) {
        removing = true;
    }

    std::exception_ptr failure;
    try {
        const store::CompanyProfilesCompanion row =
            profileRow(write.texts, stored, services.clock.now());
        co_await store::upsertRow(services.database, row);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (staged) {
            auto undo = [logos, files = *staged] {
                logos.abandon(files);
            };
            co_await store::runInBackground(std::move(undo));
        }
        std::rethrow_exception(failure);
    }
    if (staged) {
        auto commit = [logos, files = *staged] {
            logos.commit(files);
        };
        co_await store::runInBackground(std::move(commit));
    } else if (removing) {
        auto remove = [logos] {
            logos.removeAll();
        };
        co_await store::runInBackground(std::move(remove));
    }
    co_return stored;
}

}  // namespace

// ---- the question about unsaved changes ------------------------------------------

QCoro::Task<std::optional<UnsavedChangesChoice>> showUnsavedChangesDialog(
    views::Navigator& navigator)
{
    QWidget* content = makeUnsavedChangesContent();
    std::optional<UnsavedChangesChoice> answer =
        co_await navigator.showDialog<UnsavedChangesChoice>(content, unsavedChangesOptions());
    co_return answer;
}

// ---- checks ----------------------------------------------------------------------------

bool SettingsPage::isTaxIdValid(const QString& text)
{
    // A text that is not empty must carry the ten digits: one without any
    // digit is no tax number either.
    if (store::trimmed(text).isEmpty()) {
        return true;
    }
    qsizetype digits = 0;
    for (QChar ch : text) {
        if (ch >= u'0' && ch <= u'9') {
            ++digits;
        }
    }
    return digits == 10;
}

bool SettingsPage::isEmailValid(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QString value = store::trimmed(text);
    return value.isEmpty() || pattern.match(value).hasMatch();
}

bool SettingsPage::isWebsiteValid(const QString& text)
{
    const std::optional<QString> address = websiteForStorage(text);
    if (!address) {
        return true;
    }
    const std::optional<QUrl> url = views::tryParseUri(*address);
    return url && !url->host().isEmpty() && url->host().contains(QLatin1Char('.'));
}

std::optional<QString> SettingsPage::websiteForStorage(const QString& text)
{
    const QString value = store::trimmed(text);
    if (value.isEmpty()) {
        return std::nullopt;
    }
    return startsWithScheme(value) ? value : QStringLiteral("https://") + value;
}

// ---- construction ----------------------------------------------------------------------

SettingsPage::SettingsPage(services::AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("settingsPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    states_ = new QStackedWidget;
    outer->addWidget(states_);

    loadingView_ = new QWidget;
    loadingView_->setObjectName(QStringLiteral("settingsLoading"));
    auto* loadingLayout = new QVBoxLayout(loadingView_);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new views::BusyIndicator(32, 3), 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);
    states_->addWidget(loadingView_);

    errorView_ = new QWidget;
    errorView_->setObjectName(QStringLiteral("settingsLoadError"));
    errorLayout_ = new QVBoxLayout(errorView_);
    errorLayout_->setContentsMargins(28, 28, 28, 28);
    states_->addWidget(errorView_);

    contentView_ = new QWidget;
    contentView_->setObjectName(QStringLiteral("settingsContent"));
    auto* content = new QVBoxLayout(contentView_);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(buildHeader());
    content->addWidget(buildTabBar());
    tabs_ = new QStackedWidget;
    tabs_->addWidget(buildGeneralTab());
    tabs_->addWidget(buildCompanyTab());
    tabs_->addWidget(buildSecurityTab());
    tabs_->addWidget(buildBackupTab());
    content->addWidget(tabs_, 1);
    states_->addWidget(contentView_);

    selectTab(SettingsTab::general);
    showLoadState();
    views::spawn(this, load());
}

SettingsPage::~SettingsPage() = default;

QWidget* SettingsPage::buildHeader()
{
    saveButton_ = new QPushButton(kSavedLabel);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    views::theme::setVariant(saveButton_, "filled");
    saveButton_->setCursor(Qt::PointingHandCursor);
    saveButton_->setIconSize(QSize(16, 16));
    saveButton_->setIcon(views::icons::icon(Glyph::check, c::onAccent, 16));
    saveBusy_ = new views::ButtonBusyIcon(saveButton_, c::onAccent, 16, 2);
    connect(saveButton_, &QPushButton::clicked, this, [this] {
        auto save = [](SettingsPage* page) -> QCoro::Task<void> {
            bool saved = co_await page->saveCompany();
            Q_UNUSED(saved);
        };
        views::spawn(this, save(this));
    });
    return new views::PageHeader(QStringLiteral("Ustawienia"),
                                 QStringLiteral("Konfiguracja programu i dane drukowane na "
                                                "protokołach"),
                                 {saveButton_});
}

QWidget* SettingsPage::buildTabBar()
{
    auto* bar = new SettingsTabBar;
    bar->setObjectName(QStringLiteral("settingsTabBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 0, 28, 0);
    row->setSpacing(4);
    const std::array<std::pair<QString, QString>, 4> tabs{{
        {QStringLiteral("Ogólne"), QStringLiteral("tabGeneral")},
        {QStringLiteral("Firma"), QStringLiteral("tabCompany")},
        {QStringLiteral("Bezpieczeństwo"), QStringLiteral("tabSecurity")},
        {QStringLiteral("Kopia zapasowa"), QStringLiteral("tabBackup")},
    }};
    for (size_t i = 0; i < tabs.size(); ++i) {
        auto* button = new SettingsTabButton(tabs[i].first, bar);
        button->setObjectName(tabs[i].second);
        const auto tab = static_cast<SettingsTab>(i);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { requestTab(tab); });
        tabButtons_[i] = button;
        row->addWidget(button);
    }
    row->addStretch(1);
    return bar;
}

QWidget* SettingsPage::buildGeneralTab()
{
    auto* data = card();
    data->body()->addWidget(new views::SectionHeader(
        Glyph::database, QStringLiteral("Wszystko jest na tym komputerze")));
    data->body()->addWidget(
        paragraph(QStringLiteral("Protokoły, zdjęcia i pliki PDF zapisywane są lokalnie. Aplikacja "
                                 "nie wysyła Twoich danych ani danych klientów na żaden serwer.")));
    auto* pathBox = new QFrame;
    pathBox->setObjectName(QStringLiteral("dataFolderBox"));
    pathBox->setStyleSheet(
        QStringLiteral("QFrame#dataFolderBox { background-color: %1; border: 1px solid %2; "
                       "border-radius: 6px; }")
            .arg(c::background.name(), c::border.name()));
    auto* pathLayout = new QVBoxLayout(pathBox);
    pathLayout->setContentsMargins(12, 10, 12, 10);
    dataFolderLabel_ = new QLabel;
    dataFolderLabel_->setObjectName(QStringLiteral("dataFolder"));
    dataFolderLabel_->setTextFormat(Qt::PlainText);
    dataFolderLabel_->setWordWrap(true);
    dataFolderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                              Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(12 * 0.75);
    dataFolderLabel_->setFont(mono);
    dataFolderLabel_->setCursor(Qt::IBeamCursor);
    pathLayout->addWidget(dataFolderLabel_);
    data->body()->addWidget(pathBox);

    auto* numbering = card();
    numbering->body()->addWidget(new views::SectionHeader(
        Glyph::protocols, QStringLiteral("Automatyczna, ciągła numeracja")));
    numbering->body()->addWidget(paragraph(QStringLiteral(
        "Każdy protokół dostaje kolejny numer w formacie WYD/2026/0001 (wydanie) albo "
        "ZWR/2026/0001 (zwrot), licznik liczony osobno dla każdego roku. Numeru nie da się "
        "wyłączyć ani ręcznie nadpisać — to on odróżnia dokumenty w sporze z klientem, więc musi "
        "być pewny.")));

    auto* reminders = card();
    reminders->body()->addWidget(new views::SectionHeader(
        Glyph::calendarClock, QStringLiteral("Zawsze włączone, bez osobnego przełącznika")));
    reminders->body()->addWidget(paragraph(QStringLiteral(
        "Program sam pilnuje terminów zwrotu (lista Protokoły, kalendarz floty) oraz ważności "
        "OC/AC i przeglądu technicznego (sekcja \"Wymaga uwagi\" na liście Pojazdy) — to część "
        "rdzenia produktu, nie opcjonalny dodatek do wyłączenia.")));

    return scrollingColumn({section(QStringLiteral("Twoje dane"), data),
                            section(QStringLiteral("Numeracja protokołów"), numbering),
                            section(QStringLiteral("Przypomnienia"), reminders)},
                           QStringLiteral("generalTab"));
}

QWidget* SettingsPage::buildField(Field field, const QString& label, QWidget* input,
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

QWidget* SettingsPage::buildCompanyTab()
{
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
        buildField(kName, QStringLiteral("Nazwa firmy"),
                   lineEdit("companyNameEdit", QStringLiteral("np. Auto-Serwis Brzozal sp. z o.o."),
                            kMaxNameLength),
                   QString(), kMaxNameLength));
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
    logoPreview_ = new LogoPreview(nullptr);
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

    return scrollingColumn({section(QStringLiteral("Dane firmy na protokole"), form),
                            section(QStringLiteral("Logo na protokole"), logo)},
                           QStringLiteral("companyTab"));
}

QWidget* SettingsPage::buildSecurityTab()
{
    auto* mechanisms = card();
    mechanisms->body()->addWidget(new views::SectionHeader(
        Glyph::shield, QStringLiteral("Trzy realne mechanizmy, nie obietnice")));
    mechanisms->body()->addWidget(iconBullet(
        Glyph::key, QStringLiteral("Każdy zamknięty protokół dostaje podpis kryptograficzny "
                                   "(Ed25519) urządzenia, na którym powstał — dowolna zmiana po "
                                   "fakcie unieważnia podpis.")));
    mechanisms->body()->addWidget(
        iconBullet(Glyph::history,
                   QStringLiteral("Dziennik zdarzeń poniżej jest append-only — bazy danych nie "
                                  "da się poprosić o skasowanie ani edycję wpisu, także "
                                  "ręcznie, z pominięciem programu.")));
    mechanisms->body()->addWidget(iconBullet(
        Glyph::lock, QStringLiteral("Dane nigdy nie opuszczają tego komputera bez Twojej wyraźnej "
                                    "akcji (eksport, kopia zapasowa) — program nie ma konta w "
                                    "chmurze ani stałego połączenia z serwerem.")));

    return scrollingColumn(
        {section(QStringLiteral("Jak chronimy Twoje dane"), mechanisms),
         section(QStringLiteral("Dziennik zdarzeń"), new AuditLogPanel(services_.auditLog))},
        QStringLiteral("securityTab"));
}

QWidget* SettingsPage::buildBackupTab()
{
    return scrollingColumn({new BackupCard(services_)}, QStringLiteral("backupTab"));
}

// ---- state ---------------------------------------------------------------------------------

QString SettingsPage::text(Field field) const
{
    QWidget* input = fields_[field].input;
    if (auto* line = qobject_cast<QLineEdit*>(input)) {
        return line->text();
    }
    return static_cast<QPlainTextEdit*>(input)->toPlainText();
}

void SettingsPage::setText(Field field, const QString& value)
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

SettingsPage::FormValues SettingsPage::currentValues() const
{
    FormValues values;
    for (int i = 0; i < kFieldCount; ++i) {
        values.texts[i] = text(static_cast<Field>(i));
    }
    values.logo = shownLogo_;
    return values;
}

void SettingsPage::applyValues(const FormValues& values)
{
    shownLogo_ = values.logo;
    for (int i = 0; i < kFieldCount; ++i) {
        setText(static_cast<Field>(i), values.texts[i]);
    }
    refresh();
}

bool SettingsPage::isDirty() const
{
    return !(currentValues() == remembered_);
}

bool SettingsPage::isFormValid() const
{
    return isTaxIdValid(text(kTaxId)) && isEmailValid(text(kEmail)) &&
           isWebsiteValid(text(kWebsite));
}

void SettingsPage::showMessage(const QString& message)
{
    views::Snackbar::show(this, message);
}

void SettingsPage::showLoadState()
{
    if (loading_) {
        states_->setCurrentWidget(loadingView_);
        return;
    }
    if (loadError_) {
        while (QLayoutItem* item = errorLayout_->takeAt(0)) {
            if (QWidget* old = item->widget()) {
                old->hide();
                old->deleteLater();  // its retry button may be the sender
            }
            delete item;
        }
        auto* panel =
            new views::ErrorPanel(kLoadFailed, *loadError_, [this] { views::spawn(this, load()); });
        errorLayout_->addStretch(1);
        errorLayout_->addWidget(panel);
        errorLayout_->addStretch(1);
        states_->setCurrentWidget(errorView_);
        return;
    }
    states_->setCurrentWidget(contentView_);
}

void SettingsPage::selectTab(SettingsTab tab)
{
    tab_ = tab;
    tabs_->setCurrentIndex(static_cast<int>(tab));
    for (size_t i = 0; i < tabButtons_.size(); ++i) {
        tabButtons_[i]->setSelected(static_cast<size_t>(tab) == i);
    }
    refresh();
}

void SettingsPage::requestTab(SettingsTab tab)
{
    views::spawn(this, switchTab(tab));
}

void SettingsPage::refresh()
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
        const int limit = field == kName ? kMaxNameLength : kMaxWebsiteLength;
        widgets.counter->setText(QStringLiteral("%1/%2").arg(text(field).size()).arg(limit));
    }

    const bool dirty = isDirty();
    saveButton_->setVisible(tab_ == SettingsTab::company);
    saveButton_->setText(dirty ? kSaveLabel : kSavedLabel);
    saveButton_->setEnabled(dirty && !saving_);
    saveBusy_->setBusy(saving_);
    tabButtons_[static_cast<size_t>(SettingsTab::company)]->setDot(dirty);
    refreshLogo();
}

void SettingsPage::refreshLogo()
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
    const bool picked = shown && pickedLogo_ == shownLogo_;
    logoPreview_->setFile(!shown   ? QString()
                          : picked ? *shownLogo_
                                   : store::resolveStoredPath(services_.seams.dataDir, *shownLogo_));
}

SettingsPage::FormValues SettingsPage::valuesOf(const std::optional<store::CompanyProfile>& profile)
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

// ---- actions -----------------------------------------------------------------------------

QCoro::Task<void> SettingsPage::load()
{
    QPointer<SettingsPage> self(this);
    loading_ = true;
    loadError_.reset();
    showLoadState();

    std::optional<store::CompanyProfile> profile;
    std::optional<QString> failure;
    try {
        store::SqlRows rows = co_await services_.database.select(kSelectProfile);
        if (!self) {
            co_return;
        }
        std::vector<store::CompanyProfile> profiles = store::readRows<store::CompanyProfile>(rows);
        if (!profiles.empty()) {
            profile = profiles.front();
        }
    } catch (...) {
        failure = store::errorText(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    loading_ = false;
    if (failure) {
        loadError_ = failure;
        showLoadState();
        co_return;
    }

    const FormValues values = valuesOf(profile);
    dataFolderLabel_->setText(QDir::toNativeSeparators(services_.seams.dataDir.root()));
    pickedLogo_.reset();
    applyValues(values);
    // The texts as the fields hold them, so that a fresh form reads as saved.
    remembered_ = currentValues();
    showLoadState();
    refresh();
}

QCoro::Task<bool> SettingsPage::saveCompany()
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

    ProfileWrite write;
    write.texts = values.texts;
    write.picked = pickedLogo_;
    write.shown = shownLogo_;
    write.previous = remembered_.logo;

    QPointer<SettingsPage> self(this);
    saving_ = true;
    refresh();
    std::optional<QString> stored;
    std::optional<QString> failure;
    try {
        stored = co_await writeProfile(services_, std::move(write));
    } catch (...) {
        failure = store::errorText(std::current_exception());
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

QCoro::Task<void> SettingsPage::switchTab(SettingsTab tab)
{
    if (tab == tab_ || switching_) {
        co_return;
    }
    if (tab_ == SettingsTab::company && isDirty()) {
        views::Navigator* navigator = views::Navigator::of(this);
        if (!navigator) {
            co_return;
        }
        QPointer<SettingsPage> self(this);
        switching_ = true;
        std::optional<UnsavedChangesChoice> answer = co_await showUnsavedChangesDialog(*navigator);
        if (!self) {
            co_return;
        }
        switching_ = false;
        if (!answer || *answer == UnsavedChangesChoice::cancel) {
            co_return;
        }
        if (*answer == UnsavedChangesChoice::discard) {
            discardChanges();
        } else {
            switching_ = true;
            const bool saved = co_await saveCompany();
            if (!self) {
                co_return;
            }
            switching_ = false;
            if (!saved) {
                co_return;
            }
        }
    }
    selectTab(tab);
}

QCoro::Task<void> SettingsPage::pickLogo()
{
    QPointer<SettingsPage> self(this);
    std::optional<QString> picked =
        co_await services_.seams.fileDialogs->openFile(this, kLogoDialogTitle, kLogoFilter);
    if (!self || !picked) {
        co_return;
    }
    if (QFileInfo(*picked).size() > kMaxLogoBytes) {
        showMessage(kLogoTooLarge);
        co_return;
    }
    shownLogo_ = *picked;
    pickedLogo_ = *picked;
    refresh();
}

void SettingsPage::removeLogo()
{
    shownLogo_.reset();
    pickedLogo_.reset();
    refresh();
}

void SettingsPage::discardChanges()
{
    pickedLogo_.reset();
    applyValues(remembered_);
}

}  // namespace welmora::settings
